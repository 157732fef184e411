/*
 * Edits a working copy of the open mod's bullet table, taken from g_OpenMod.config.bullets when
 * the dialog opens and written back whole only by WriteBackToMod. Selecting a list line runs
 * ShowSelected, which fills the name, number fields and flag boxes under m_Loading so their change
 * signals do not write back; the user's edits then reach the selected record through OnChangeName,
 * OnChangeField and OnFlag, each of which marks the copy unsaved only when the record actually
 * changed. A group whose "Copy" box is ticked keeps its shown values when another bullet is
 * selected and writes them into that bullet. The preview scales the sprite's area of the loaded
 * picture into the pane and frames the bounding and collision boxes around the bullet's centre.
 */
#include "tables/DlgBulletEditor.h"

#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "tables/GameplayEditorParts.h"
#include "widgets/FileTextField.h"
#include "widgets/ShownLine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::tables {

namespace {
// Width and height of the preview pane in pixels; DrawPreview reads the size back from the pane's
// picture.
constexpr int kPreviewSize = 160;
// kFlagBits, kFlagIds and kFlagLabels are read by the same index i, so box i names itself with
// kFlagIds[i], shows kFlagLabels[i] and toggles kFlagBits[i]; the three arrays must keep the same
// order.
constexpr int kFlagBits[5] = {BULLET_FLAG_IGNORE_SOLID, BULLET_FLAG_DONT_DESTROY_SOLID, BULLET_FLAG_PROJECTILE,
                              BULLET_FLAG_BREAK_BLOCKS, BULLET_FLAG_PIERCE_BLOCKS};
constexpr int kFlagIds[5] = {1319, 1320, 1321, 1322, 1323};
constexpr const char* kFlagLabels[5] = {" 0x04: Ignore solid tiles", " 0x08: Don't destroy solid blocks",
                                        " 0x10: Projectile", " 0x20: Break blocks", " 0x40: Pierce blocks"};
// Indexed by the Field enum, F_DAMAGE first and F_SPRITE_H last, so it must hold exactly F_COUNT
// entries in that order.
constexpr int kFieldIds[] = {1337, 1338, 1339, 1340, 1341, 1342, 1343, 1324, 1325, 1326, 1327};
// Indexed by the Lock enum (LOCK_BEHAVIOR first), one id per group's "Copy" box.
constexpr int kLockIds[] = {1330, 1328, 1332, 1333, 1331};

} // namespace

DlgBulletEditor::DlgBulletEditor(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bullet Editor"));
    auto* top = new QHBoxLayout(this);

    auto* listGroup = new QGroupBox(QStringLiteral("Bullets"), this);
    auto* listLayout = new QVBoxLayout(listGroup);
    m_List = tables::Named(new QListWidget(listGroup), 1318, QStringLiteral("Bullets"));
    m_List->setMinimumWidth(220);
    listLayout->addWidget(m_List);
    auto* add = tables::MakeButton(1314, "Add Bullet", listGroup);
    auto* duplicate = tables::MakeButton(1315, "Duplicate Bullet", listGroup);
    auto* remove = tables::MakeButton(1316, "Delete Bullet", listGroup);
    listLayout->addWidget(add);
    listLayout->addWidget(duplicate);
    listLayout->addWidget(remove);
    top->addWidget(listGroup);

    auto* right = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Bullet Name:"), this));
    m_Name = tables::Named(new QLineEdit(this), 1297, QStringLiteral("Bullet Name:"));
    // The 63 here is the same length OnChangeName compares the typed name against.
    QLabel* nameNote = KeepOnlyFileText(m_Name, 63);
    nameRow->addWidget(m_Name);
    right->addLayout(nameRow);
    right->addWidget(nameNote);

    auto* grid = new QGridLayout;
    // Each group gets a "Copy" box whose state is mirrored into m_Locks[lockIndex]; the box is
    // returned with the group so each caller places it in its own layout.
    auto makeGroup = [this](const char* title, int lockIndex) {
        auto* g = new QGroupBox(QString::fromLatin1(title), this);
        auto* lock = tables::Named(new QCheckBox(QStringLiteral("Copy"), g), kLockIds[lockIndex], QStringLiteral("Copy"));
        connect(lock, &QCheckBox::toggled, this, [this, lockIndex](bool on) { m_Locks[lockIndex] = on; });
        return std::pair{g, lock};
    };
    // Puts two number edits on one row under a single label; both take the whole int32 range and
    // both are named with the label's text.
    auto pairRow = [this](QGroupBox* g, QGridLayout* l, int row, const char* label, int first, int second) {
        l->addWidget(new QLabel(QString::fromLatin1(label), g), row, 0);
        m_Fields[first] = tables::MakeNumberEdit(kFieldIds[first], QString::fromLatin1(label), g, RangeOf<int32_t>());
        m_Fields[second] = tables::MakeNumberEdit(kFieldIds[second], QString::fromLatin1(label), g, RangeOf<int32_t>());
        l->addWidget(m_Fields[first], row, 1);
        l->addWidget(m_Fields[second], row, 2);
    };

    {   // Behaviour
        auto [g, lock] = makeGroup("Behavior", LOCK_BEHAVIOR);
        auto* l = new QGridLayout(g);
        const char* labels[] = {"Damage:", "# of Hits:", "Range:"};
        for (int i = 0; i < 3; ++i) {
            l->addWidget(new QLabel(QString::fromLatin1(labels[i]), g), i, 0);
            // The mod file keeps 16 bits of each.
            m_Fields[i] = tables::MakeNumberEdit(kFieldIds[i], QString::fromLatin1(labels[i]), g, RangeOf<uint16_t>());
            l->addWidget(m_Fields[i], i, 1);
        }
        l->addWidget(lock, 3, 0, 1, 2);
        grid->addWidget(g, 0, 0);
    }
    {   // Flags
        auto [g, lock] = makeGroup("Flags", LOCK_FLAGS);
        auto* l = new QVBoxLayout(g);
        for (int i = 0; i < 5; ++i) {
            m_FlagBoxes[i] = tables::Named(new QCheckBox(QString::fromLatin1(kFlagLabels[i]), g), kFlagIds[i],
                                   QString::fromLatin1(kFlagLabels[i]));
            l->addWidget(m_FlagBoxes[i]);
            const int bit = kFlagBits[i];
            // The bit is captured by value, so each box's handler keeps its own flag after the
            // loop moves on.
            connect(m_FlagBoxes[i], &QCheckBox::toggled, this, [this, bit](bool on) { OnFlag(bit, on); });
        }
        l->addWidget(lock);
        grid->addWidget(g, 0, 1);
    }
    {   // Bounding box
        auto [g, lock] = makeGroup("Bounding Box", LOCK_BOUNDING_BOX);
        auto* l = new QGridLayout(g);
        pairRow(g, l, 0, "Size:", F_BOUND_W, F_BOUND_H);
        l->addWidget(lock, 1, 0, 1, 3);
        grid->addWidget(g, 1, 0);
    }
    {   // Collision box
        auto [g, lock] = makeGroup("Collision Box", LOCK_COLLISION_BOX);
        auto* l = new QGridLayout(g);
        pairRow(g, l, 0, "Size:", F_COLL_W, F_COLL_H);
        l->addWidget(lock, 1, 0, 1, 3);
        grid->addWidget(g, 1, 1);
    }
    {   // Sprite
        auto [g, lock] = makeGroup("Sprite Info", LOCK_SPRITE);
        auto* l = new QGridLayout(g);
        pairRow(g, l, 0, "Position:", F_SPRITE_X, F_SPRITE_Y);
        pairRow(g, l, 1, "Size:", F_SPRITE_W, F_SPRITE_H);
        l->addWidget(lock, 2, 0, 1, 3);
        grid->addWidget(g, 2, 0);
    }
    {   // Preview
        auto* g = new QGroupBox(QStringLiteral("Bullet Name"), this);
        auto* l = new QVBoxLayout(g);
        m_Preview = new tables::PreviewPane(1329, kPreviewSize, kPreviewSize, g);
        m_Preview->setRedraw([this] { DrawPreview(); });
        m_Preview->setAccessibleName(QStringLiteral("Bullet Name"));
        l->addWidget(m_Preview);
        grid->addWidget(g, 2, 1);
    }
    right->addLayout(grid);
    auto* save = tables::MakeButton(1317, "--> SAVE <--", this);
    right->addWidget(save);
    top->addLayout(right);

    // These connections come after every group has made its fields, so each of the F_COUNT slots
    // is filled when the loop reads it.
    for (int f = 0; f < F_COUNT; ++f)
        connect(m_Fields[f], &QLineEdit::textChanged, this, [this, f] { OnChangeField(f); });
    connect(m_Name, &QLineEdit::textChanged, this, [this] { OnChangeName(); });
    shownline::follow(m_List, this, [this](int) { ShowSelected(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAddBullet(); });
    connect(duplicate, &QPushButton::clicked, this, [this] { OnDuplicateBullet(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteBullet(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });

    // Runs after the connections so that the first row it selects is shown through the usual path.
    OnInitDialog();
}

DlgBulletEditor::~DlgBulletEditor() = default;

const gfx::Bitmap& DlgBulletEditor::previewPicture() const { return m_Preview->picture(); }

void DlgBulletEditor::OnInitDialog()
{
    // A copy: nothing in the open mod changes until WriteBackToMod.
    m_Bullets = g_OpenMod.config.bullets;
    RefreshList();
    // ShowSelected is called below whatever the selection signal did, so an empty table still
    // reaches showNoRecord and disables the controls.
    if (!m_Bullets.empty())
        m_List->setCurrentRow(0);
    ShowSelected();
    const std::string& folder = g_OpenMod.config.path;
    // The mod's own picture takes its share of the mod's picture budget while the editor is
    // open; only a mod without one falls back to the game's (outside the budget). A picture
    // refused by the budget leaves the preview without its sprite.
    const tables::ModPicture own = tables::LoadModPicture(m_Picture, folder + "/Bullet.png", this);
    // A message is written when the mod's own picture is refused, or when it is missing and the
    // game's picture also fails to load; a picture loaded either way stays silent.
    if (own == tables::ModPicture::Refused ||
        (own == tables::ModPicture::Missing && !m_Picture.Load(folder + "/../data/Bullet.png")))
        console::write("failed to load the bullet image!!!\r\n");
    DrawPreview();
}

// Returns a pointer into m_Bullets, or null when no line, or a line past the table, is selected;
// push_back and erase on m_Bullets make it stale, so callers take it anew after them.
QVMOD_BULLET_STRUCT* DlgBulletEditor::selected()
{
    const int row = shownline::of(*m_List);
    if (row < 0 || row >= static_cast<int>(m_Bullets.size()))
        return nullptr;
    return &m_Bullets[static_cast<size_t>(row)];
}

void DlgBulletEditor::RefreshList()
{
    // The previous value is restored rather than cleared, so a call made while already loading
    // stays loading.
    const bool loading = m_Loading;
    m_Loading = true;   // emptying the list is no selection change to show
    m_List->clear();
    for (size_t i = 0; i < m_Bullets.size(); ++i)
        m_List->addItem(tables::TableLine(static_cast<int>(i), m_Bullets[i].name));
    // Leaves no line selected; the callers then choose the row to show (OnInitDialog, selectLast).
    m_List->setCurrentRow(-1);
    m_List->clearSelection();
    m_Loading = loading;
}

void DlgBulletEditor::ShowSelected()
{
    if (m_Loading)
        return;
    QVMOD_BULLET_STRUCT* b = selected();
    if (!b) {
        showNoRecord();
        DrawPreview();   // a deleted or deselected bullet leaves the preview
        return;
    }
    // From here the fields are filled by code, so the change handlers must ignore them;
    // runGroupHandlers lifts this guard only while a locked group writes into the record.
    m_Loading = true;
    setRecordControlsEnabled(true);
    m_Name->setText(text::fromBytes(tables::NameFieldText(b->name)));
    auto show = [this](int field, int64_t value) { m_Fields[field]->setText(QString::number(value)); };
    // A locked group's fields keep the previous bullet's values, and runGroupHandlers writes those
    // into b in place of showing b's own.
    for (int lock = 0; lock < LOCK_COUNT; ++lock) {
        if (m_Locks[lock]) {
            runGroupHandlers(lock);
            continue;
        }
        switch (lock) {
        case LOCK_BEHAVIOR:
            show(F_DAMAGE, b->damage);
            show(F_HITS, b->hits);
            show(F_RANGE, b->range);
            break;
        case LOCK_FLAGS:
            for (int i = 0; i < 5; ++i)
                m_FlagBoxes[i]->setChecked((b->flags & kFlagBits[i]) != 0);
            break;
        case LOCK_BOUNDING_BOX:
            show(F_BOUND_W, b->boundingWidth);
            show(F_BOUND_H, b->boundingHeight);
            break;
        case LOCK_COLLISION_BOX:
            show(F_COLL_W, b->collisionWidth);
            show(F_COLL_H, b->collisionHeight);
            break;
        case LOCK_SPRITE:
            show(F_SPRITE_X, b->spriteLeft);
            show(F_SPRITE_Y, b->spriteTop);
            // The width and height fields show the span between the edges, not the right and
            // bottom edges themselves.
            show(F_SPRITE_W, SpanSize(b->spriteLeft, b->spriteRight));
            show(F_SPRITE_H, SpanSize(b->spriteTop, b->spriteBottom));
            break;
        }
    }
    // The sprite fields' ranges follow the edges now in b, whether they came from b or from a
    // locked group.
    keepSpriteInRange(*b);
    DrawPreview();
    m_Loading = false;
}

void DlgBulletEditor::setRecordControlsEnabled(bool on)
{
    m_Name->setEnabled(on);
    for (QLineEdit* field : m_Fields)
        field->setEnabled(on);
    for (QCheckBox* box : m_FlagBoxes)
        box->setEnabled(on);
}

void DlgBulletEditor::showNoRecord()
{
    // Fields left showing a bullet that no line is selected for would take edits that reach
    // nothing: with no line selected no bullet is shown. A locked group keeps its values to
    // give the next bullet selected.
    m_Loading = true;
    m_Name->clear();
    // One row per Lock value, in the enum's order, padded with -1; the flags row is empty because
    // its check boxes are cleared separately below.
    const int groups[LOCK_COUNT][4] = {{F_DAMAGE, F_HITS, F_RANGE, -1},
                                       {-1, -1, -1, -1},
                                       {F_BOUND_W, F_BOUND_H, -1, -1},
                                       {F_COLL_W, F_COLL_H, -1, -1},
                                       {F_SPRITE_X, F_SPRITE_Y, F_SPRITE_W, F_SPRITE_H}};
    for (int lock = 0; lock < LOCK_COUNT; ++lock)
        for (int field : groups[lock])
            if (field >= 0 && !m_Locks[lock])
                m_Fields[field]->clear();
    if (!m_Locks[LOCK_FLAGS])
        for (QCheckBox* box : m_FlagBoxes)
            box->setChecked(false);
    // Disabling after clearing means no field takes typing while selected() is null.
    setRecordControlsEnabled(false);
    m_Loading = false;
}

// A locked group writes the values it shows into the newly selected bullet, as edits would.
void DlgBulletEditor::runGroupHandlers(int lock)
{
    // Called from ShowSelected with m_Loading set; the guard is lifted so the handlers take effect
    // and then set again, which each handler's markUnsaved and redraw follow from.
    m_Loading = false;
    switch (lock) {
    case LOCK_BEHAVIOR:
        // The position fields run before the size fields, so the left and top edges move first and
        // the sizes are then measured from them.
        for (int f : {F_DAMAGE, F_HITS, F_RANGE})
            OnChangeField(f);
        break;
    case LOCK_FLAGS:
        // Each box sets or clears only its own bit, so bits of the new bullet outside the five
        // boxes stay as they were.
        for (int i = 0; i < 5; ++i)
            OnFlag(kFlagBits[i], m_FlagBoxes[i]->isChecked());
        break;
    case LOCK_BOUNDING_BOX:
        OnChangeField(F_BOUND_W);
        OnChangeField(F_BOUND_H);
        break;
    case LOCK_COLLISION_BOX:
        OnChangeField(F_COLL_W);
        OnChangeField(F_COLL_H);
        break;
    case LOCK_SPRITE:
        for (int f : {F_SPRITE_X, F_SPRITE_Y, F_SPRITE_W, F_SPRITE_H})
            OnChangeField(f);
        break;
    }
    m_Loading = true;
}

void DlgBulletEditor::OnChangeName()
{
    QVMOD_BULLET_STRUCT* b = selected();
    if (!b || m_Loading)
        return;
    const int row = shownline::of(*m_List);
    const std::string bytes = text::toBytes(m_Name->text());
    // Only a difference within the first 63 bytes of the typed name counts as a change.
    if (tables::NameFieldText(b->name) != std::string_view(bytes).substr(0, 63))
        markUnsaved();
    tables::SetNameField(b->name, bytes);
    // Rewriting the line and selecting the same row again happen under the guard so they are not
    // taken as a new selection.
    m_Loading = true;
    m_List->item(row)->setText(tables::TableLine(row, b->name));
    m_List->setCurrentRow(row);
    m_Loading = false;
}

void DlgBulletEditor::OnChangeField(int field)
{
    QVMOD_BULLET_STRUCT* b = selected();
    if (!b || m_Loading)
        return;
    // Kept to compare afterwards, so retyping a value the record already holds does not mark the
    // copy unsaved.
    const QVMOD_BULLET_STRUCT before = *b;
    // Each field takes only what its record holds; the sprite's fields what keeps its far
    // edges within their 32 bits.
    const int64_t wide = NumberFieldValue(m_Fields[field]);
    const auto v = static_cast<int32_t>(wide);
    // Damage, hits and range do not change the picture, so those three skip the redraw.
    bool redraw = true;
    switch (field) {
    case F_DAMAGE: b->damage = v; redraw = false; break;
    case F_HITS: b->hits = v; redraw = false; break;
    case F_RANGE: b->range = v; redraw = false; break;
    case F_BOUND_W: b->boundingWidth = v; break;
    case F_BOUND_H: b->boundingHeight = v; break;
    case F_COLL_W: b->collisionWidth = v; break;
    case F_COLL_H: b->collisionHeight = v; break;
    case F_SPRITE_X:
        // The width stays: the right edge moves with the left one.
        b->spriteRight = SpanFarEdge(v, SpanSize(b->spriteLeft, b->spriteRight));
        b->spriteLeft = v;
        break;
    case F_SPRITE_Y:
        b->spriteBottom = SpanFarEdge(v, SpanSize(b->spriteTop, b->spriteBottom));
        b->spriteTop = v;
        break;
    case F_SPRITE_W: b->spriteRight = SpanFarEdge(b->spriteLeft, wide); break;
    case F_SPRITE_H: b->spriteBottom = SpanFarEdge(b->spriteTop, wide); break;
    }
    // Relies on the Field enum placing the four sprite fields last.
    if (field >= F_SPRITE_X)
        keepSpriteInRange(*b);
    if (!(before == *b))
        markUnsaved();
    if (redraw)
        DrawPreview();
}

void DlgBulletEditor::keepSpriteInRange(const QVMOD_BULLET_STRUCT& b)
{
    SetSpanRanges(m_Fields[F_SPRITE_X], m_Fields[F_SPRITE_W], b.spriteLeft, b.spriteRight);
    SetSpanRanges(m_Fields[F_SPRITE_Y], m_Fields[F_SPRITE_H], b.spriteTop, b.spriteBottom);
}

void DlgBulletEditor::OnFlag(int bit, bool on)
{
    QVMOD_BULLET_STRUCT* b = selected();
    if (!b || m_Loading)
        return;
    // Only the box's own bit changes; bits without a box are kept as they are.
    const int32_t flags = on ? (b->flags | bit) : (b->flags & ~bit);
    if (flags != b->flags)
        markUnsaved();
    b->flags = flags;
}

// With an empty table no row is set and ShowSelected shows the empty state.
void DlgBulletEditor::selectLast()
{
    if (!m_Bullets.empty())
        m_List->setCurrentRow(static_cast<int>(m_Bullets.size()) - 1);
    ShowSelected();
}

void DlgBulletEditor::OnAddBullet()
{
    QVMOD_BULLET_STRUCT b;
    tables::SetNameField(b.name, "Unnamed Bullet");
    m_Bullets.push_back(b);
    markUnsaved();
    RefreshList();
    selectLast();
    DrawPreview();
}

void DlgBulletEditor::OnDuplicateBullet()
{
    QVMOD_BULLET_STRUCT* b = selected();
    if (!b) {
        ui::messageBox(this, QStringLiteral("Select a bullet first."), QStringLiteral("Error"));
        return;
    }
    QVMOD_BULLET_STRUCT copy = *b;
    // The copy keeps every field of the source; only its name gains the suffix.
    tables::SetNameField(copy.name, tables::NameFieldText(b->name) + " (Duplicated)");
    m_Bullets.push_back(copy);
    markUnsaved();
    RefreshList();
    selectLast();
}

void DlgBulletEditor::OnDeleteBullet()
{
    QVMOD_BULLET_STRUCT* b = selected();
    if (!b) {
        ui::messageBox(this, QStringLiteral("Select a bullet first."), QStringLiteral("Error"));
        return;
    }
    // The index is recovered from the pointer's distance to the start of the vector; after the
    // erase b is stale and the last bullet, not the neighbour, is selected.
    m_Bullets.erase(m_Bullets.begin() + (b - m_Bullets.data()));
    markUnsaved();
    RefreshList();
    selectLast();
}

void DlgBulletEditor::OnSave()
{
    WriteBackToMod();
    done(QDialog::Accepted);
}

void DlgBulletEditor::WriteBackToMod()
{
    // Empties the mod's table through RemoveBullet by each first bullet's name, then adds the
    // working bullets in list order.
    ModConfigResource& mod = g_OpenMod.config;
    while (!mod.bullets.empty()) {
        // A first bullet that its own name does not find (never expected) still goes, so
        // the loop always ends.
        if (!mod.RemoveBullet(tables::NameFieldText(mod.bullets.front().name)))
            mod.bullets.erase(mod.bullets.begin());
    }
    for (const QVMOD_BULLET_STRUCT& b : m_Bullets) {
        const int position = mod.AddBullet(tables::NameFieldText(b.name));
        if (position < 0) {
            console::printf("WARNING: DlgBulletEditor::WriteBackToMod() - The bullet table is full; \"%s\" and "
                            "the bullets after it were not stored\r\n", tables::NameFieldText(b.name).c_str());
            break;
        }
        // The whole record overwrites the slot AddBullet returned, so every field comes from the
        // working copy.
        mod.bullets[static_cast<size_t>(position)] = b;
    }
    m_Unsaved = false;
}

void DlgBulletEditor::DrawPreview()
{
    QVMOD_BULLET_STRUCT* b = selected();
    // With no bullet selected or no picture loaded the pane is only cleared.
    if (!b || m_Picture.IsNull()) {
        m_Preview->clear();
        return;
    }
    gfx::Bitmap& dc = m_Preview->picture();
    const int winW = dc.width(), winH = dc.height();
    gfx::fillRect(dc, dc.rect(), gfx::rgb(0, 0, 0));
    // A sprite without area has no scale: the pane stays black.
    const bool drawable = tables::IsDrawableRect(b->spriteLeft, b->spriteTop, b->spriteRight, b->spriteBottom);
    const int w = drawable ? b->spriteRight - b->spriteLeft : 0, h = drawable ? b->spriteBottom - b->spriteTop : 0;
    if (w > 0 && h > 0) {
        // The longer side fills the pane; for a 32×16 sprite in a 160-pixel pane f is 5, so dw is
        // 160 and dh is 80.
        const float f = static_cast<float>(winW) / static_cast<float>(std::max(w, h));
        int dw, dh;
        if (w >= h) {
            dw = winW;
            dh = static_cast<int>(static_cast<float>(h) * f);
        } else {
            // The pane is square (kPreviewSize both ways), so winW also serves as the height here.
            dh = winW;
            dw = static_cast<int>(static_cast<float>(w) * f);
        }
        // Centres the drawn sprite: for dh 80 in a 160 pane, top is 80 - 40 = 40, and left is 0
        // when dw fills the width.
        const int left = std::max(dw, winW) / 2 - std::min(dw, winW) / 2;
        const int top = std::max(dh, winH) / 2 - std::min(dh, winH) / 2;
        gfx::blend(dc, {left, top, dw, dh}, m_Picture.bitmap(), gfx::Rect{b->spriteLeft, b->spriteTop, w, h}, 255,
                   true);

        // Pane pixels per picture pixel on each axis; 5 and 5 in the 32×16 example.
        const float sx = static_cast<float>(dw) / static_cast<float>(w);
        const float sy = static_cast<float>(dh) / static_cast<float>(h);
        // The bullet's centre lies 8 picture pixels in from the sprite's right and bottom.
        const int cx = static_cast<int>(static_cast<float>(static_cast<int>(static_cast<float>(w) * sx) + left) - 8 * sx);
        const int cy = static_cast<int>(static_cast<float>(static_cast<int>(static_cast<float>(h) * sy) + top) - 8 * sy);
        // Frames a box of the given half sizes around the centre, clamped to the pane; with half
        // width 4 and sx 5 the frame runs from x 100 to 140, and a box clamped to nothing is not
        // drawn.
        auto box = [&](int halfW, int halfH, gfx::Color colour) {
            // In 64 bits: a half size typed or read as large as 32 bits allow still clamps.
            const int64_t dx = std::llround(static_cast<double>(halfW) * sx);
            const int64_t dy = std::llround(static_cast<double>(halfH) * sy);
            const int l = static_cast<int>(std::clamp<int64_t>(cx - dx, 0, winW));
            const int r = static_cast<int>(std::clamp<int64_t>(cx + dx, 0, winW));
            const int t = static_cast<int>(std::clamp<int64_t>(cy - dy, 0, winH));
            const int btm = static_cast<int>(std::clamp<int64_t>(cy + dy, 0, winH));
            if (r > l && btm > t)
                gfx::frameRect(dc, gfx::Rect::fromEdges(l, t, r, btm), colour);
        };
        box(b->boundingWidth, b->boundingHeight, gfx::rgb(0, 255, 0));
        box(b->collisionWidth, b->collisionHeight, gfx::rgb(255, 0, 0));
    }
    m_Preview->update();
}

void DlgBulletEditor::closeEvent(QCloseEvent* event)
{
    // The event itself is always ignored: the dialog ends through reject() or OnSave's
    // done(Accepted), Cancel leaves it open, and No discards the copy.
    if (m_Unsaved) {
        const ui::Answer a = ui::messageBox(this, QStringLiteral("Do you want to save your changes?"),
                                            QStringLiteral("Bullet Editor"), ui::Buttons::YesNoCancel,
                                            ui::Icon::Question);
        if (a == ui::Answer::Cancel) {
            event->ignore();
            return;
        }
        if (a == ui::Answer::Yes) {
            event->ignore();
            OnSave();
            return;
        }
    }
    event->ignore();
    reject();
}

void DlgBulletEditor::keyPressEvent(QKeyEvent* event)
{
    // Enter does nothing here; Escape stays the deliberate discard.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tolva::tables
