#pragma once
// A stand-in for the main window as lower windows reach it (g_MainDlg): records what they ask.
// Installs itself while alive.
#include "widgets/MainWindowLink.h"
#include "model/TolvaBitMap.h"

#include <string>
#include <vector>

class FakeMainWindow final : public tolva::widgets::MainWindowLink {
public:
    FakeMainWindow() : m_previous(tolva::widgets::g_MainDlg) { tolva::widgets::g_MainDlg = this; }
    ~FakeMainWindow() override { tolva::widgets::g_MainDlg = m_previous; }

    QWidget* mainWidget() override { return nullptr; }
    bool isModModified() const override { return modified; }
    void setModModified(bool m) override { modified = m; }
    void rewriteMapListLine(int mapIndex) override { rewrittenLines.push_back(mapIndex); }
    void refreshLists() override {}
    std::vector<std::string> listTexts(NameList which) const override
    {
        return which == NameList::Tilesets ? tilesets : which == NameList::Spritesets ? spritesets : backgrounds;
    }
    const tolva::model::TolvaBitMap& skinImage() const override { return m_skin; }
    void openMapTab(int mapIndex) override { openedMaps.push_back(mapIndex); }
    void openScript(const std::string&, int) override {}

    bool modified = false;
    std::vector<int> rewrittenLines;
    std::vector<int> openedMaps;
    // What the main window's resource lists show; empty unless a test fills them.
    std::vector<std::string> tilesets, spritesets, backgrounds;

private:
    tolva::widgets::MainWindowLink* m_previous;
    tolva::model::TolvaBitMap m_skin;
};
