#pragma once
// Three small dialogs of the table editors that no user action opens today: the weapon
// viewer and the NPC code dialog (run by main-window commands nothing sends), and the
// copy-from dialog that the NPC table editor creates hidden.
#include "model/TolvaBitMap.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace tolva::tables {

class WeaponEditorDlg final : public QDialog {
    Q_OBJECT
public:
    explicit WeaponEditorDlg(QWidget* parent = nullptr);

    void ShowWeapon();
    void OnPrev();
    void OnNext();
    int weaponId() const { return m_id; }
    const TolvaBitMap& picture() const { return m_picture; }

    static constexpr int kLastWeaponId = 64;

public slots:
    void accept() override {}   // only the OK button ends the dialog

private:
    TolvaBitMap m_picture;
    int m_id = 0;
    QLabel* m_icon;
    QLabel* m_level;
};

class NpcExeEditorDlg final : public QDialog {
    Q_OBJECT
public:
    explicit NpcExeEditorDlg(QWidget* parent = nullptr);
};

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

} // namespace tolva::tables
