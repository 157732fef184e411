#include "widgets/ErrorWindow.h"

#include "platform/console.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/LogView.h"
#include "widgets/WidgetHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace tolva::widgets {

namespace {
// 395 by 266 dialog units.
constexpr int kWidth = 593;
constexpr int kHeight = 432;

template <class W>
W* named(W* widget, int id)
{
    widget->setObjectName(idName(id));
    return widget;
}

} // namespace

DlgErrorWindow::DlgErrorWindow(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("DlgErrorWindow"));
    setWindowTitle(QStringLiteral("Error Window"));
    resize(kWidth, kHeight);
    // The log keeps its lines compactly and draws only those on screen: a job may write
    // hundreds of thousands of them.
    m_log = named(new LogView(this), 1361);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setAccessibleName(QStringLiteral("Log"));
    m_status = named(new QLabel(QStringLiteral("Static"), this), 1362);
    m_status->setAlignment(Qt::AlignCenter);
    m_progress = named(new QProgressBar(this), 1363);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_cancel = named(new QPushButton(QStringLiteral("<- Cancel"), this), 1365);
    m_ok = named(new QPushButton(QStringLiteral("OK ->"), this), 1366);
    // Neither button is the window's default: Enter presses the focused one only (see
    // keyPressEvent).
    m_cancel->setAutoDefault(false);
    m_ok->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_log, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        okPressed = true;
        emit buttonPressed();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        cancelPressed = true;
        emit buttonPressed();
    });
}

void DlgErrorWindow::appendLog(const std::string& bytes)
{
    m_log->append(bytes);
}

void DlgErrorWindow::clearLog()
{
    m_log->clear();
}

std::string DlgErrorWindow::logText() const
{
    return m_log->lines().text();
}

void DlgErrorWindow::closeEvent(QCloseEvent* event)
{
    // The close box counts as "<- Cancel"; the job hides and destroys the window itself.
    event->ignore();
    cancelPressed = true;
    emit buttonPressed();
}

void DlgErrorWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter on a focused button presses it, as on any desktop; elsewhere it presses nothing.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (enter && event->modifiers() == Qt::NoModifier && (button == m_ok || button == m_cancel)) {
        if (button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DlgErrorWindow::reject()
{
    // Escape does nothing: the window belongs to the job that runs it.
}

ErrorWindow::~ErrorWindow()
{
    Destroy();
}

bool ErrorWindow::Create(QWidget* parent)
{
    Destroy();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        tolva::console::write("ERROR: ErrorWindow::Create() - Error creating Dialog\r\n");
        tolva::ui::messageBox(nullptr, QStringLiteral("Error creating Dialog"), tolva::ui::caption(),
                              tolva::ui::Buttons::Ok, tolva::ui::Icon::Error);
        return false;
    }
    m_dialog = std::make_unique<DlgErrorWindow>(parent);
    // The window is top-level even with a parent; the handle owns it, not the parent.
    m_dialog->setParent(nullptr, Qt::Window);
    // While the job runs nothing else of the program may be used: another load, import or
    // pack would change the mod under the running job.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->clearLog();
    return true;
}

void ErrorWindow::Destroy()
{
    m_dialog.reset();
}

void ErrorWindow::Show(bool show)
{
    if (!m_dialog)
        return;
    if (show)
        m_dialog->showNormal();
    else
        m_dialog->hide();
}

void ErrorWindow::SetTitle(const char* text)
{
    if (m_dialog)
        m_dialog->setWindowTitle(tolva::text::fromBytes(text ? text : ""));
}

void ErrorWindow::SetStatus(const char* text)
{
    if (m_dialog)
        m_dialog->status()->setText(tolva::text::fromBytes(text ? text : ""));
}

void ErrorWindow::ShowProgress(bool show)
{
    if (m_dialog)
        m_dialog->progress()->setVisible(show);
}

void ErrorWindow::SetProgressRange(int low, int high)
{
    if (!m_dialog)
        return;
    int lo = low & 0xFFFF;
    int hi = high & 0xFFFF;
    // An empty range shows an empty bar, never Qt's busy indicator (a range of 0..0).
    if (lo == 0 && hi == 0)
        hi = 1;
    m_dialog->progress()->setRange(lo, hi);
}

void ErrorWindow::SetProgressPos(int position)
{
    if (!m_dialog)
        return;
    QProgressBar* bar = m_dialog->progress();
    bar->setValue(std::clamp(position, bar->minimum(), std::max(bar->minimum(), bar->maximum())));
}

void ErrorWindow::Printf(const char* format, ...)
{
    if (!m_dialog || !format)
        return;
    // Paths on Linux can be long, so the text goes into a buffer of its own size.
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    if (!text.empty())
        m_dialog->appendLog(text);
}

void ErrorWindow::ClearLog()
{
    if (m_dialog)
        m_dialog->clearLog();
}

void ErrorWindow::EnableOk(bool enable)
{
    if (m_dialog)
        m_dialog->okButton()->setEnabled(enable);
}

void ErrorWindow::EnableCancel(bool enable)
{
    if (m_dialog)
        m_dialog->cancelButton()->setEnabled(enable);
}

void ErrorWindow::SetOkText(const char* text)
{
    if (m_dialog)
        m_dialog->okButton()->setText(tolva::text::fromBytes(text ? text : ""));
}

void ErrorWindow::SetCancelText(const char* text)
{
    if (m_dialog)
        m_dialog->cancelButton()->setText(tolva::text::fromBytes(text ? text : ""));
}

bool ErrorWindow::TakeOkPressed()
{
    if (!m_dialog)
        return false;
    bool pressed = m_dialog->okPressed;
    m_dialog->okPressed = false;
    return pressed;
}

bool ErrorWindow::TakeCancelPressed()
{
    if (!m_dialog)
        return false;
    bool pressed = m_dialog->cancelPressed;
    m_dialog->cancelPressed = false;
    return pressed;
}

void ErrorWindow::PumpMessages()
{
    // A quit request seen here ends the outer event loop once the job has returned.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool ErrorWindow::WaitForOkOrCancel()
{
    // No window, no wait: nothing could ever end it.
    if (!m_dialog)
        return false;
    for (;;) {
        if (TakeOkPressed())
            return true;
        if (TakeCancelPressed())
            return false;
        QEventLoop loop;
        QObject::connect(m_dialog.get(), &DlgErrorWindow::buttonPressed, &loop, &QEventLoop::quit);
        // Quitting the application ends every nested loop: the job then stops waiting.
        if (loop.exec() != 0 || (!m_dialog->okPressed && !m_dialog->cancelPressed))
            return false;
    }
}

} // namespace tolva::widgets
