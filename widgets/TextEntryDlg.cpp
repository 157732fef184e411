/*
 * A one-line name dialog: the caller sets m_Text, which is copied into the edit and selected the
 * first time the dialog is shown. On OK the text is checked for characters the game files cannot
 * keep, and only then written back to m_Text as bytes.
 */
#include "widgets/TextEntryDlg.h"

#include "platform/text.h"
#include "widgets/WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tolva::widgets {

TextEntryDlg::TextEntryDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id154"));
    setWindowTitle(QStringLiteral("New Name"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("id1163"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TextEntryDlg::accept);
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_edit, 1);
    row->addWidget(ok);
    // 180 x 28 dialog units.
    resize(270, 46);
}

void TextEntryDlg::showEvent(QShowEvent* event)
{
    // This runs only once, so a dialog shown again keeps what was typed instead of resetting the
    // edit from m_Text.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void TextEntryDlg::OnInitDialog()
{
    m_initialised = true;
    m_edit->setText(tolva::text::fromBytes(m_Text));
    m_edit->selectAll();
}

void TextEntryDlg::accept()
{
    // accept can come before any show. Filling the edit first keeps m_Text from being replaced by
    // an empty edit's text.
    if (!m_initialised)
        OnInitDialog();
    // The name goes into the mod file as its bytes: what they cannot hold is said, not
    // turned into '?'.
    if (RefuseUnkeptCharacters(this, m_edit, QStringLiteral("The name")))
        return;
    // This is reached only when every character fits. On a refusal m_Text is untouched and the
    // dialog stays open.
    m_Text = tolva::text::toBytes(m_edit->text());
    QDialog::accept();
}

} // namespace tolva::widgets
