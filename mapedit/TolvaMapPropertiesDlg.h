#pragma once
// The "Map Properties" dialog: one map's file name, caption, size, pictures, boss fight,
// area and camera switches, edited in a StageRecord in place. A new file name renames the
// map's files on disk at once; storing the record into the mod's map entry, resizing the
// map and writing the mod file are the caller's (StoreMapRecordAndSave does the first and
// the last, in that order).
#include "model/StageRecord.h"
#include "platform/gfx.h"

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tolva::mapedit {

// A black frame that shows the top-left part of a picture, unscaled.
class PicturePreview final : public QWidget {
public:
    explicit PicturePreview(QWidget* parent);
    // Fills the frame black and copies the picture's top-left part of the frame's size to
    // its top-left corner; an empty picture leaves the frame black.
    void showPicture(const tolva::gfx::Bitmap& picture);
    const tolva::gfx::Bitmap& content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void compose();

    tolva::gfx::Bitmap m_picture;   // the top-left part of the picture last chosen
    tolva::gfx::Bitmap m_content;   // what the frame shows of it at its present size
    bool m_shown = false;
};

class TolvaMapPropertiesDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TolvaMapPropertiesDlg(QWidget* parent = nullptr);

    // Set by the caller before the dialog runs.
    std::string m_OriginalName;             // the name the map's files carry now; empty for a new map
    model::StageRecord* m_pStageRecord = nullptr;  // edited in place, not owned
    int32_t m_Width = -1, m_Height = -1;    // tiles; -1 (or 0) leaves the size fields disabled
    // Read by the caller after OK (the dialog ends with OK only when one is set).
    bool m_Changed = false;
    bool m_ImagesChanged = false;

    // Fills the controls from the record and the open mod (runs once, when first shown).
    void OnInitDialog();

    // The picture last drawn into preview frame 1131 (tileset, sprite sheets) or 1132
    // (background).
    const tolva::gfx::Bitmap& previewContent(int frameId) const;

public slots:
    void accept() override;   // OK: checks and renames, then ends with OK or Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Validates a new file name and renames the map's files; false keeps the dialog open.
    bool applyNewName(const std::string& newName);
    void showPreview(mapedit::PicturePreview* frame, const std::string& path);
    static std::string namedPicture(const char* prefix, const QString& item);

    QLineEdit* m_file;
    QLineEdit* m_caption;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QComboBox* m_tileset;
    QComboBox* m_scrollType;
    QComboBox* m_background;
    QComboBox* m_sheet1;
    QComboBox* m_sheet2;
    QComboBox* m_boss;
    QComboBox* m_area;
    QCheckBox* m_centerX;
    QCheckBox* m_centerY;
    QCheckBox* m_sharePickups;
    mapedit::PicturePreview* m_tilesPreview;
    mapedit::PicturePreview* m_backgroundPreview;
    bool m_initialised = false;
};

// Writes an edited record into the open mod's map entry mapIndex and then the mod's full
// file, so that the file on disk names the map's files as they are now called. False when
// the index is outside the map list or the mod file could not be written.
bool StoreMapRecordAndSave(const model::StageRecord& record, int mapIndex);

// The entry texts of the boss fight list: "0 - No special boss" and one per id 1..9.
extern const char* const g_BossFightNames[10];

} // namespace tolva::mapedit
