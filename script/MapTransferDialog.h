#pragma once
// The editor of a map-transfer command's four arguments: destination map, event to run on
// arrival and the player's position in tiles, picked on a live preview of the chosen map
// (a left click places the player, a right drag scrolls).
#include "model/NpcNameTable.h"
#include "model/TolvaMap.h"
#include "platform/gfx.h"

#include <QDialog>
#include <QPoint>
#include <array>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tolva::script {

class MapTransferDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFrameWidth = 320, kFrameHeight = 240;

    explicit MapTransferDialog(QWidget* parent = nullptr);
    ~MapTransferDialog() override;

    // Set before the run, read after OK.
    int m_X = 0, m_Y = 0;
    int m_EventNumber = 90;
    int m_MapIndex = 0;

    // Runs the dialog through the prompt layer; true on OK.
    bool Run();
    // Fills the list and shows the given map and position (done by Run).
    void OnInitDialog();
    // Reads and checks the edits; true when they are valid (else the message was shown).
    bool Validate();
    // Shows a map in the preview; false (the previous map kept and selected) when it does
    // not load. force shows it even when it is the map shown.
    bool SelectMap(int index, bool force = false);
    void SetPlayerPosition(int x, int y, bool force = false);
    void ScrollPreviewTo(int x, int y);
    // The view in map pixels.
    tolva::gfx::Rect GetPreviewViewRect() const;
    // The preview as the frame shows it, the inverted marker included.
    tolva::gfx::Bitmap RenderPreview() const;
    // The preview is composed in the screen's own dots, this many per logical dot.
    double previewDots() const { return m_PreviewDots; }
    // Composes the preview again when the frame's screen has another ratio than it was made for.
    void ComposeForScreen();
    // The map shown (null before the first map loaded).
    const model::TolvaMap* map() const { return m_Map.get(); }
    int scrollX() const { return m_ScrollX; }
    int scrollY() const { return m_ScrollY; }
    QWidget* previewFrame() const { return m_PreviewFrame; }

    void OnOK();
    void OnEventSelector();

    // Mouse handling of the preview frame, in frame coordinates.
    void frameMousePress(Qt::MouseButton button, QPointF point);
    void frameMouseMove(QPointF point);
    void frameMouseRelease(Qt::MouseButton button);

private:
    void DrawPreview(bool render);
    void DrawEntity(int index);
    void OnCoordinateEdited(QLineEdit* edit, bool isX);
    void leftAt(QPointF point);

    std::unique_ptr<model::TolvaMap> m_Map;
    std::unique_ptr<model::NpcNameTable> m_NpcNames;
    QComboBox* m_MapCombo = nullptr;
    QWidget* m_PreviewFrame = nullptr;
    QLineEdit* m_XEdit = nullptr;
    QLineEdit* m_YEdit = nullptr;
    QLineEdit* m_EventEdit = nullptr;
    std::array<tolva::gfx::Bitmap, 5> m_Layers;
    tolva::gfx::Bitmap m_Picture;
    double m_PreviewDots = 1;
    int m_ScrollX = 0, m_ScrollY = 0;
    int m_Zoom = 1;
    bool m_LeftDrag = false, m_RightDown = false, m_Scrolling = false;
    QPoint m_DragAnchor;
    bool m_MarkerUndrawn = true;
    tolva::gfx::Rect m_MarkerRect;
    bool m_editing = false;   // the edits are being changed by the dialog itself
    bool m_shown = false;     // a map is shown
};

} // namespace tolva::script
