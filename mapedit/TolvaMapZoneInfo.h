#pragma once
// The zone panel of a map editor's Edit Zones mode: the map's zones ("%04d: %s", id + 1 and
// name), add, delete and rename, and the painting mode (Brush or Fill). The line index of
// the selected zone is the zone value the editor paints.
#include <QWidget>
#include <map>

class QListWidget;
class QPushButton;
class QRadioButton;
namespace tolva::model {
class TolvaMap;
}

namespace tolva::mapedit {

class TolvaMapEditDlg;

enum ZonePanelId : int { IDC_ZONE_BRUSH = 1231, IDC_ZONE_FILL = 1232, IDC_ZONE_LIST = 1233, IDC_ZONE_ADD = 1122,
                         IDC_ZONE_DELETE = 1123, IDC_ZONE_RENAME = 1124 };

class TolvaMapZoneInfo final : public QWidget {
    Q_OBJECT
public:
    explicit TolvaMapZoneInfo(QWidget* parent);

    void RefreshList();
    // The selected line, -1 when none.
    int GetSelectedZone() const;
    // Selects the line, clamped into the list.
    void SelectZone(int index);
    bool IsFillMode() const { return m_FillMode; }

    void OnBrush();
    void OnFill();
    void OnAdd();
    void OnDelete();
    void OnRename();

    QListWidget* list() const { return m_list; }

    // The map whose zones the panel lists and the editor it marks modified (null: none).
    void setMap(model::TolvaMap* map) { m_pMap = map; }
    void setEditor(TolvaMapEditDlg* editor) { m_pMapEditor = editor; }

private:
    model::TolvaMap* m_pMap = nullptr;
    TolvaMapEditDlg* m_pMapEditor = nullptr;
    // Follows the Brush and Fill buttons.
    bool m_FillMode = false;

    void applySelectionRule();
    void markModified();

    // How often each zone id was deleted here: a rename answered after its zone went (and
    // a new zone took the id) finds a different count and does nothing.
    std::map<int, int> m_zoneRemovals;

    QRadioButton* m_brush = nullptr;
    QRadioButton* m_fill = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_rename = nullptr;
};

} // namespace tolva::mapedit
