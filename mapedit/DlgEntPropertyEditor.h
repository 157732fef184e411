#pragma once
// The "Entity Properties" box: a list of name and value pairs, each shown in a row window (a
// name field, a value field, up, down and delete buttons), scrolled by pixels inside a
// frame. It edits the properties of one map entity and the default properties of an NPC
// type. The caller fills the rows before the box opens and reads them back after OK; the
// box owns its rows until it is destroyed. The rows are held compactly and only those
// within the frame have windows, so that the box opens at once on millions of rows.
#include "model/PropertyList.h"

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QFrame>
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace tolva::mapedit {

class DlgEntPropertyEditor;

// Map files store at most this many characters of a property name or value; the fields
// keep no more of what is typed, so nothing typed is lost on save.
inline constexpr int kPropertyTextInput = 254;

struct EntityPropertyRow {
    char name[256] = {};    // at most 255 characters
    char value[256] = {};
};

// Copies source whole when it is shorter than size, else its first size - 1 characters;
// always ends with a zero.
void CopyTruncated(char* destination, std::string_view source, size_t size);

// One row window of the property editor. The editor keeps windows only for the rows that
// reach its frame and hands them from row to row as the list scrolls.
class DlgItemProperty final : public QWidget {
    Q_OBJECT
public:
    DlgItemProperty(DlgEntPropertyEditor* editor, QWidget* parent);

    static constexpr int kHeight = 32;
    // The height of its fields and buttons.
    static constexpr int kControlHeight = 24;
    void Layout(int width);
    // Puts the row's texts into the two fields without counting as a change.
    void Fill();
    void enableMoves(bool up, bool down);

    DlgEntPropertyEditor* m_pEditor;
    int m_Row = -1;   // the row shown; -1 while the window shows none
    QLineEdit* m_Name;
    QLineEdit* m_Value;
    QPushButton* m_Up;
    QPushButton* m_Down;
    QPushButton* m_Delete;

private:
    bool m_Filling = false;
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
    // Whether a row has that name (case ignored); the first such row's index, or -1.
    bool FindProperty(std::string_view name, int* index = nullptr) const;
    void RemoveProperty(std::string_view name);
    void MovePropertyUp(std::string_view name);
    void MovePropertyDown(std::string_view name);

    // The rows in display order, for the caller after OK.
    int rowCount() const { return int(m_Rows.size()); }
    EntityPropertyRow row(int index) const;
    std::string_view rowName(int index) const { return m_Rows.name(size_t(index)); }
    std::string_view rowValue(int index) const { return m_Rows.value(size_t(index)); }
    // The window showing the row; null while the row is not within the frame.
    DlgItemProperty* rowWindow(int index) const;
    // How many row windows the box holds (those of the rows within its frame).
    int rowWindowCount() const { return int(m_Windows.size()); }
    bool changed() const { return m_Changed; }
    int npcType() const { return m_NpcType; }
    QScrollBar* scrollBar() const { return m_ScrollBar; }
    QWidget* rowArea() const { return m_RowArea; }
    // The note under the rows that names what a row's field left out of what was typed.
    QLabel* note() const { return m_Note; }

    void OnNewProperty();
    void OnDefaultValues();
    void LayoutRows();

    // Called by the row windows: the user changed a row's name or value.
    void rowEdited(int row, bool name, std::string_view text);

public slots:
    // OK and Cancel both leave the rows for the caller; the row windows go.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void OnDestroy();
    void onScroll(int action);
    void unbind(DlgItemProperty* window);
    void refill(int row);
    void swapWithBelow(int index);
    // The name index: the first row of each name (case ignored), rebuilt when rows moved,
    // went or were renamed since it was last made.
    void rebuildIndex() const;
    void indexRow(size_t row) const;

    // The rows, compactly: an entity may hold every row of a property file at its limit.
    model::PropertyList m_Rows;
    std::vector<DlgItemProperty*> m_Windows;
    mutable std::vector<uint32_t> m_Index;   // row + 1 per slot, 0 for an empty slot
    mutable size_t m_Indexed = 0;
    mutable bool m_IndexValid = true;
    bool m_Changed = false;
    int m_NpcType = -1;
    bool m_WindowsCreated = false;
    QFrame* m_RowArea = nullptr;
    QScrollBar* m_ScrollBar = nullptr;
    QLabel* m_Note = nullptr;
    int m_MinWidth = 0, m_MinHeight = 0;
};

} // namespace tolva::mapedit
