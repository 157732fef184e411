/*
 * Builds the mirror box's widgets up front, but copies the public fields into them only on the
 * first show or on accept, whichever comes first. A caller can therefore set m_Title, m_Label,
 * m_Center and m_MirrorEntities after construction. On OK, accept reads the typed number back into
 * m_Center and the check box into m_MirrorEntities before closing. Cancel leaves the fields
 * untouched.
 */
#include "mapedit/MirrorMapDlg.h"

#include "widgets/WidgetHelpers.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tolva::widgets;

namespace tolva::mapedit {

using tolva::text::fromBytes;

MirrorMapDlg::MirrorMapDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id233"));
    setWindowTitle(QStringLiteral("Mirror Map"));
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QStringLiteral("id%1").arg(id));
        return w;
    };
    m_edit = new QLineEdit(this);
    m_label = new QLabel(QStringLiteral("Mirror X"), this);
    m_entities = new QCheckBox(QStringLiteral("Also Mirror Entities"), this);
    named(m_edit, 1404);
    named(m_label, 1405);
    named(m_entities, 1406);
    m_label->setAccessibleName(m_label->text());
    m_entities->setAccessibleName(m_entities->text());
    // Made without the visible style: the box is never offered.
    m_entities->hide();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    named(ok, 1);
    named(cancel, 2);
    ok->setAccessibleName(ok->text());
    cancel->setAccessibleName(cancel->text());
    // OK is the default button and Cancel is not auto-default, so Enter goes to OK.
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &MirrorMapDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &MirrorMapDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_edit, 0, 1);
    grid->addWidget(ok, 0, 2);
    grid->addWidget(m_entities, 1, 0, 1, 2);
    grid->addWidget(cancel, 1, 2);
    resize(279, 76);
}

void MirrorMapDlg::showEvent(QShowEvent* event)
{
    // The flag keeps a later show from overwriting what the user typed with the fields' values.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void MirrorMapDlg::OnInitDialog()
{
    m_initialised = true;
    // Title and label set after construction take effect here, and the label's accessible name
    // follows the new text.
    setWindowTitle(fromBytes(m_Title));
    m_label->setText(fromBytes(m_Label));
    m_label->setAccessibleName(m_label->text());
    m_edit->setText(QString::number(m_Center));
    m_entities->setChecked(m_MirrorEntities);
}

void MirrorMapDlg::accept()
{
    // An accept with no prior show still loads the edit from m_Center before reading it back.
    if (!m_initialised)
        OnInitDialog();
    m_Center = ReadSignedNumber(m_edit->text());
    m_MirrorEntities = m_entities->isChecked();
    QDialog::accept();
}

} // namespace tolva::mapedit
