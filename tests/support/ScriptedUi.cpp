/*
 * Stands in for the program's prompts during a test. The answer* calls queue Answers in order;
 * each prompt method records a Prompt, then take() compares the queue's front with the prompt's
 * kind and either consumes it or fails the test. Construction installs this host with setHost and
 * keeps the one it replaces; destruction restores that host and fails once for each answer still
 * queued. Menus are scanned for greyed actions and the picked action triggered; dialogs go to a
 * handler instead of an event loop.
 */
#include "tests/support/ScriptedUi.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <gtest/gtest.h>

namespace {
// Names for failure messages; "?" is reached only by a value outside the enum.
const char* kindName(ScriptedUi::Kind k)
{
    switch (k) {
    case ScriptedUi::Kind::Message: return "message box";
    case ScriptedUi::Kind::OpenFile: return "open-file chooser";
    case ScriptedUi::Kind::OpenFiles: return "several-files chooser";
    case ScriptedUi::Kind::SaveFile: return "save-file chooser";
    case ScriptedUi::Kind::Folder: return "folder chooser";
    case ScriptedUi::Kind::Colour: return "colour chooser";
    case ScriptedUi::Kind::Menu: return "pop-up menu";
    case ScriptedUi::Kind::Dialog: return "modal dialog";
    }
    return "?";
}
} // namespace

// setHost's return is kept as the host to restore on destruction.
ScriptedUi::ScriptedUi() : m_previous(tolva::ui::setHost(this)) {}

ScriptedUi::~ScriptedUi()
{
    tolva::ui::setHost(m_previous);
    // Each leftover answer is its own failure, naming its kind.
    for (const Answer& a : m_answers)
        ADD_FAILURE() << "an answer for a " << kindName(a.kind) << " was never asked for";
}

ScriptedUi& ScriptedUi::answerMessage(tolva::ui::Answer answer, const QString& textContains)
{
    Answer a;
    a.kind = Kind::Message;
    a.message = answer;
    // An empty match means the message text is not checked.
    a.match = textContains;
    m_answers.push_back(a);
    return *this;
}

ScriptedUi& ScriptedUi::answerOpenFile(std::optional<std::string> path)
{
    Answer a;
    a.kind = Kind::OpenFile;
    // nullopt answers as a cancelled chooser.
    a.path = std::move(path);
    m_answers.push_back(a);
    return *this;
}

ScriptedUi& ScriptedUi::answerOpenFiles(std::optional<std::vector<std::string>> paths)
{
    Answer a;
    a.kind = Kind::OpenFiles;
    a.paths = std::move(paths);
    m_answers.push_back(a);
    return *this;
}

ScriptedUi& ScriptedUi::answerSaveFile(std::optional<std::string> path)
{
    Answer a;
    a.kind = Kind::SaveFile;
    a.path = std::move(path);
    m_answers.push_back(a);
    return *this;
}

ScriptedUi& ScriptedUi::answerFolder(std::optional<std::string> path)
{
    Answer a;
    a.kind = Kind::Folder;
    a.path = std::move(path);
    m_answers.push_back(a);
    return *this;
}

ScriptedUi& ScriptedUi::answerColour(std::optional<uint32_t> colour)
{
    Answer a;
    a.kind = Kind::Colour;
    a.colour = colour;
    m_answers.push_back(a);
    return *this;
}

ScriptedUi& ScriptedUi::answerMenu(const QString& actionText)
{
    Answer a;
    a.kind = Kind::Menu;
    // Empty text records the menu as shown but picks no action.
    a.match = actionText;
    m_answers.push_back(a);
    return *this;
}

ScriptedUi& ScriptedUi::answerDialog(std::function<int(QDialog&)> handler)
{
    Answer a;
    a.kind = Kind::Dialog;
    // An empty handler makes the dialog come back Rejected.
    a.dialog = std::move(handler);
    m_answers.push_back(a);
    return *this;
}

bool ScriptedUi::take(Kind kind, const QString& text, const QString& caption, QWidget* parent, Answer& out)
{
    // The prompt is recorded before matching, so prompts() also lists unexpected ones; modeless
    // and greyed are filled in later by runModeless and popupMenu.
    m_prompts.push_back({kind, text, caption, false, {}, parent});
    // Only the front answer is compared; on a mismatch nothing is consumed, so that answer stays
    // queued and the destructor reports it too.
    if (m_answers.empty() || m_answers.front().kind != kind) {
        ADD_FAILURE() << "unexpected " << kindName(kind) << ": \"" << caption.toStdString() << "\" - \""
                      << text.toStdString() << "\"";
        return false;
    }
    out = std::move(m_answers.front());
    m_answers.pop_front();
    return true;
}

tolva::ui::Answer ScriptedUi::messageBox(QWidget* parent, const QString& text, const QString& caption,
                                         tolva::ui::Buttons buttons, tolva::ui::Icon)
{
    Answer a;
    if (!take(Kind::Message, text, caption, parent, a))
        return buttons == tolva::ui::Buttons::Ok ? tolva::ui::Answer::Ok : tolva::ui::Answer::Cancel;
    if (!a.match.isEmpty()) {
        // A text mismatch is a non-fatal expectation; the queued answer is still returned.
        EXPECT_TRUE(text.contains(a.match)) << "message \"" << text.toStdString() << "\" lacks \""
                                            << a.match.toStdString() << "\"";
    }
    return a.message;
}

std::optional<std::string> ScriptedUi::openFile(QWidget* parent, const QString& caption, const std::string& folder,
                                                const QString&)
{
    Answer a;
    // The chooser's start folder is recorded as the prompt text; an unexpected chooser returns
    // nullopt, as a cancel would.
    return take(Kind::OpenFile, QString::fromStdString(folder), caption, parent, a) ? a.path : std::nullopt;
}

std::optional<std::vector<std::string>> ScriptedUi::openFiles(QWidget* parent, const QString& caption,
                                                                const std::string& folder, const QString&)
{
    Answer a;
    return take(Kind::OpenFiles, QString::fromStdString(folder), caption, parent, a) ? a.paths : std::nullopt;
}

std::optional<std::string> ScriptedUi::saveFile(QWidget* parent, const QString& caption, const std::string& suggested,
                                                const QString&)
{
    Answer a;
    return take(Kind::SaveFile, QString::fromStdString(suggested), caption, parent, a) ? a.path : std::nullopt;
}

std::optional<std::string> ScriptedUi::chooseFolder(QWidget* parent, const QString& caption, const std::string& start)
{
    Answer a;
    return take(Kind::Folder, QString::fromStdString(start), caption, parent, a) ? a.path : std::nullopt;
}

std::optional<uint32_t> ScriptedUi::chooseColour(QWidget* parent, uint32_t)
{
    Answer a;
    // The colour chooser records no text or caption, and its starting colour is ignored.
    return take(Kind::Colour, {}, {}, parent, a) ? a.colour : std::nullopt;
}

QAction* ScriptedUi::popupMenu(QMenu& menu, const QPoint&)
{
    Answer a;
    // The menu's title serves as the caption and its parent widget as the parent.
    const bool answered = take(Kind::Menu, {}, menu.title(), menu.parentWidget(), a);
    // Recursive through submenus, skipping separators; greyed texts go onto the Prompt that take()
    // just pushed, even for an unexpected menu.
    std::function<void(QMenu&)> collect = [&](QMenu& m) {
        for (QAction* act : m.actions()) {
            if (act->menu())
                collect(*act->menu());
            else if (!act->isSeparator() && !act->isEnabled())
                m_prompts.back().greyed.push_back(act->text().remove('&'));
        }
    };
    collect(menu);
    // An unexpected menu or an empty answer picks nothing.
    if (!answered || a.match.isEmpty())
        return nullptr;
    // Depth first, and '&' is stripped before comparing, so "&Save" matches "Save"; a submenu's
    // contents are searched before its own entry text is compared.
    std::function<QAction*(QMenu&)> find = [&](QMenu& m) -> QAction* {
        for (QAction* act : m.actions()) {
            if (act->menu()) {
                if (QAction* inner = find(*act->menu()))
                    return inner;
            }
            if (act->text().remove('&') == a.match)
                return act;
        }
        return nullptr;
    };
    QAction* chosen = find(menu);
    // A disabled match is returned but not triggered, as a shown menu would not fire it.
    if (!chosen)
        ADD_FAILURE() << "the menu has no action \"" << a.match.toStdString() << "\"";
    else if (chosen->isEnabled())
        chosen->trigger();   // as a shown menu triggers what the user picks
    return chosen;
}

int ScriptedUi::execDialog(QDialog& dialog)
{
    Answer a;
    if (!take(Kind::Dialog, {}, dialog.windowTitle(), dialog.parentWidget(), a))
        return QDialog::Rejected;
    return a.dialog ? a.dialog(dialog) : QDialog::Rejected;
}

int ScriptedUi::runModeless(QDialog& dialog)
{
    // Goes through execDialog and thus the same queue; take() always pushes a Prompt, so back() is
    // the one for this dialog.
    const int result = execDialog(dialog);
    m_prompts.back().modeless = true;
    return result;
}
