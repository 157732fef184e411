/*
 * Asks the user for one line of text, with an optional digits-only filter and length bounds, and
 * writes the answer into an InputBoxResult. OpenInputBox checks the settings, raises the box
 * already open for the same owner and subject instead of opening a second, and otherwise builds a
 * box on its own stack and runs it with ui::host().runModeless. While that call runs, the box sits
 * in a shared list, which CloseBoxesOf and the duplicate check search. The box's button and key
 * handlers set the result's code and text before ending the dialog.
 */
#include "widgets/InputBoxDlg.h"

#include "platform/console.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWindow>
#include <vector>

using namespace tolva;

namespace tolva::widgets {

namespace {
constexpr const char* kDefaultMessage = "Please insert the desired value.";

// The boxes now open, innermost last.
std::vector<InputBoxDlg*>& openBoxes()
{
    // A function-local static, so the list is built on first use.
    static std::vector<InputBoxDlg*> boxes;
    return boxes;
}
} // namespace

void InputBoxOptions::Reset()
{
    // The same text the constructor gives the label before any options are applied.
    message = kDefaultMessage;
    cancelText = nullptr;
    noCancel = false;
    digitsOnly = false;
    maxLength = 256;
    minLength = 0;
    owner = nullptr;
    subject = nullptr;
}

InputBoxDlg::InputBoxDlg(InputBoxResult* result, const InputBoxOptions& options, const char* defaultText)
    : QDialog(nullptr), m_result(result), m_options(options)
{
    setObjectName(QStringLiteral("id177"));
    setWindowTitle(QStringLiteral("Input Box"));
    m_message = new QLabel(QString::fromLatin1(kDefaultMessage), this);
    m_message->setObjectName(QStringLiteral("id1238"));
    auto* inputLabel = new QLabel(QStringLiteral("Input:"), this);
    inputLabel->setObjectName(QStringLiteral("id1237"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("id1163"));
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("id1235"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("id1236"));
    m_cancelButton->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_message, 0, 0, 1, 4);
    grid->addWidget(inputLabel, 1, 0);
    grid->addWidget(m_edit, 1, 1, 1, 3);
    grid->addWidget(m_cancelButton, 2, 2);
    grid->addWidget(m_okButton, 2, 3);

    connect(m_okButton, &QPushButton::clicked, this, &InputBoxDlg::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &InputBoxDlg::OnCancel);

    // Cleared first, so a box ended by Escape or by its owner going leaves the result empty rather
    // than holding an earlier answer.
    if (m_result)
        m_result->Clear();
    m_cancelButton->setEnabled(!m_options.noCancel);
    if (m_options.message)
        m_message->setText(text::fromBytes(m_options.message));
    m_edit->setText(text::fromBytes(defaultText ? defaultText : ""));
    // Runs once on the default text, so a default that is too long or has non-digits is cleaned,
    // and OK starts out enabled or disabled to match it.
    applyInputRules();
    connect(m_edit, &QLineEdit::textChanged, this, &InputBoxDlg::applyInputRules);
}

bool InputBoxDlg::OpenInputBox(InputBoxResult* result, const InputBoxOptions* options, const char* defaultText)
{
    const InputBoxOptions settings = options ? *options : InputBoxOptions();
    // The settings are checked before any window exists, so a refusal leaves nothing behind.
    if (settings.minLength >= settings.maxLength) {
        console::write("ERROR: InputBoxDlg::OpenInputBox() - Minimum length is greater than (or equal to) maximum "
                       "length!\r\n");
        return false;
    }
    if (settings.maxLength <= 0) {
        console::write("ERROR: InputBoxDlg::OpenInputBox() - Maximum length is less than or equal to 0!\r\n");
        return false;
    }
    if (settings.minLength < 0) {
        console::write("ERROR: InputBoxDlg::OpenInputBox() - Minimum length is less than 0!\r\n");
        return false;
    }
    if (settings.owner && settings.subject) {
        // One box per subject: a second one would run its loop inside the first's, so the
        // first box's answer would only be taken once the second had closed, over it.
        for (InputBoxDlg* open : openBoxes())
            if (open->m_owner == settings.owner && open->m_subject == settings.subject) {
                // The caller gets a cleared result and false, exactly as when the user cancels.
                if (result)
                    result->Clear();
                open->show();
                open->raise();
                open->activateWindow();
                return false;
            }
    }
    InputBoxDlg box(result, settings, defaultText);
    if (settings.owner) {
        box.m_owner = settings.owner;
        if (settings.subject)
            box.m_subject = settings.subject;
        // A window of its own, held above the owner's window by the window manager; the
        // box has no parent widget, so the owner going never deletes it under its own loop.
        QWidget* ownerWindow = settings.owner->window();
        // winId() creates the native window now, so windowHandle() is not null when the transient
        // parent is set.
        box.winId();
        if (ownerWindow->windowHandle() && box.windowHandle())
            box.windowHandle()->setTransientParent(ownerWindow->windowHandle());
        QObject::connect(settings.owner, &QObject::destroyed, &box, [&box] { box.closeUnanswered(); });
    }
    openBoxes().push_back(&box);
    ui::host().runModeless(box);
    std::erase(openBoxes(), &box);
    // With a null result this is false even after OK.
    return result && result->code == InputBoxResult::Ok;
}

void InputBoxDlg::CloseBoxesOf(const QWidget* widget)
{
    if (!widget)
        return;
    // A copy: a closed box leaves the list once its loop has ended.
    const std::vector<InputBoxDlg*> boxes = openBoxes();
    for (InputBoxDlg* box : boxes) {
        const QWidget* owner = box->m_owner;
        // Boxes owned by any descendant of `widget` close too, not only boxes owned by `widget`
        // itself.
        if (owner && (owner == widget || widget->isAncestorOf(owner)))
            box->closeUnanswered();
    }
}

void InputBoxDlg::closeUnanswered()
{
    if (m_result)
        m_result->Clear();
    hide();
    done(Rejected);
}

void InputBoxDlg::applyInputRules()
{
    QString value = m_edit->text();
    bool rewrite = false;
    if (m_options.digitsOnly) {
        QString digits;
        for (QChar c : value)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        rewrite = digits != value;
        value = digits;
    }
    // Checked after the digit filter but before truncation; truncation only shortens a text longer
    // than maxLength, which is above minLength, so the result stays correct.
    m_okButton->setEnabled(value.size() >= m_options.minLength);
    // True only when the text is longer than maxLength. With maxLength 5, "123456" becomes
    // "12345".
    if (value.size() >= m_options.maxLength && value.size() != m_options.maxLength) {
        value.truncate(m_options.maxLength);
        rewrite = true;
    }
    if (rewrite) {
        // The rewrite must not run the rules again on the text just cleaned.
        const int cursor = m_edit->cursorPosition();
        QSignalBlocker block(m_edit);
        m_edit->setText(value);
        // The cursor is clamped to the new length. With digitsOnly, "a1b2" becomes "12" and a
        // cursor at 4 moves to 2.
        m_edit->setCursorPosition(std::min<int>(cursor, static_cast<int>(value.size())));
    }
}

void InputBoxDlg::OnOK()
{
    if (m_result) {
        m_result->code = InputBoxResult::Ok;
        m_result->text = text::toBytes(m_edit->text());
    }
    hide();
    done(Accepted);
}

void InputBoxDlg::OnCancel()
{
    if (m_result) {
        m_result->code = InputBoxResult::Cancel;
        // Without cancelText, the text is left as the constructor cleared it.
        if (m_options.cancelText)
            m_result->text = std::string(m_options.cancelText);
    }
    hide();
    done(Rejected);
}

// The window's close box comes here and records Cancel, even when noCancel has disabled the
// button.
void InputBoxDlg::reject() { OnCancel(); }

void InputBoxDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape ends the box without an answer, also when Cancel is disabled.
        hide();
        done(Rejected);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter never falls through to QDialog's default-button handling, so a disabled OK cannot
        // be pressed with Enter.
        if (m_okButton->isEnabled())
            OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tolva::widgets
