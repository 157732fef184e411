/*
 * Edits a map transfer: a map from the open mod's list, a player tile position and an event
 * number, with a preview of the map. Run fills the combo and loads the map through SelectMap,
 * which renders its layers once; DrawPreview stretches the part in view into m_Picture at the
 * screen's dot ratio, and each paint adds the position marker on a copy. Left clicks and drags in
 * the preview set the position, right drags scroll it, and the X/Y edits move it too, with
 * m_editing keeping their own setText from coming back. OK reloads the map and checks each field
 * before accepting.
 */
#include "script/MapTransferDialog.h"

#include "model/EditorMod.h"
#include "model/StageRecord.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "script/EventSelectorDialog.h"
#include "widgets/ScreenDots.h"
#include "widgets/WidgetHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tolva::widgets;
using namespace tolva::model;

namespace gfx = tolva::gfx;
namespace text = tolva::text;

namespace tolva::script {

namespace {
// One-dot line along the right and bottom edges of the shown map area.
constexpr gfx::Color kEdge = gfx::rgb(255, 0, 255);
// Frame drawn around each entity's tile.
constexpr gfx::Color kEntityBox = gfx::rgb(0, 255, 0);
// Colour of the entity names, drawn over a black shadow.
constexpr gfx::Color kLabelGrey = gfx::rgb(204, 204, 204);

// At most 1024 characters are converted; atoi reads a leading number and stops at the first other
// character, so '12ab' gives 12, and 'ab' or an empty field gives 0.
int atoiOf(const QString& s) { return std::atoi(text::toBytes(s.left(1024)).c_str()); }

// Map fields are fixed-size char arrays that may be full with no terminator; strnlen keeps the
// copy inside the field.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The preview's place: shows the dialog's composed picture and hands the mouse to it.
class PreviewFrame final : public QWidget {
public:
    // The frame has a fixed size in logical pixels; the picture painted into it may be larger in
    // screen dots.
    explicit PreviewFrame(MapTransferDialog* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("id1217"));
        setAccessibleName(QStringLiteral("Map preview"));
        setFixedSize(MapTransferDialog::kFrameWidth, MapTransferDialog::kFrameHeight);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The picture is redrawn first if the frame's dot ratio has changed since the last draw;
        // the marker is then added to a copy, which is painted at that ratio.
        m_dialog->ComposeForScreen();
        const gfx::Bitmap picture = m_dialog->RenderPreview();
        QPainter painter(this);
        screendots::paint(painter, picture.displayImage(), m_dialog->previewDots());
    }
    // The pointer's own position: on a screen of 1.5 dots per logical dot a dot lies between
    // two logical ones, and rounding would move it to the next tile.
    void mousePressEvent(QMouseEvent* e) override { m_dialog->frameMousePress(e->button(), e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override { m_dialog->frameMouseMove(e->position()); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_dialog->frameMouseRelease(e->button()); }

private:
    MapTransferDialog* m_dialog;
};

// Load results that leave a usable map: loaded, or loaded with tiles beyond the tileset
// cleared.
bool loadedWell(int result) { return result == MAP_LOAD_OK || result == MAP_LOAD_TILES_CLEARED; }
} // namespace

// Lays out the map combo, the X/Y edits, the event edit with its '...' selector and the preview;
// OK is the only default button, so Enter presses it.
MapTransferDialog::MapTransferDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id167"));
    setWindowTitle(QStringLiteral("Map Transfer - The Kestrune Editor"));
    auto* grid = new QGridLayout(this);
    auto label = [this](const char* t) {
        auto* l = new QLabel(QString::fromLatin1(t), this);
        l->setAccessibleName(l->text());
        return l;
    };
    // Number fields take at most 256 characters and get an object name built from their id.
    auto number = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(idName(id));
        e->setMaxLength(256);
        e->setFixedWidth(56);
        return e;
    };
    m_MapCombo = new QComboBox(this);
    m_MapCombo->setObjectName(QStringLiteral("id1220"));
    m_MapCombo->setAccessibleName(QStringLiteral("Map:"));
    m_XEdit = number(1163);
    m_XEdit->setAccessibleName(QStringLiteral("X"));
    m_YEdit = number(1164);
    m_YEdit->setAccessibleName(QStringLiteral("Y"));
    m_EventEdit = number(1218);
    m_EventEdit->setAccessibleName(QStringLiteral("Play Event:"));
    auto* selector = new QPushButton(QStringLiteral("..."), this);
    selector->setObjectName(QStringLiteral("id1221"));
    m_PreviewFrame = new PreviewFrame(this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1122"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("id1123"));
    for (QPushButton* b : {selector, ok, cancel}) {
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }
    ok->setDefault(true);

    grid->addWidget(label("Map:"), 0, 0);
    grid->addWidget(m_MapCombo, 0, 1, 1, 3);
    auto* position = new QHBoxLayout;
    position->addWidget(label("  ("));
    position->addWidget(m_XEdit);
    position->addWidget(label("  ,"));
    position->addWidget(m_YEdit);
    position->addWidget(label(")"));
    position->addStretch();
    grid->addWidget(label("Player Position:"), 1, 0);
    grid->addLayout(position, 1, 1, 1, 3);
    grid->addWidget(label("Play Event:"), 2, 0);
    grid->addWidget(m_EventEdit, 2, 1);
    grid->addWidget(selector, 2, 2);
    grid->addWidget(m_PreviewFrame, 3, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 4);

    // A picture of the frame's logical size until DrawPreview resizes it to the screen's dots.
    m_Picture = gfx::Bitmap(kFrameWidth, kFrameHeight, 32);
    // activated fires only on a user's choice and not on setCurrentIndex, so code can set the
    // combo without loading a map.
    connect(m_MapCombo, &QComboBox::activated, this, [this](int index) { SelectMap(index); });
    // textChanged also fires for setText from code; OnCoordinateEdited returns at once while
    // m_editing is set, which is how those changes are told apart.
    connect(m_XEdit, &QLineEdit::textChanged, this, [this] { OnCoordinateEdited(m_XEdit, true); });
    connect(m_YEdit, &QLineEdit::textChanged, this, [this] { OnCoordinateEdited(m_YEdit, false); });
    connect(selector, &QPushButton::clicked, this, &MapTransferDialog::OnEventSelector);
    connect(ok, &QPushButton::clicked, this, &MapTransferDialog::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

MapTransferDialog::~MapTransferDialog() = default;

// OnInitDialog has to run before the dialog shows, since it fills the combo and loads the map that
// the edits refer to; the result is true only when OK validated and accepted.
bool MapTransferDialog::Run()
{
    OnInitDialog();
    return tolva::ui::host().execDialog(*this) == QDialog::Accepted;
}

void MapTransferDialog::OnInitDialog()
{
    // A fresh name table each run; DrawEntity draws names only for entity types that lie inside
    // it.
    m_NpcNames = std::make_unique<NpcNameTable>();
    const ModConfigResource& mod = g_OpenMod.config;
    // With no maps count is 0 and the clamp's top is 0, so the index becomes 0; SelectMap then
    // fails and no map is shown.
    const int count = static_cast<int>(mod.mapCount());
    // A map argument read from the text may be negative as well as too large.
    m_MapIndex = std::clamp(m_MapIndex, 0, std::max(0, count - 1));
    {
        // Filled with signals blocked, so clearing and adding items emits no changes.
        const QSignalBlocker block(m_MapCombo);
        m_MapCombo->clear();
        char line[160];
        for (int i = 0; i < count; ++i) {
            const QVMOD_MAP_STRUCT& entry = mod.maps[static_cast<size_t>(i)];
            const std::string file = fieldText(entry.file, sizeof entry.file);
            // An entry whose file is \empty gets a placeholder label; any other entry reads '[007]
            // caption (file)' for index 7.
            if (file == "\\empty")
                std::snprintf(line, sizeof line, "[%.3i] \xB7\xB7\xB7No Map\xB7\xB7\xB7", i);
            else
                std::snprintf(line, sizeof line, "[%.3i] %s (%s)", i, fieldText(entry.caption, sizeof entry.caption).c_str(),
                              file.c_str());
            m_MapCombo->addItem(text::fromBytes(line));
        }
    }
    // The wanted index is kept apart because SelectMap stores it only when the load succeeds.
    const int wanted = m_MapIndex;
    SelectMap(wanted, true);
    // Forced, so the edits show the position even when it has not changed.
    SetPlayerPosition(m_X, m_Y, true);
    {
        const QSignalBlocker block(m_MapCombo);
        // If the load failed and no map was shown, the combo still shows the wanted map; otherwise
        // it shows the map that is actually loaded.
        m_MapCombo->setCurrentIndex(m_shown ? m_MapIndex : wanted);
    }
    m_EventEdit->setText(QString::number(m_EventNumber));
}

// The map is loaded into a map object of its own and becomes the shown map only if the load and
// every layer bitmap succeed; on failure the combo goes back to the shown map and false is
// returned. Choosing the shown map again does nothing unless forced.
bool MapTransferDialog::SelectMap(int index, bool force)
{
    if (index == m_MapIndex && m_shown && !force)
        return true;
    const ModConfigResource& mod = g_OpenMod.config;
    const int count = static_cast<int>(mod.mapCount());
    auto putBack = [this] {
        const QSignalBlocker block(m_MapCombo);
        if (m_shown)
            m_MapCombo->setCurrentIndex(m_MapIndex);
    };
    if (count <= 0) {
        putBack();
        return false;
    }
    // Wraps the index into range, negatives included: with 10 maps, -1 gives 9 and 12 gives 2.
    const int n = ((index % count) + count) % count;
    StageRecord record;
    record.FromModMap(mod.maps[static_cast<size_t>(n)], mod);
    // Loaded into a map of its own: a failure leaves the shown map whole.
    auto loaded = std::make_unique<TolvaMap>();
    if (!loadedWell(loaded->load(record))) {
        putBack();
        return false;
    }
    // Layers have the map's full size in pixels, 16 per tile, multiplied in 64 bits.
    const int64_t pw = int64_t(loaded->width) * 16, ph = int64_t(loaded->height) * 16;
    std::array<gfx::Bitmap, 5> layers;
    for (gfx::Bitmap& layer : layers) {
        layer = gfx::Bitmap(static_cast<int>(pw), static_cast<int>(ph), 32);
        // A null bitmap drops the new map, and the shown one stays.
        if (layer.isNull()) {
            putBack();
            return false;
        }
    }
    // Only now is the shown state replaced, so each failure above leaves the previous map, layers
    // and index as they were.
    m_Map = std::move(loaded);
    m_Layers = std::move(layers);
    m_MapIndex = index;
    m_shown = true;
    // true renders the layers from the new map; later redraws reuse them.
    DrawPreview(true);
    // Forced, so a position beyond the new map is clamped into it and the edits follow.
    SetPlayerPosition(m_X, m_Y, true);
    // The old scroll is applied again so that it is clamped to the new map's size.
    const int sx = m_ScrollX, sy = m_ScrollY;
    m_ScrollX = -1;   // makes the scroll take effect for the new map
    ScrollPreviewTo(sx, sy);
    return true;
}

// The view in map pixels: the scroll and the frame's logical size.
gfx::Rect MapTransferDialog::GetPreviewViewRect() const { return {m_ScrollX, m_ScrollY, kFrameWidth, kFrameHeight}; }

// Clamps the position to the map's tiles, shows it in both edits, scrolls when the tile lies
// outside the view and moves the marker. With a map 20 tiles wide, x 25 becomes 19; without a map,
// only negatives are corrected.
void MapTransferDialog::SetPlayerPosition(int x, int y, bool force)
{
    x = std::max(0, x);
    y = std::max(0, y);
    if (m_Map) {
        if (x >= m_Map->width)
            x = std::max(0, m_Map->width - 1);
        if (y >= m_Map->height)
            y = std::max(0, m_Map->height - 1);
    }
    // An unchanged position is redone only when forced, so the edits are not rewritten on every
    // call.
    if (x == m_X && y == m_Y && !force)
        return;
    m_X = x;
    m_Y = y;
    {
        // m_editing is set around setText so the edits' textChanged does not come back into
        // OnCoordinateEdited; its old value is restored because OnCoordinateEdited calls here with
        // it already set.
        const bool was = m_editing;
        m_editing = true;
        m_XEdit->setText(QString::number(x));
        m_YEdit->setText(QString::number(y));
        m_editing = was;
    }
    const gfx::Rect view = GetPreviewViewRect();
    const int left = x * 16, top = y * 16;
    // Only a tile wholly clear of the view scrolls it; the target puts the tile about half a view
    // in from the top-left, and ScrollPreviewTo clamps it to the map.
    if (left + 16 < view.x || top + 16 < view.y || left >= view.right() || top >= view.bottom())
        ScrollPreviewTo(left - view.w / 2 - 8, top - view.h / 2 - 8);
    // The marker: the cell inverted on the preview.
    m_MarkerRect = {left, top, 16, 16};
    // The marker now comes from m_MarkerRect; the frame is only updated, since RenderPreview adds
    // the marker at each paint.
    m_MarkerUndrawn = false;
    m_PreviewFrame->update();
}

// Clamps the scroll to between 0 and the map's pixels minus the frame: a map 320 pixels wide in a
// wider frame gets a negative upper bound and ends at 0. An unchanged scroll skips the redraw.
void MapTransferDialog::ScrollPreviewTo(int x, int y)
{
    x = std::max(0, x);
    y = std::max(0, y);
    if (m_Map) {
        x = std::min(x, m_Map->width * 16 - kFrameWidth);
        y = std::min(y, m_Map->height * 16 - kFrameHeight);
    }
    // A map smaller than the frame sits at its top-left corner.
    x = std::max(0, x);
    y = std::max(0, y);
    if (x == m_ScrollX && y == m_ScrollY)
        return;
    m_ScrollX = x;
    m_ScrollY = y;
    DrawPreview(false);
}

// Redraws when the frame's dot ratio differs from the one the picture was drawn for.
void MapTransferDialog::ComposeForScreen()
{
    if (m_PreviewDots != screendots::ratioOf(*m_PreviewFrame))
        DrawPreview(false);
}

// Rebuilds m_Picture: black, then the visible part of each tile layer, the edge line and the
// entity frames; with render set, the layers are first redrawn from the map. With no map the
// picture stays black.
void MapTransferDialog::DrawPreview(bool render)
{
    // In the screen's own dots: tiles whole blocks of them, the edge and the entity boxes
    // one dot wide and the names drawn at the screen's resolution.
    const double d = m_PreviewDots = screendots::ratioOf(*m_PreviewFrame);
    const int pictureW = screendots::length(kFrameWidth, d), pictureH = screendots::length(kFrameHeight, d);
    if (m_Picture.width() != pictureW || m_Picture.height() != pictureH)
        m_Picture = gfx::Bitmap(pictureW, pictureH, 32);
    gfx::fillRect(m_Picture, m_Picture.rect(), gfx::kKeyBlack);
    if (!m_Map)
        return;
    // w and h are the map pixels in view: the frame divided by the zoom, no more than the map, and
    // cut at its right and bottom. For a map 320 wide at zoom 1 and scroll 0, w is 320 when the
    // frame is wider.
    const int mapW = m_Map->width * 16, mapH = m_Map->height * 16;
    int w = std::min(kFrameWidth / m_Zoom, mapW);
    if (m_ScrollX + w > mapW)
        w = mapW - m_ScrollX;
    int h = std::min(kFrameHeight / m_Zoom, mapH);
    if (m_ScrollY + h > mapH)
        h = mapH - m_ScrollY;
    const int shownW = screendots::edge(w * m_Zoom, d), shownH = screendots::edge(h * m_Zoom, d);
    // A magenta rectangle one dot larger, with black filled over the shown area, leaves a one-dot
    // line at the right and bottom where the map ends.
    gfx::fillRect(m_Picture, {0, 0, shownW + 1, shownH + 1}, kEdge);
    gfx::fillRect(m_Picture, {0, 0, shownW, shownH}, gfx::kKeyBlack);
    // Layers 0 to 3 are background, back tiles, front tiles and tile types, each stretched over
    // the ones before with black as the transparent colour.
    for (size_t i = 0; i < 4; ++i) {
        gfx::Bitmap& layer = m_Layers[i];
        if (render) {
            gfx::fillRect(layer, layer.rect(), gfx::kKeyBlack);
            switch (i) {
            case 0: m_Map->drawBackground(layer); break;
            case 1: m_Map->drawBackTiles(layer); break;
            case 2: m_Map->drawFrontTiles(layer); break;
            default: m_Map->drawTileTypes(layer); break;
            }
        }
        // A scroll at or past the map's end gives a zero or negative size, and then nothing is
        // stretched.
        if (w > 0 && h > 0)
            gfx::stretchKeyed(m_Picture, {0, 0, shownW, shownH}, layer, {m_ScrollX, m_ScrollY, w, h},
                              gfx::kKeyBlack);
    }
    for (int i = 0; i < static_cast<int>(m_Map->entities.size()); ++i)
        DrawEntity(i);
    // The picture now has no marker, so RenderPreview takes it from m_X and m_Y.
    m_MarkerUndrawn = true;
    m_PreviewFrame->update();
}

// Frames one entity's tile and writes its two short names at the frame's top-left: a black copy,
// offset by a shadow of half the zoom, under a grey one.
void MapTransferDialog::DrawEntity(int index)
{
    const MapEntity& entity = m_Map->entities[static_cast<size_t>(index)];
    // Centre of the entity's tile in frame pixels: tile 3 with scroll 16 at zoom 2 gives (48 - 16
    // + 8) * 2 = 80.
    const int cx = (entity.x * 16 - m_ScrollX + 8) * m_Zoom, cy = (entity.y * 16 - m_ScrollY + 8) * m_Zoom;
    const int half = 8 * m_Zoom;
    const double d = m_PreviewDots;
    const gfx::Rect box = gfx::Rect::fromEdges(
        screendots::edge(cx - half, d), screendots::edge(cy - half, d), screendots::edge(cx - half + 16 * m_Zoom, d),
        screendots::edge(cy - half + 16 * m_Zoom, d));
    gfx::frameRect(m_Picture, box, kEntityBox);
    // Names are drawn only for types below both the table's count and its number of entries.
    if (!m_NpcNames || entity.type >= m_NpcNames->count ||
        entity.type >= static_cast<int>(m_NpcNames->entries.size()))
        return;
    const NpcNameEntry& names = m_NpcNames->entries[static_cast<size_t>(entity.type)];
    gfx::Font font;
    font.face = "Arial Narrow";
    // The font is 8 map pixels high per zoom step, in dots, and the second name sits one font
    // height below the first.
    font.pixelHeight = screendots::edge(8 * m_Zoom, d);
    const int shadow = screendots::edge(m_Zoom / 2, d);
    for (const auto& [dx, colour] : {std::pair{shadow, gfx::kKeyBlack}, std::pair{0, kLabelGrey}}) {
        gfx::drawText(m_Picture, box, box.x + dx, box.y + dx, names.shortName1, font, colour);
        gfx::drawText(m_Picture, box, box.x + dx, box.y + dx + font.pixelHeight, names.shortName2, font, colour);
    }
}

// The player's tile is inverted on a detached copy at each paint, so m_Picture itself stays
// without the marker.
gfx::Bitmap MapTransferDialog::RenderPreview() const
{
    gfx::Bitmap picture = m_Picture;
    picture.detach();
    // The cell's rectangle in the picture's dots.
    auto cell = [d = m_PreviewDots](int left, int top) {
        return gfx::Rect::fromEdges(screendots::edge(left, d), screendots::edge(top, d),
                                    screendots::edge(left + 16, d), screendots::edge(top + 16, d));
    };
    // SetPlayerPosition sets m_MarkerRect from the same position, so both branches mark the
    // player's tile; nothing is marked until a map has been shown.
    if (m_shown && !m_MarkerUndrawn)
        gfx::invertRect(picture, cell(m_MarkerRect.x - m_ScrollX, m_MarkerRect.y - m_ScrollY));
    else if (m_shown)
        gfx::invertRect(picture, cell(m_X * 16 - m_ScrollX, m_Y * 16 - m_ScrollY));
    return picture;
}

// Turns a frame point into a tile: x 40 at zoom 1 with scroll 32 gives 40/16 + 32/16 = 4.5, cut to
// 4. The point itself has to be non-negative, because truncation would turn -0.5 into tile 0.
void MapTransferDialog::leftAt(QPointF point)
{
    if (!m_Map)
        return;
    const int tx = static_cast<int>(point.x() / 16.0 / m_Zoom + m_ScrollX / 16.0);
    const int ty = static_cast<int>(point.y() / 16.0 / m_Zoom + m_ScrollY / 16.0);
    if (point.x() >= 0 && point.y() >= 0 && tx >= 0 && ty >= 0 && tx < m_Map->width && ty < m_Map->height)
        SetPlayerPosition(tx, ty);
}

void MapTransferDialog::frameMousePress(Qt::MouseButton button, QPointF point)
{
    const bool inside = QRectF(0, 0, kFrameWidth, kFrameHeight).contains(point);
    // A press starts a drag only inside the frame and only when that button's drag is not already
    // running.
    if (button == Qt::LeftButton && inside && !m_LeftDrag) {
        m_LeftDrag = true;
        leftAt(point);
    } else if (button == Qt::RightButton && inside && !m_RightDown) {
        m_RightDown = true;
        m_Scrolling = true;
        // A right drag anchors at the press point; each move then scrolls from the anchor.
        m_DragAnchor = point.toPoint();
        m_PreviewFrame->setCursor(Qt::SizeAllCursor);
    }
}

void MapTransferDialog::frameMouseMove(QPointF point)
{
    if (m_Scrolling) {
        // Half the motion since the last event scrolls; the pointer is not warped back,
        // so the anchor follows it.
        const QPoint offset = (point.toPoint() - m_DragAnchor) / 2;
        m_DragAnchor = point.toPoint();
        // Subtracting makes the map follow the pointer: a 10-pixel move to the right scrolls 5
        // pixels to the left.
        ScrollPreviewTo(m_ScrollX - offset.x(), m_ScrollY - offset.y());
        return;
    }
    if (m_LeftDrag)
        leftAt(point);
}

void MapTransferDialog::frameMouseRelease(Qt::MouseButton button)
{
    // Releasing a button ends only its own drag; the arrow cursor comes back when scrolling stops.
    if (button == Qt::LeftButton) {
        m_LeftDrag = false;
    } else if (button == Qt::RightButton) {
        m_RightDown = false;
        m_Scrolling = false;
        m_PreviewFrame->setCursor(Qt::ArrowCursor);
    }
}

// Turns typed text into a position while keeping the field readable; the position goes through
// SetPlayerPosition, which clamps it and rewrites the field when it changes.
void MapTransferDialog::OnCoordinateEdited(QLineEdit* edit, bool isX)
{
    if (m_editing)
        return;
    m_editing = true;
    QString value = edit->text().left(256);
    int caret = edit->cursorPosition();
    const QString before = value;
    if ((isX ? m_X : m_Y) == 0) {
        // The 0 shown gives way to a typed digit.
        if (value.isEmpty()) {
            value = QStringLiteral("0");
            caret = 1;
        } else if (value.size() >= 2 && value[0] == QLatin1Char('0')) {
            value = value.mid(1, 1);
            caret = 1;
        } else if (value.size() >= 2 && value[1] == QLatin1Char('0')) {
            value = value.left(1);
        }
    }
    const int typed = atoiOf(value);
    if (isX)
        SetPlayerPosition(typed, m_Y);
    else
        SetPlayerPosition(m_X, typed);
    // The adjusted value is put in only when SetPlayerPosition left the text as typed; emptying a
    // field at 0 keeps position 0, so the field is set back to '0'.
    if (value != before || edit->text() != before) {
        if (edit->text() == before)
            edit->setText(value);
    }
    // The caret is clamped because the field may now be shorter than where the caret was.
    edit->setCursorPosition(std::min(caret, static_cast<int>(edit->text().size())));
    m_editing = false;
}

// Head.tsc is read before the map's script, so its events are listed first; the edit's number is
// preselected, and only a chosen event replaces it.
void MapTransferDialog::OnEventSelector()
{
    EventSelectorDialog selector(this);
    const std::string folder = g_OpenMod.config.path;
    selector.LoadEvents(folder + "/Head.tsc");
    const std::string file = m_Map ? fieldText(m_Map->info.file, sizeof m_Map->info.file) : std::string();
    // The map's file name comes from the mod: it must not lead out of the Stage folder.
    if (tolva::fs::isSafeName(file))
        selector.LoadEvents(folder + "/Stage/" + file + ".tsc");
    else
        tolva::console::printf("ERROR: LoadEvents() - Refused the map script name \"%s\".\r\n", file.c_str());
    selector.m_Preselected = atoiOf(m_EventEdit->text());
    const int chosen = selector.Run();
    if (chosen != -1)
        m_EventEdit->setText(QString::number(chosen));
}

// Reloads the chosen map to check the position against its real size, then checks the event
// number. The checks stop at the first error, so one message names one problem, and a rejected
// field is set back to its last accepted value.
bool MapTransferDialog::Validate()
{
    const int x = atoiOf(m_XEdit->text());
    const int y = atoiOf(m_YEdit->text());
    const int event = atoiOf(m_EventEdit->text());
    m_MapIndex = m_MapCombo->currentIndex();
    QString error;
    const ModConfigResource& mod = g_OpenMod.config;
    std::unique_ptr<TolvaMap> loaded;
    // A combo with no current item gives -1, which is reported with code -001.
    if (m_MapIndex < 0 || m_MapIndex >= static_cast<int>(mod.mapCount())) {
        error = QStringLiteral("Failed to open map file \"%1\".\nError Code # %2").arg(QString(), QStringLiteral("-001"));
    } else {
        const QVMOD_MAP_STRUCT& entry = mod.maps[static_cast<size_t>(m_MapIndex)];
        StageRecord record;
        record.FromModMap(entry, mod);
        loaded = std::make_unique<TolvaMap>();
        const int result = loaded->load(record);
        if (!loadedWell(result)) {
            char code[16];
            // The load result is shown as four digits.
            std::snprintf(code, sizeof code, "%04d", result);
            error = QStringLiteral("Failed to open map file \"%1\".\nError Code # %2")
                        .arg(text::fromBytes(fieldText(entry.file, sizeof entry.file)), QString::fromLatin1(code));
            loaded.reset();
        }
    }
    // Held while fields are restored, so their textChanged does not move the player.
    m_editing = true;
    if (error.isEmpty()) {
        // loaded is not null here: error is still empty only when the load succeeded.
        if (x < 0 || x >= loaded->width) {
            error = QStringLiteral("The X position should be inbetween 0 and %1.").arg(loaded->width);
            m_XEdit->setText(QString::number(m_X));
        } else {
            m_X = x;
        }
    }
    if (error.isEmpty()) {
        if (y < 0 || y >= loaded->height) {
            error = QStringLiteral("The Y position should be inbetween 0 and %1.").arg(loaded->height);
            m_YEdit->setText(QString::number(m_Y));
        } else {
            m_Y = y;
        }
    }
    if (error.isEmpty()) {
        if (event < 0 || event >= 9999) {
            error = QStringLiteral("The event ID should be inbetween 0 and 9999.");
            m_EventEdit->setText(QString::number(m_EventNumber));
        } else {
            m_EventNumber = event;
        }
    }
    m_editing = false;
    if (!error.isEmpty()) {
        tolva::ui::messageBox(this, QStringLiteral("There was an error while modifying this command:\n\n%1").arg(error),
                              QStringLiteral("Error - The Kestrune Editor"), tolva::ui::Buttons::Ok,
                              tolva::ui::Icon::Error);
        return false;
    }
    return true;
}

void MapTransferDialog::OnOK()
{
    // The dialog stays open when validation fails.
    if (Validate())
        accept();
}

} // namespace tolva::script
