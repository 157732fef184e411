#pragma once
// The map view: the visible part of the five layer pictures scaled by the zoom, with the
// map's magenta edge, the grid, entity sprites, entity boxes with their names and the
// selected entity's frame, composed off screen and shown in one step.
#include "mapedit/MapLayerStore.h"
#include "platform/gfx.h"

#include <QWidget>
#include <vector>

namespace tolva::model {
class TolvaMap;
class NpcNameTable;
}

namespace tolva::mapedit {

class TolvaMapEditDlg;

class NpcPreview;

inline constexpr tolva::gfx::Color kOutsideColour = tolva::gfx::rgb(0, 0, 0);
inline constexpr tolva::gfx::Color kEdgeColour = tolva::gfx::rgb(255, 0, 255);
inline constexpr tolva::gfx::Color kGridColour = tolva::gfx::rgb(136, 136, 136);
inline constexpr tolva::gfx::Color kEntityBoxColour = tolva::gfx::rgb(0, 255, 0);
inline constexpr tolva::gfx::Color kSelectedColour = tolva::gfx::rgb(0, 255, 255);
inline constexpr tolva::gfx::Color kEntityTextColour = tolva::gfx::rgb(204, 204, 204);

// What the view shows, as the editor's check boxes and state give it.
struct MapViewState {
    double zoom = 1.0;
    int scrollX = 0, scrollY = 0;
    bool background = true, backTiles = true, frontTiles = true, tileTypes = false;
    bool entities = true, entityText = true, entitySprites = false, grid = false;
    bool editZones = false;
    int selectedEntity = -1;
    bool operator==(const MapViewState&) const = default;
};

// The visible extent in map dots: the map dots that reach the view, the last one perhaps
// only in part, at most to the map's edge; 0 or below when the view is scrolled past the map.
struct ViewExtent {
    int w = 0, h = 0;
};
ViewExtent visibleExtent(int viewW, int viewH, int mapW, int mapH, const MapViewState& s);

// Composes the whole view into `view` (its size is the view's size). names gives the
// entity texts (null: none); editor is handed to the NPC preview when mod code draws.
void RenderMapView(tolva::gfx::Bitmap& view, model::TolvaMap& map, MapLayerStore& layers, const MapViewState& s,
                   const model::NpcNameTable* names, TolvaMapEditDlg* editor);

// The view, holding the compose of s scrolled back by (dx, dy) map dots, made the compose of
// s: the dots still shown move and only the strip the step uncovers is composed, in place,
// which gives the whole compose's dots, overlays included. That holds at a whole-number zoom,
// and at 1/k for a step of whole view dots while the view shows the map all along the axis
// and no entity is drawn. False, with the view untouched, where the whole view must be
// composed: other zooms and steps, a step across both axes or of a whole view, NPCs drawn by
// mod code.
bool ScrollMapView(tolva::gfx::Bitmap& view, model::TolvaMap& map, MapLayerStore& layers, const MapViewState& s, int dx,
                   int dy, const model::NpcNameTable* names);
// The view dots a scroll of mapDots at the zoom moves the view's dots by, where
// ScrollMapView takes it.
int ScrollMapViewShift(double zoom, int mapDots);

// What a preview tick lays under the NPCs in a region of the view (view dots), drawn into
// out (the region's size): black, the background layer unless blackBackground, then the
// back and front tile layers, mapped to the view as the full compose maps them; dots outside
// the map as the compose leaves them (black, with the magenta edge).
void RenderPreviewBackdrop(tolva::gfx::Bitmap& out, tolva::gfx::Rect region, int viewW, int viewH,
                           MapLayerStore& layers, const MapViewState& s, bool blackBackground);

// The entity boxes, names and the selected entity's frame that the full compose draws in a
// region of the view (view dots), drawn into out (the region's size): a preview tick draws
// them over what it paints again, as the compose draws them over the map.
void RenderEntityBoxes(tolva::gfx::Bitmap& out, tolva::gfx::Rect region, int viewW, int viewH, const model::TolvaMap& map,
                       const MapViewState& s, const model::NpcNameTable* names);

// The whole magnification mod code draws NPCs at for a view of z screen dots per map dot:
// z where it is whole, else the next whole one (0 below 1: the sprites have no size).
int HostMagnification(double z);

// The NPCs of mod code (slots `indices`) drawn over `target`, the region of the view whose
// top-left is `corner` (view dots), for a view of z screen dots per map dot scrolled to
// (scrollX, scrollY) (1/512 map dot). The host draws at whole magnifications only: at a z
// between them it draws at HostMagnification(z) over the region enlarged to it, and the dots
// it drew come back nearest-neighbour, so that a sprite's dot covers the screen dots of the
// map dot under it, as a tile's does, and stays sharp. `corner` lies on a tile line.
void DrawHostedNpcs(NpcPreview& preview, TolvaMapEditDlg& editor, tolva::gfx::Bitmap& scratch,
                    tolva::gfx::Bitmap& target, QPoint corner, double z, int scrollX, int scrollY,
                    const std::vector<int>& indices);

// The view control 1199: shows the composed picture and passes mouse and wheel events to
// its editor.
class MapViewWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MapViewWidget(TolvaMapEditDlg* editor, QWidget* parent);
    // The picture on screen, as the last compose left it plus the hover frame (which its
    // editor takes off before a scroll).
    tolva::gfx::Bitmap& picture() { return m_picture; }
    const tolva::gfx::Bitmap& picture() const { return m_picture; }
    // The picture, for dots drawn over the compose other than the hover frame (a preview
    // tick's NPCs, an entity's frame): the next scroll composes the whole view.
    tolva::gfx::Bitmap& pictureForOverlay()
    {
        m_composeOnly = false;
        return m_picture;
    }
    // A picture of the widget's present size in the screen's own dots (kept when that has
    // not changed), to be composed whole.
    tolva::gfx::Bitmap& pictureForCompose();
    // Screen dots per logical dot where the view is shown (1, 1.5, 2...): the picture is
    // composed in screen dots, so that tiles, frames and names are drawn at the screen's own
    // resolution rather than enlarged from logical dots.
    double dotsPerLogicalDot() const;
    // Repaints the part of the window that shows the picture's dots in r.
    void updateDots(const QRect& r);
    // The picture, a compose of s scrolled back by (dx, dy) map dots and nothing drawn over
    // it since but the hover frame (taken off), made the compose of s by ScrollMapView, and
    // the dots still shown moved on the screen too: only the uncovered strip is painted
    // afresh. False where the whole view must be composed.
    bool scrollPicture(model::TolvaMap& map, MapLayerStore& layers, const MapViewState& s, int dx, int dy,
                       const model::NpcNameTable* names);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TolvaMapEditDlg* m_editor;
    tolva::gfx::Bitmap m_picture;
    bool m_composeOnly = false;   // the picture holds a compose and the hover frame alone
    int m_wheelRest = 0;    // the wheel's steps short of a notch, up and down
    int m_wheelRestX = 0;   // and sideways
};

} // namespace tolva::mapedit
