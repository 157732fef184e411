#pragma once
// A prompt layer that answers every box with OK (noting its text) and chooses nothing, for
// programs that drive the editor through many files where a box is no failure: benchmarks
// and fuzz targets (tests use their scripted prompt layer, which fails on any question it
// was not told of).
#include "platform/ui.h"

#include <QString>

namespace tolva::tools::fuzz {

class QuietUi : public tolva::ui::UiHost {
public:
    QuietUi() : m_previous(tolva::ui::setHost(this)) {}
    ~QuietUi() override { tolva::ui::setHost(m_previous); }
    QuietUi(const QuietUi&) = delete;
    QuietUi& operator=(const QuietUi&) = delete;

    // The text of the last box answered.
    QString last;

    tolva::ui::Answer messageBox(QWidget*, const QString& text, const QString&, tolva::ui::Buttons,
                                 tolva::ui::Icon) override
    {
        last = text;
        return tolva::ui::Answer::Ok;
    }
    std::optional<std::string> openFile(QWidget*, const QString&, const std::string&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> openFiles(QWidget*, const QString&, const std::string&,
                                                      const QString&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> saveFile(QWidget*, const QString&, const std::string&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(QWidget*, const QString&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<uint32_t> chooseColour(QWidget*, uint32_t) override { return std::nullopt; }
    QAction* popupMenu(QMenu&, const QPoint&) override { return nullptr; }
    int execDialog(QDialog&) override { return 0; }
    int runModeless(QDialog&) override { return 0; }

private:
    tolva::ui::UiHost* m_previous;
};

} // namespace tolva::tools::fuzz
