/*
 * Gives the map tools the editor window's map, modes, selection, undo steps and redraws through
 * the MapToolContext interface. The context holds only a reference to the window, so tools work
 * against that interface and never against TolvaMapEditDlg itself. Being a nested class, it can
 * reach the window's private members.
 */
#pragma once
// The map editor window as its tools see it: every reach of the tools into the window goes
// through here (the definitions are in MapTools.cpp).
#include "mapedit/MapTool.h"
#include "mapedit/TolvaMapEditDlg.h"

namespace tolva::mapedit {

class TolvaMapEditDlg::ToolContext final : public mapedit::MapToolContext {
public:
    // Only a reference is kept, so the editor must outlive its context.
    explicit ToolContext(TolvaMapEditDlg& editor) : m_editor(editor) {}

    model::TolvaMap& map() override;
    bool mapLoaded() const override;
    mapedit::EditMode editMode() const override;
    mapedit::Tool checkedTool() const override;
    bool pressesArmed() const override;
    QPoint tileAt(QPoint viewPoint) const override;
    QPoint cellUnder(QPoint viewPoint) const override;
    bool pointCounts(QPoint viewPoint) const override;
    bool inView(QPoint viewPoint) const override;
    mapedit::TileSelection selection() const override;
    int pickerClicks() const override;
    void setPickerEnabled(bool enabled) override;
    int selectedZone() const override;
    bool zoneFillMode() const override;
    void selectZone(int zone) override;
    // Undo steps pushed here are followed by markModifiedByStep for changes the step covers, while
    // setModified is for changes that no step takes back.
    void pushTileStep(const char* actionName) override;
    void recordEntityStep(const char* actionName, int kind, int index, const model::MapEntity& before) override;
    void markModifiedByStep() override;
    void setModified(bool modified) override;
    // Cell indices are y * width + x, as in MapChange.
    void redrawCells(const std::vector<uint32_t>& cells) override;
    void redrawCell(int x, int y) override;
    void redraw() override;
    int selectedEntity() const override;
    void pickEntityAt(QPoint viewPoint) override;
    void syncNpcOfEntity(int index) override;
    void followPointer(QPoint viewPoint) override;

private:
    TolvaMapEditDlg& m_editor;
};

}   // namespace tolva::mapedit
