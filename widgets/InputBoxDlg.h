#pragma once
// The shared one-line prompt "Input Box": a caller fills InputBoxOptions, calls
// InputBoxDlg::OpenInputBox and gets the text back in an InputBoxResult. The box keeps
// the text between a minimum and a maximum length and can take digits only. Other
// windows stay usable while it is open; a box with an owner stays above the owner's window
// and closes, unanswered, when the owner goes.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tolva::widgets {

struct InputBoxOptions {
    InputBoxOptions() { Reset(); }
    void Reset();

    const char* message;      // label text; null keeps the box's own label
    const char* cancelText;   // when set, Cancel gives a copy of it as the result text
    bool noCancel;            // the Cancel button is disabled
    bool digitsOnly;          // every character that is not a decimal digit is removed
    int32_t maxLength;        // longest text accepted
    int32_t minLength;        // shortest text for which OK is enabled
    QWidget* owner;           // the widget the answer is for; null for none
    // With an owner: what the answer is for. While a box for the same owner and subject is
    // open, no second one opens; the open one comes to the front instead.
    const char* subject;
};

struct InputBoxResult {
    enum Code : int32_t { None = 0, Cancel = 2, Ok = 3 };
    void Clear()
    {
        code = None;
        text.reset();
    }

    int32_t code = None;
    std::optional<std::string> text;   // none until OK, or Cancel with a cancel text
};

class InputBoxDlg final : public QDialog {
    Q_OBJECT
public:
    // Runs the box until OK, Cancel, the close box or Escape ends it. True only when a
    // result was given and the user pressed OK; false at once, the result cleared, when the
    // box of the same owner and subject was open and has been brought to the front. Bad length settings print an ERROR line
    // and return false without showing anything. Escape leaves the result cleared (code 0).
    static bool OpenInputBox(InputBoxResult* result, const InputBoxOptions* options, const char* defaultText);
    // Closes, unanswered, every open box whose owner is the widget or lies inside it: the
    // widget is closing, and an answer would have nothing left to change.
    static void CloseBoxesOf(const QWidget* widget);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;   // the close box: as Cancel

private:
    InputBoxDlg(InputBoxResult* result, const InputBoxOptions& options, const char* defaultText);
    void applyInputRules();
    void OnOK();
    void OnCancel();
    void closeUnanswered();

    QLineEdit* m_edit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QLabel* m_message;
    InputBoxResult* m_result;
    InputBoxOptions m_options;
    QPointer<QWidget> m_owner;
    std::string m_subject;
};

} // namespace tolva::widgets
