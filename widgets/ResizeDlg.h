#pragma once
// A small box asking for one or two whole numbers, each with a label, and up to two check
// boxes. The caller sets the members, runs the box and reads them back after OK; OK with
// both numbers unchanged counts as Cancel. Each field takes only the numbers of its range,
// and OK is refused, the box staying open with what was typed, while a field holds none or
// the caller's check gives a reason.
#include "widgets/NumberField.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tolva::widgets {

class ResizeDlg final : public QDialog {
    Q_OBJECT
public:
    // A second value of this hides the second row.
    static constexpr int32_t kNoValue = -9999;

    explicit ResizeDlg(QWidget* parent = nullptr);

    std::string m_Caption = "Resize";
    std::string m_Label1 = "Width";
    std::string m_Label2 = "Height";
    int32_t m_Value1 = kNoValue;
    int32_t m_Value2 = kNoValue;
    std::string m_Check1Text;   // empty hides the check box
    std::string m_Check2Text;
    bool m_Check1 = false;
    bool m_Check2 = false;
    NumberRange m_Range1 = RangeOf<int32_t>();
    NumberRange m_Range2 = RangeOf<int32_t>();
    // Why two numbers cannot be taken together (shown in a message), or empty.
    std::function<QString(int32_t, int32_t)> m_Refusal;

public slots:
    void accept() override;   // OK, also Enter

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    QLabel* m_label1;
    QLabel* m_label2;
    QLineEdit* m_edit1;
    QLineEdit* m_edit2;
    QCheckBox* m_box1;
    QCheckBox* m_box2;
    bool m_initialised = false;
};

} // namespace tolva::widgets
