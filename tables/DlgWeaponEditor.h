#pragma once
// The Weapon Editor: edits a private copy of the open mod's weapon table, shows the
// weapon's icon from ArmsImage.png and its sprite from Arms.png, optionally held by a test
// character loaded from a character file. "--> SAVE <--" writes the copy back and ends
// with OK.
#include "model/ModConfigResource.h"
#include "model/TolvaBitMap.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace tolva::model {
class CustomPlayer;
}
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tolva::tables {

class PreviewPane;

class DlgWeaponEditor : public QDialog {
public:
    explicit DlgWeaponEditor(QWidget* parent = nullptr);
    ~DlgWeaponEditor() override;

    void RefreshList();
    void ShowSelected();
    void ShowLevel();
    void WriteBackToMod();
    void OnLoadPlayer();
    void OnUnloadPlayer();
    void DrawIcon();
    void DrawPreview();

    const std::vector<model::QVMOD_WEAPON_STRUCT>& weapons() const { return m_Weapons; }
    int currentLevel() const { return m_Level; }
    bool hasUnsavedEdits() const { return m_Unsaved; }
    const model::CustomPlayer* character() const { return m_Player.get(); }
    const model::TolvaBitMap& maskPicture() const { return m_MaskPicture; }
    const tolva::gfx::Bitmap& previewPicture() const;
    const tolva::gfx::Bitmap& iconPicture() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // clang-format off
    enum Field { F_EXP, F_VIEW_L, F_VIEW_T, F_VIEW_R, F_VIEW_B, F_HOLD_X, F_HOLD_Y, F_ARMS_X, F_ARMS_Y, F_ARMS_W,
                 F_ARMS_H, F_COUNT };
    // clang-format on

    void OnInitDialog();
    model::QVMOD_WEAPON_STRUCT* selected();
    void OnLevel(int level);
    void OnChangeName();
    void OnChangeField(int field);
    void OnSelChangeBullet(int index);
    void OnAddWeapon();
    void OnDuplicateWeapon();
    void OnDeleteWeapon();
    void OnSave();
    void selectLast();
    void setPlayerControls(bool loaded);
    // With no line selected: the weapon's controls are emptied and disabled.
    void showNoRecord();
    void setRecordControlsEnabled(bool on);
    // The arms rectangle's fields take what keeps its edges within their fields.
    void keepArmsInRange(const model::QVMOD_WEAPON_STRUCT& w);

    std::vector<model::QVMOD_WEAPON_STRUCT> m_Weapons;
    int m_Level = 0;
    bool m_Loading = false;
    bool m_FaceRight = false;
    bool m_Unsaved = false;
    std::unique_ptr<model::CustomPlayer> m_Player;
    std::vector<int> m_Frames;
    model::TolvaBitMap m_CharacterPicture, m_MaskPicture, m_IconPicture, m_WeaponPicture;

    QListWidget* m_List = nullptr;
    QLineEdit* m_Name = nullptr;
    QComboBox* m_Template = nullptr;
    QComboBox* m_Bullet = nullptr;
    QComboBox* m_FrameList = nullptr;
    QPushButton* m_LevelButtons[3] = {};
    QPushButton* m_LoadButton = nullptr;
    QPushButton* m_UnloadButton = nullptr;
    QCheckBox* m_FaceBox = nullptr;
    QLabel* m_PlayerFolder = nullptr;
    QLineEdit* m_Fields[F_COUNT] = {};
    tolva::tables::PreviewPane* m_Icon = nullptr;
    tolva::tables::PreviewPane* m_Preview = nullptr;
};

}   // namespace tolva::tables
