#pragma once
// The prompt layer for tests: answers every question from a queue of expectations, in
// order, and fails the test on a prompt nobody expected or an expectation left unused.
#include "platform/ui.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedUi final : public tolva::ui::UiHost {
public:
    enum class Kind { Message, OpenFile, OpenFiles, SaveFile, Folder, Colour, Menu, Dialog };

    struct Prompt {   // what was asked, for assertions
        Kind kind;
        QString text;      // a message's text; a chooser's start folder or suggested file
        QString caption;
        bool modeless = false;   // a dialog run with runModeless
        QStringList greyed;      // a menu's disabled actions, by their text without '&'
        QPointer<QWidget> parent;   // the window it was asked over (a dialog's parent); null for none
    };

    ScriptedUi();    // installs itself
    ~ScriptedUi() override;   // restores the previous host, fails on unused answers

    // textContains, when given, must be found in the message text.
    ScriptedUi& answerMessage(tolva::ui::Answer answer, const QString& textContains = {});
    ScriptedUi& answerOpenFile(std::optional<std::string> path);
    // For the several-files chooser; nullopt cancels.
    ScriptedUi& answerOpenFiles(std::optional<std::vector<std::string>> paths);
    ScriptedUi& answerSaveFile(std::optional<std::string> path);
    ScriptedUi& answerFolder(std::optional<std::string> path);
    ScriptedUi& answerColour(std::optional<uint32_t> colour);
    // Picks the menu action with this text (without '&'); empty picks nothing.
    ScriptedUi& answerMenu(const QString& actionText);
    // Runs the handler on the dialog instead of its event loop; its return is the result.
    // Answers both modal dialogs and those run modeless (runModeless).
    ScriptedUi& answerDialog(std::function<int(QDialog&)> handler);

    const std::vector<Prompt>& prompts() const { return m_prompts; }
    size_t pending() const { return m_answers.size(); }

    tolva::ui::Answer messageBox(QWidget* parent, const QString& text, const QString& caption, tolva::ui::Buttons,
                                 tolva::ui::Icon) override;
    std::optional<std::string> openFile(QWidget* parent, const QString& caption, const std::string&,
                                        const QString&) override;
    std::optional<std::vector<std::string>> openFiles(QWidget* parent, const QString& caption, const std::string&,
                                                      const QString&) override;
    std::optional<std::string> saveFile(QWidget* parent, const QString& caption, const std::string&,
                                        const QString&) override;
    std::optional<std::string> chooseFolder(QWidget* parent, const QString& caption, const std::string&) override;
    std::optional<uint32_t> chooseColour(QWidget* parent, uint32_t) override;
    QAction* popupMenu(QMenu& menu, const QPoint&) override;
    int execDialog(QDialog& dialog) override;
    int runModeless(QDialog& dialog) override;

private:
    struct Answer {
        Kind kind = Kind::Message;
        tolva::ui::Answer message = tolva::ui::Answer::Ok;
        QString match;
        std::optional<std::string> path;
        std::optional<std::vector<std::string>> paths;
        std::optional<uint32_t> colour;
        std::function<int(QDialog&)> dialog;
    };
    bool take(Kind kind, const QString& text, const QString& caption, QWidget* parent, Answer& out);

    std::deque<Answer> m_answers;
    std::vector<Prompt> m_prompts;
    tolva::ui::UiHost* m_previous;
};
