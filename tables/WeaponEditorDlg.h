#pragma once
// The weapon viewer: steps through the weapon sheet's icons one level at a time. Run by a
// main-window command nothing sends today.
#include "model/TolvaBitMap.h"

#include <QDialog>

class QLabel;

namespace tolva::tables {

class WeaponEditorDlg final : public QDialog {
    Q_OBJECT
public:
    explicit WeaponEditorDlg(QWidget* parent = nullptr);

    void ShowWeapon();
    void OnPrev();
    void OnNext();
    int weaponId() const { return m_id; }
    const model::TolvaBitMap& picture() const { return m_picture; }

    static constexpr int kLastWeaponId = 64;

public slots:
    void accept() override {}   // only the OK button ends the dialog

private:
    model::TolvaBitMap m_picture;
    int m_id = 0;
    QLabel* m_icon;
    QLabel* m_level;
};

} // namespace tolva::tables
