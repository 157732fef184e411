/*
 * Builds the box's widgets with fixed defaults, then copies the caller's public members into them
 * once, through OnInitDialog, on the first show or on OK if the box was never shown. accept checks
 * the fields, runs the caller's refusal check and writes the numbers and check states back only
 * when a number changed. m_initialised keeps OnInitDialog to one run, so a second show keeps what
 * was typed.
 */
#include "widgets/ResizeDlg.h"

#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/WidgetHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using tolva::text::fromBytes;

namespace tolva::widgets {

ResizeDlg::ResizeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id150"));
    setWindowTitle(QStringLiteral("Resize"));
    // Gives a child an object name that idName builds from a numeric id, and hands the widget
    // back.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(idName(id));
        return w;
    };
    m_label1 = new QLabel(QStringLiteral("Width"), this);
    m_label2 = new QLabel(QStringLiteral("Height"), this);
    m_edit1 = new QLineEdit(this);
    m_edit2 = new QLineEdit(this);
    m_box1 = new QCheckBox(QStringLiteral("Check1"), this);
    m_box2 = new QCheckBox(QStringLiteral("Check2"), this);
    named(m_label1, 1130);
    named(m_label2, 1129);
    named(m_edit1, 1127);
    named(m_edit2, 1128);
    named(m_box1, 1161);
    named(m_box2, 1162);
    // Both check boxes start hidden; OnInitDialog shows one only when its caption text is not
    // empty.
    m_box1->hide();
    m_box2->hide();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    named(ok, 1);
    named(cancel, 2);
    // Enter triggers OK. With autoDefault off, Cancel does not take over Enter when it has focus.
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ResizeDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &ResizeDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label1, 0, 0);
    grid->addWidget(m_edit1, 0, 1);
    grid->addWidget(m_box1, 0, 2);
    grid->addWidget(ok, 0, 3);
    grid->addWidget(m_label2, 1, 0);
    grid->addWidget(m_edit2, 1, 1);
    grid->addWidget(m_box2, 1, 2);
    grid->addWidget(cancel, 1, 3);
    // 186 x 47 dialog units.
    resize(279, 76);
}

void ResizeDlg::showEvent(QShowEvent* event)
{
    // The members are set after construction, so they are read at show time rather than in the
    // constructor.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void ResizeDlg::OnInitDialog()
{
    m_initialised = true;
    setWindowTitle(fromBytes(m_Caption));
    m_label1->setText(fromBytes(m_Label1));
    m_label2->setText(fromBytes(m_Label2));
    m_edit1->setAccessibleName(fromBytes(m_Label1));
    m_edit2->setAccessibleName(fromBytes(m_Label2));
    // Each field's range is set before its text.
    SetNumberRange(m_edit1, m_Range1);
    SetNumberRange(m_edit2, m_Range2);
    m_edit1->setText(QString::number(m_Value1));
    m_edit2->setText(QString::number(m_Value2));
    // The second edit still holds the text of kNoValue, but it and its label are hidden.
    if (m_Value2 == kNoValue) {
        m_edit2->hide();
        m_label2->hide();
    }
    if (!m_Check1Text.empty()) {
        m_box1->setText(fromBytes(m_Check1Text));
        m_box1->setChecked(m_Check1);
        m_box1->show();
    }
    if (!m_Check2Text.empty()) {
        m_box2->setText(fromBytes(m_Check2Text));
        m_box2->setChecked(m_Check2);
        m_box2->show();
    }
}

void ResizeDlg::accept()
{
    if (!m_initialised)
        OnInitDialog();
    // A hidden second field goes to the check as null, and v2 then keeps kNoValue.
    const bool second = m_Value2 != kNoValue;
    if (!NumberFieldsComplete(this, {m_edit1, second ? m_edit2 : nullptr}))
        return;
    const auto v1 = static_cast<int32_t>(NumberFieldValue(m_edit1));
    const int32_t v2 = second ? static_cast<int32_t>(NumberFieldValue(m_edit2)) : m_Value2;
    // A non-empty reason keeps the box open with the typed values and leaves every member
    // unchanged.
    if (m_Refusal) {
        const QString reason = m_Refusal(v1, v2);
        if (!reason.isEmpty()) {
            tolva::ui::messageBox(this, reason, windowTitle(), tolva::ui::Buttons::Ok, tolva::ui::Icon::Error);
            return;
        }
    }
    // Nothing to do when neither number changed, whatever the check boxes show.
    if (v1 == m_Value1 && v2 == m_Value2) {
        // For example, starting at 100 and kNoValue and typing 100 again ends as Cancel, so check
        // box changes are not stored either.
        QDialog::reject();
        return;
    }
    // These are the only writes to the members, so the caller reads the old values after Cancel, a
    // refusal or an incomplete field.
    m_Value1 = v1;
    m_Value2 = v2;
    m_Check1 = m_box1->isChecked();
    m_Check2 = m_box2->isChecked();
    QDialog::accept();
}

} // namespace tolva::widgets
