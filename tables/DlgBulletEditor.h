#pragma once
// The Bullet Editor: edits a private copy of the open mod's bullet table and shows the
// selected bullet's sprite from Bullet.png with its bounding box (green) and collision
// box (red). "--> SAVE <--" writes the whole copy back and ends with OK.
#include "model/ModConfigResource.h"
#include "model/TolvaBitMap.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tolva::tables {

class PreviewPane;

class DlgBulletEditor : public QDialog {
public:
    explicit DlgBulletEditor(QWidget* parent = nullptr);
    ~DlgBulletEditor() override;

    void RefreshList();
    void ShowSelected();
    void WriteBackToMod();
    void DrawPreview();

    // The working copy, in list order.
    const std::vector<model::QVMOD_BULLET_STRUCT>& bullets() const { return m_Bullets; }
    // True once anything in the copy changed since the editor opened.
    bool hasUnsavedEdits() const { return m_Unsaved; }
    const tolva::gfx::Bitmap& previewPicture() const;

    enum Lock { LOCK_BEHAVIOR, LOCK_FLAGS, LOCK_BOUNDING_BOX, LOCK_COLLISION_BOX, LOCK_SPRITE, LOCK_COUNT };

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum Field { F_DAMAGE, F_HITS, F_RANGE, F_BOUND_W, F_BOUND_H, F_COLL_W, F_COLL_H,
                 F_SPRITE_X, F_SPRITE_Y, F_SPRITE_W, F_SPRITE_H, F_COUNT };

    void OnInitDialog();
    model::QVMOD_BULLET_STRUCT* selected();
    void OnChangeName();
    void OnChangeField(int field);
    void OnFlag(int bit, bool on);
    void OnAddBullet();
    void OnDuplicateBullet();
    void OnDeleteBullet();
    void OnSave();
    void selectLast();
    void runGroupHandlers(int lock);
    // With no line selected: the bullet's controls are emptied (but for locked groups) and
    // disabled.
    void showNoRecord();
    void setRecordControlsEnabled(bool on);
    // The sprite's fields take what keeps its edges within their fields.
    void keepSpriteInRange(const model::QVMOD_BULLET_STRUCT& b);
    void markUnsaved() { m_Unsaved = true; }

    std::vector<model::QVMOD_BULLET_STRUCT> m_Bullets;
    model::TolvaBitMap m_Picture;
    bool m_Loading = false;
    bool m_Locks[LOCK_COUNT] = {};
    bool m_Unsaved = false;

    QListWidget* m_List = nullptr;
    QLineEdit* m_Name = nullptr;
    QLineEdit* m_Fields[F_COUNT] = {};
    QCheckBox* m_FlagBoxes[5] = {};
    tolva::tables::PreviewPane* m_Preview = nullptr;
};

} // namespace tolva::tables
