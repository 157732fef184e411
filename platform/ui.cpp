/*
 * Routes the editor's questions to Qt dialogs through a swappable host, and holds back messages
 * until their window is on screen. QtHost turns each UiHost call into a blocking Qt dialog or menu
 * and maps the outcome back to Answer values, optionals or ints. g_host points at QtHost unless
 * setHost installs another host, and host() hands out whichever is current. Every dialog is
 * parented by owner(). tellOverWindow either asks at once or creates a HeldMessage, which
 * g_heldMessages counts until the message opens or its window is destroyed.
 */
#include "platform/ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace tolva::ui {
namespace {

// Code below the windows (the model, the mod code host) asks without a window of its own:
// its question opens over the window the user is working in, not apart from every window.
QWidget* owner(QWidget* parent)
{
    // A caller's explicit parent always wins over the guesses below.
    if (parent)
        return parent;
    // A modal dialog already open is tried before the active window, so the new question stacks
    // over that dialog rather than under it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // This may be null when no window of the application is active, and then the Qt dialog opens
    // as a top-level window of its own.
    return QApplication::activeWindow();
}

class QtHost final : public UiHost {
public:
    Answer messageBox(QWidget* parent, const QString& text, const QString& caption, Buttons buttons,
                      Icon icon) override
    {
        // The box lives on the stack, and exec() runs a nested event loop until the user answers.
        QMessageBox box(owner(parent));
        box.setText(text);
        box.setWindowTitle(caption);
        // Icon::None leaves the box with Qt's default of no icon.
        switch (icon) {
        case Icon::None: break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Buttons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
        }
        // Any result not listed maps to the refusing answer for that button set: Ok for
        // Buttons::Ok, No for YesNo, Cancel otherwise. For example, OkCancel with Cancel pressed
        // gives Answer::Cancel.
        switch (box.exec()) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Retry: return Answer::Retry;
        default: return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::YesNo ? Answer::No : Answer::Cancel);
        }
    }

    std::optional<std::string> openFile(QWidget* parent, const QString& caption, const std::string& folder,
                                        const QString& filter) override
    {
        QString f = QFileDialog::getOpenFileName(owner(parent), caption, QString::fromStdString(folder), filter);
        // Qt reports a cancelled chooser as an empty string, so an empty path is never returned as
        // a value.
        if (f.isEmpty())
            return std::nullopt;
        return f.toStdString();
    }

    std::optional<std::vector<std::string>> openFiles(QWidget* parent, const QString& caption,
                                                      const std::string& folder, const QString& filter) override
    {
        QStringList files =
            QFileDialog::getOpenFileNames(owner(parent), caption, QString::fromStdString(folder), filter);
        // A cancelled chooser returns nullopt, never an empty vector; out keeps Qt's order of the
        // chosen files.
        if (files.isEmpty())
            return std::nullopt;
        std::vector<std::string> out;
        for (const QString& f : files)
            out.push_back(f.toStdString());
        return out;
    }

    std::optional<std::string> saveFile(QWidget* parent, const QString& caption, const std::string& suggested,
                                        const QString& filter) override
    {
        // suggested is passed as Qt's directory argument, which may also carry a file name to
        // prefill.
        QString f = QFileDialog::getSaveFileName(owner(parent), caption, QString::fromStdString(suggested), filter);
        if (f.isEmpty())
            return std::nullopt;
        return f.toStdString();
    }

    std::optional<std::string> chooseFolder(QWidget* parent, const QString& caption, const std::string& start) override
    {
        QString f = QFileDialog::getExistingDirectory(owner(parent), caption, QString::fromStdString(start));
        if (f.isEmpty())
            return std::nullopt;
        return f.toStdString();
    }

    std::optional<uint32_t> chooseColour(QWidget* parent, uint32_t initial) override
    {
        // Unpacks red from the low byte, green from the next and blue from the third; for example,
        // 0x336699 gives red 0x99, green 0x66 and blue 0x33. Bits above 24 are ignored.
        QColor c = QColorDialog::getColor(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF),
                                          owner(parent));
        // Qt returns an invalid colour when the dialog is cancelled.
        if (!c.isValid())
            return std::nullopt;
        // This repacks the colour the same way, with alpha dropped; for example, red 255, green
        // 128 and blue 0 gives 255 + 128 * 256 = 33023.
        return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
    }

    // Qt's exec returns null when the menu is dismissed without a choice.
    QAction* popupMenu(QMenu& menu, const QPoint& globalPos) override { return menu.exec(globalPos); }

    int execDialog(QDialog& dialog) override { return dialog.exec(); }

    int runModeless(QDialog& dialog) override
    {
        // NonModal is set before show(), so the other windows keep taking input while the local
        // loop runs.
        dialog.setWindowModality(Qt::NonModal);
        QEventLoop loop;
        // The local loop ends when the dialog emits finished, whether it was accepted, rejected or
        // ended by done().
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        dialog.show();
        // If the dialog ended during show(), finished has already fired, and waiting would never
        // return.
        if (dialog.isVisible())
            loop.exec();
        // result() holds the value the dialog finished with.
        return dialog.result();
    }
};

// A static Qt host is the default, and it is restored whenever setHost gets null.
QtHost g_qtHost;
UiHost* g_host = &g_qtHost;

// The number of HeldMessages still waiting for their window's first paint.
int g_heldMessages = 0;

// A message held until its window has painted (the window is on the screen then); the box
// opens from the event loop, never from inside the paint. It goes with its window.
class HeldMessage final : public QObject {
public:
    // The message is made a child of the window, so destroying the window destroys the message
    // unshown, and the destructor settles the count.
    HeldMessage(QWidget* window, const QString& text, const QString& caption, Icon icon)
        : QObject(window), m_window(window), m_text(text), m_caption(caption), m_icon(icon)
    {
        ++g_heldMessages;
        window->installEventFilter(this);
    }
    ~HeldMessage() override
    {
        // m_held turns false when the timer fires, so the count drops exactly once: there, or here
        // if the window goes first.
        if (m_held)
            --g_heldMessages;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first paint of the window counts. m_due stops a later paint from scheduling a
        // second box.
        if (watched == m_window && event->type() == QEvent::Paint && !m_due) {
            m_due = true;
            m_window->removeEventFilter(this);
            // The zero-delay timer opens the box from the event loop after the paint. Because this
            // object is the context, the callback is dropped if the window (and so this object) is
            // destroyed before it runs.
            QTimer::singleShot(0, this, [this] {
                m_held = false;
                --g_heldMessages;
                // It goes through host(), so an installed test host answers the held message too.
                host().messageBox(m_window, m_text, m_caption, Buttons::Ok, m_icon);
                // deleteLater is used because the lambda is still running inside this object.
                deleteLater();
            });
        }
        // Returning false lets the paint reach the window unchanged.
        return false;
    }

private:
    QWidget* m_window;
    QString m_text, m_caption;
    Icon m_icon;
    bool m_held = true;
    bool m_due = false;
};

} // namespace

void tellOverWindow(QWidget* parent, const QString& text, const QString& caption, Icon icon)
{
    // With no parent, or with a visible top-level window, the box opens at once through host().
    if (!parent || parent->window()->isVisible()) {
        messageBox(parent, text, caption, Buttons::Ok, icon);
        return;
    }
    // The message waits on the top-level window rather than on the child widget, and that window
    // owns it.
    new HeldMessage(parent->window(), text, caption, icon);
}

bool messagesWaitForTheirWindows() { return g_heldMessages > 0; }

UiHost& host() { return *g_host; }

UiHost* setHost(UiHost* next)
{
    // The previous host is returned so a test can put it back.
    UiHost* previous = g_host;
    g_host = next ? next : &g_qtHost;
    return previous;
}

} // namespace tolva::ui
