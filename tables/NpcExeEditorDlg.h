#pragma once
// The NPC code dialog: two code boxes and the step buttons, run by a main-window command
// nothing sends today.
#include <QDialog>

namespace tolva::tables {

class NpcExeEditorDlg final : public QDialog {
    Q_OBJECT
public:
    explicit NpcExeEditorDlg(QWidget* parent = nullptr);
};

}   // namespace tolva::tables
