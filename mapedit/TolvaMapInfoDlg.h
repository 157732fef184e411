#pragma once
// The entity panel beside the map view: the selected entity's type, event, flag id and
// flags, with the flag details box and the property editor. It writes nothing into the
// map itself except the property rows: every field change goes to the map editor's
// commit step, which compares, pushes the undo steps and stores.
#include <QWidget>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace tolva::model {
class NpcNameTable;
struct MapEntity;
}

namespace tolva::mapedit {

class TolvaMapEditDlg;

enum EntityPanelId : int {
    IDC_ENTITY_TYPE = 1203, IDC_ENTITY_EVENT = 1098, IDC_ENTITY_FLAG_ID = 1099, IDC_ENTITY_FLAGS = 1100,
    IDC_ENTITY_FLAG_DETAILS = 1101, IDC_ENTITY_PROPERTIES = 1102,
};

class TolvaMapInfoDlg final : public QWidget {
    Q_OBJECT
public:
    // Builds the panel's own NPC name table (which becomes the current one). The editor
    // owns the panel; parent is where it sits.
    TolvaMapInfoDlg(TolvaMapEditDlg* editor, QWidget* parent);
    ~TolvaMapInfoDlg() override;

    // Index -1 clears the panel.
    void ShowEntity(const model::MapEntity* entity, int index);
    void ClearEntity();
    // Selects the first type list entry that begins with "<type> - "; none when no entry does.
    void selectTypeEntry(int type);
    void OnFlagDetails();
    void OnProperties();

    QComboBox* typeList() const { return m_Type; }
    QLineEdit* eventField() const { return m_Event; }
    QLineEdit* flagIdField() const { return m_FlagId; }
    QLineEdit* flagsField() const { return m_Flags; }

    std::unique_ptr<model::NpcNameTable> m_NpcNameTable;
    TolvaMapEditDlg* m_pMapEditor;
    bool m_TypeListFilled = false;
    int m_EntityIndex = -1;
    int m_EntityType = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTypeChosen(int row);
    // Commits what was typed into the fields of the shown entity and not yet committed.
    void commitTyped();
    void setFieldsEnabled(bool enabled);

    QComboBox* m_Type;
    QLineEdit* m_Event;
    QLineEdit* m_FlagId;
    QLineEdit* m_Flags;
    QPushButton* m_FlagDetails;
    QPushButton* m_Properties;
    bool m_FieldsTyped = false;   // a field's text changed since the entity was shown or committed
};

} // namespace tolva::mapedit
