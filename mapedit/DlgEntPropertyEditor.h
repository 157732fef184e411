#pragma once
// The "Entity Properties" box: a list of name and value pairs, one row window each (a
// name field, a value field, up, down and delete buttons), scrolled by pixels inside a
// frame. It edits the properties of one map entity and the default properties of an NPC
// type. The caller fills the rows before the box opens and reads them back after OK; the
// box owns its rows until it is destroyed.
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QFrame>
class QLineEdit;
class QPushButton;
class QScrollBar;
class DlgEntPropertyEditor;

namespace mapedit {
// Map files store at most this many characters of a property name or value; the fields
// accept no more, so nothing typed is lost on save.
inline constexpr int kPropertyTextInput = 254;
} // namespace mapedit

struct EntityPropertyRow {
    char name[256] = {};    // at most 255 characters
    char value[256] = {};
};

// Copies source whole when it is shorter than size, else its first size - 1 characters;
// always ends with a zero.
void CopyTruncated(char* destination, std::string_view source, size_t size);

// One row window of the property editor.
class DlgItemProperty final : public QWidget {
    Q_OBJECT
public:
    DlgItemProperty(DlgEntPropertyEditor* editor, EntityPropertyRow* record, QWidget* parent);

    static constexpr int kHeight = 32;
    void Layout(int width);
    // Puts the record into the two fields without counting as a change.
    void Fill();
    void enableMoves(bool up, bool down);

    DlgEntPropertyEditor* m_pEditor;
    EntityPropertyRow* m_pRecord;
    QLineEdit* m_Name;
    QLineEdit* m_Value;
    QPushButton* m_Up;
    QPushButton* m_Down;
    QPushButton* m_Delete;
};

class DlgEntPropertyEditor final : public QDialog {
    Q_OBJECT
public:
    explicit DlgEntPropertyEditor(QWidget* parent = nullptr);
    ~DlgEntPropertyEditor() override;

    // A row of this name (case ignored, the first one) takes the value; otherwise a row is
    // appended. Texts are cut to 255 characters.
    void AddProperty(std::string_view name, std::string_view value);
    void SetNpcType(int type) { m_NpcType = type; }
    // The first row of that name (case ignored) and its index, or null and -1.
    EntityPropertyRow* FindProperty(std::string_view name, int* index = nullptr) const;
    void RemoveProperty(std::string_view name);
    void MovePropertyUp(std::string_view name);
    void MovePropertyDown(std::string_view name);

    // The rows in display order, for the caller after OK.
    int rowCount() const { return int(m_Rows.size()); }
    const EntityPropertyRow& row(int index) const { return *m_Rows[size_t(index)].first; }
    DlgItemProperty* rowWindow(int index) const { return m_Rows[size_t(index)].second; }
    bool changed() const { return m_Changed; }
    int npcType() const { return m_NpcType; }
    QScrollBar* scrollBar() const { return m_ScrollBar; }
    QWidget* rowArea() const { return m_RowArea; }

    void OnNewProperty();
    void OnDefaultValues();
    void LayoutRows();

    // Called by the row windows.
    void rowEdited() { m_Changed = true; }
    void restoreChanged(bool changed) { m_Changed = changed; }

public slots:
    // OK and Cancel both leave the rows for the caller; the row windows go.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnDestroy();
    void createRowWindow(size_t index);
    void onScroll(int action);

    std::vector<std::pair<std::unique_ptr<EntityPropertyRow>, DlgItemProperty*>> m_Rows;
    bool m_Changed = false;
    int m_NpcType = -1;
    bool m_WindowsCreated = false;
    QFrame* m_RowArea = nullptr;
    QScrollBar* m_ScrollBar = nullptr;
    int m_MinWidth = 0, m_MinHeight = 0;
};
