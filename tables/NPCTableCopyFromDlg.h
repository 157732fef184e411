#pragma once
// The NPC table editor's copy-from dialog: asks for the NPC whose values to copy. The
// editor creates it hidden.
#include <QDialog>

class QLineEdit;

namespace tolva::tables {

class NPCTableCopyFromDlg final : public QDialog {
    Q_OBJECT
public:
    explicit NPCTableCopyFromDlg(QWidget* parent = nullptr);
public slots:
    void accept() override;   // "Copy": hides the dialog for ids 0..499
    void reject() override;   // hides the dialog

private:
    QLineEdit* m_id;
};

}   // namespace tolva::tables
