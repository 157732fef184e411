#pragma once
// Every modal question the editor asks (message boxes, file, folder and colour choosers,
// pop-up menus, modal sub-editors) goes through one UiHost, so that tests can answer it.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class QDialog;
class QMenu;
class QAction;
class QPoint;

namespace tolva::ui {

// The caption of the editor's own message boxes: the program's name.
inline QString caption() { return QStringLiteral("TolvaEditor"); }

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

class UiHost {
public:
    virtual ~UiHost() = default;

    virtual Answer messageBox(QWidget* parent, const QString& text, const QString& caption,
                              Buttons buttons, Icon icon) = 0;
    // filter in Qt's form, e.g. "Mod files (*.qvmod);;All files (*)"
    virtual std::optional<std::string> openFile(QWidget* parent, const QString& caption,
                                                const std::string& folder, const QString& filter) = 0;
    // Several files at once (a chooser with multiple selection); nullopt when cancelled.
    virtual std::optional<std::vector<std::string>> openFiles(QWidget* parent, const QString& caption,
                                                              const std::string& folder,
                                                              const QString& filter) = 0;
    virtual std::optional<std::string> saveFile(QWidget* parent, const QString& caption,
                                                const std::string& suggested, const QString& filter) = 0;
    virtual std::optional<std::string> chooseFolder(QWidget* parent, const QString& caption,
                                                    const std::string& start) = 0;
    // Colours are red + green * 256 + blue * 65536.
    virtual std::optional<uint32_t> chooseColour(QWidget* parent, uint32_t initial) = 0;
    // Shows a pop-up menu at a global position; the action chosen, or null. The chosen
    // action has been triggered, as a menu triggers it: a caller acting on the answer must
    // not trigger it again.
    virtual QAction* popupMenu(QMenu& menu, const QPoint& globalPos) = 0;
    // Runs a modal dialog; returns its result (QDialog::Accepted or Rejected, or done()'s value).
    virtual int execDialog(QDialog& dialog) = 0;
    // Runs a dialog until it ends, like execDialog, but without blocking input to the other
    // windows: they stay usable while it is open (the input box).
    virtual int runModeless(QDialog& dialog) = 0;
};

// The host in force: the Qt one unless a test installed another.
UiHost& host();
// Installs a host (null restores the Qt one); returns the previous one.
UiHost* setHost(UiHost* host);

inline Answer messageBox(QWidget* parent, const QString& text, const QString& caption,
                         Buttons buttons = Buttons::Ok, Icon icon = Icon::None)
{
    return host().messageBox(parent, text, caption, buttons, icon);
}

// Tells the user something whose answer nothing waits for (a box with OK alone) over a
// window: at once while the window is shown (or there is none); over a window that is not
// shown yet (one that reports while it is being built), once it has been shown and has
// painted, so that the box opens over it and not alone before it. Nothing comes when the
// window goes first.
void tellOverWindow(QWidget* parent, const QString& text, const QString& caption, Icon icon = Icon::None);
// Whether a message of tellOverWindow still waits for its window to show.
bool messagesWaitForTheirWindows();

} // namespace tolva::ui
