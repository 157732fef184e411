#pragma once
// The "Reorder Maps" dialog: the open mod's map slots as lines the user drags into a new
// order; Save rebuilds the map list in the order of the lines.
#include <QDialog>

namespace tolva::widgets {
class CDragReorderListBox;
}

namespace tolva::app {

class ReorderMapsDlg final : public QDialog {
    Q_OBJECT
public:
    explicit ReorderMapsDlg(QWidget* parent = nullptr);

    // One line per map slot, in list order (runs once, when first shown).
    void OnInitDialog();
    // Save: each line's "[%d]" names the old position of the entry that goes to the line's
    // row; then the dialog closes with OK.
    void OnSave();

    // The list whose lines are dragged.
    widgets::CDragReorderListBox* reorderList() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    widgets::CDragReorderListBox* m_list;
    bool m_initialised = false;
};

} // namespace tolva::app
