/*
 * Runs the Weapon Editor dialog, which edits a private copy of the open mod's weapon list and
 * writes it back only on save. The list, the per-weapon fields and the three level buttons all
 * work on the record that selected() finds from the list's shown line. m_Loading is raised
 * whenever code fills controls itself, so the change handlers do not write those values back into
 * the record. Every real edit sets m_Unsaved, which closeEvent checks before the dialog ends.
 * DrawIcon and DrawPreview render from the loaded pictures, and the preview can also show a test
 * character loaded from a character file.
 */
#include "tables/DlgWeaponEditor.h"

#include "model/CustomPlayer.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "tables/GameplayEditorParts.h"
#include "widgets/FileTextField.h"
#include "widgets/ShownLine.h"
#include "widgets/WidgetHelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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
#include <cstring>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::tables {

namespace {
// Side length in pixels of the preview pane; kIconSize below is the icon pane's side.
constexpr int kPreviewSize = 160;
constexpr int kIconSize = 32;
// Widget ids indexed by the Field enum, so each entry must stay in the enum's order (F_EXP first,
// F_ARMS_H last).
constexpr int kFieldIds[] = {1286, 1317, 1315, 1318, 1316, 1311, 1312, 1291, 1295, 1298, 1299};
// Ids of the three level buttons, in level order.
constexpr int kLevelIds[3] = {1122, 1123, 1127};
// Used both as the folder label's text and as its accessible name while no character is loaded.
const QString kNoPlayer = QStringLiteral("LOAD A PLAYER -->");

// Where a rectangle of size (w, h) lands when fitted into a box of boxW, with its left and
// top placed by halves of the larger and smaller extents (both in whole pixels).
gfx::Rect fitInto(int w, int h, int boxLeft, int boxTop, int boxW, int boxH)
{
    // Scale that maps the longer side onto boxW. With w=40, h=20 and a 160 box, f=4, so dw=160 and
    // dh=80; the top is then 0 + (80 - 40) = 40, giving {0, 40, 160, 80}.
    const float f = static_cast<float>(boxW) / static_cast<float>(std::max(w, h));
    int dw, dh;
    if (w >= h) {
        dw = boxW;
        dh = static_cast<int>(static_cast<float>(h) * f);
    } else {
        dh = boxW;
        dw = static_cast<int>(static_cast<float>(w) * f);
    }
    return {boxLeft + (std::max(dw, boxW) / 2 - std::min(dw, boxW) / 2),
            boxTop + (std::max(dh, boxH) / 2 - std::min(dh, boxH) / 2), dw, dh};
}

// Every number of a weapon is stored as a signed 32-bit field.
QLineEdit* numberEdit(int id, const QString& label, QWidget* parent)
{
    // Every numeric field accepts the full int32_t range, matching how the record stores it.
    return MakeNumberEdit(id, label, parent, RangeOf<int32_t>());
}

// True for the four walking frames, which DrawPreview raises by two logical dots.
bool isLiftedFrame(const char* id)
{
    for (const char* lifted : {"FRAME_WALK_1", "FRAME_WALK_2", "FRAME_LOOK_UP_WALK_1", "FRAME_LOOK_UP_WALK_2"})
        if (std::strcmp(id, lifted) == 0)
            return true;
    return false;
}
}   // namespace

// Builds all the controls first and connects the handlers afterwards, so filling the layout
// triggers no handler; OnInitDialog then loads the data last.
DlgWeaponEditor::DlgWeaponEditor(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Weapon Editor"));
    // Taller than a small screen: the body scrolls there.
    auto* top = new QHBoxLayout(MakeScrolledBody(this));

    auto* listGroup = new QGroupBox(QStringLiteral("Weapons"), this);
    auto* listLayout = new QVBoxLayout(listGroup);
    m_List = Named(new QListWidget(listGroup), 1279, QStringLiteral("Weapons"));
    m_List->setMinimumWidth(220);
    listLayout->addWidget(m_List);
    auto* add = MakeButton(1285, "Add Weapon", listGroup);
    auto* duplicate = MakeButton(1280, "Duplicate Weapon", listGroup);
    auto* remove = MakeButton(1282, "Delete Weapon", listGroup);
    listLayout->addWidget(add);
    listLayout->addWidget(duplicate);
    listLayout->addWidget(remove);
    top->addWidget(listGroup);

    auto* right = new QVBoxLayout;
    // Weapon information: name, template, icon, levels.
    auto* info = new QGroupBox(QStringLiteral("Weapon Info"), this);
    auto* infoLayout = new QGridLayout(info);
    infoLayout->addWidget(new QLabel(QStringLiteral("Weapon Name:"), info), 0, 0);
    m_Name = Named(new QLineEdit(info), 1163, QStringLiteral("Weapon Name:"));
    auto* nameColumn = new QVBoxLayout;
    nameColumn->addWidget(m_Name);
    // 63 is the number of bytes SetNameField keeps in a 64-byte name field.
    nameColumn->addWidget(KeepOnlyFileText(m_Name, 63));
    infoLayout->addLayout(nameColumn, 0, 1, 1, 4);
    infoLayout->addWidget(new QLabel(QStringLiteral("Weapon Template:"), info), 1, 0);
    // Never filled: a weapon's template is not edited here.
    m_Template = Named(new QComboBox(info), 1403, QStringLiteral("Weapon Template:"));
    infoLayout->addWidget(m_Template, 1, 1, 1, 4);
    m_Icon = new PreviewPane(1284, kIconSize, kIconSize, info);
    m_Icon->setRedraw([this] { DrawIcon(); });
    m_Icon->setAccessibleName(QStringLiteral("Weapon Info"));
    infoLayout->addWidget(m_Icon, 0, 5, 2, 1);
    infoLayout->addWidget(new QLabel(QStringLiteral("Level:"), info), 2, 0);
    // The three level buttons are 0-based in code (m_Level 0 to 2) but are labelled 1 to 3.
    const char* levelTexts[3] = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i) {
        m_LevelButtons[i] = MakeButton(kLevelIds[i], levelTexts[i], info);
        infoLayout->addWidget(m_LevelButtons[i], 2, 1 + i);
        // i is captured by value, so each button selects its own level.
        connect(m_LevelButtons[i], &QPushButton::clicked, this, [this, i] { OnLevel(i); });
    }
    infoLayout->addWidget(new QLabel(QStringLiteral("Level-Up EXP:"), info), 3, 0);
    m_Fields[F_EXP] = numberEdit(kFieldIds[F_EXP], QStringLiteral("Level-Up EXP:"), info);
    infoLayout->addWidget(m_Fields[F_EXP], 3, 1, 1, 2);
    infoLayout->addWidget(new QLabel(QStringLiteral("Bullet:"), info), 4, 0);
    m_Bullet = Named(new QComboBox(info), 1344, QStringLiteral("Bullet:"));
    infoLayout->addWidget(m_Bullet, 4, 1, 1, 4);
    infoLayout->addWidget(new QLabel(QStringLiteral("View:"), info), 5, 0);
    auto* cross = new QGridLayout;
    const int viewPlace[4][2] = {{1, 0}, {0, 1}, {1, 2}, {2, 1}};   // left, top, right, bottom as a cross
    for (int i = 0; i < 4; ++i) {
        // All four view fields share one label. The cross layout places them around an empty
        // centre.
        m_Fields[F_VIEW_L + i] = numberEdit(kFieldIds[F_VIEW_L + i], QStringLiteral("View:"), info);
        cross->addWidget(m_Fields[F_VIEW_L + i], viewPlace[i][0], viewPlace[i][1]);
    }
    infoLayout->addLayout(cross, 5, 1, 3, 4);
    right->addWidget(info);

    // Graphical information: hold offset, Arms.png rectangle, preview, test character.
    auto* graphics = new QGroupBox(QStringLiteral("Graphical Info"), this);
    auto* gLayout = new QGridLayout(graphics);
    gLayout->addWidget(new QLabel(QStringLiteral("Hold Offset:"), graphics), 0, 0);
    m_Fields[F_HOLD_X] = numberEdit(kFieldIds[F_HOLD_X], QStringLiteral("Hold Offset:"), graphics);
    m_Fields[F_HOLD_Y] = numberEdit(kFieldIds[F_HOLD_Y], QStringLiteral("Hold Offset:"), graphics);
    gLayout->addWidget(m_Fields[F_HOLD_X], 0, 1);
    gLayout->addWidget(m_Fields[F_HOLD_Y], 0, 2);
    auto* display = new QGroupBox(QStringLiteral("Display"), graphics);
    auto* dLayout = new QGridLayout(display);
    dLayout->addWidget(new QLabel(QStringLiteral("Position:"), display), 0, 0);
    m_Fields[F_ARMS_X] = numberEdit(kFieldIds[F_ARMS_X], QStringLiteral("Position:"), display);
    m_Fields[F_ARMS_Y] = numberEdit(kFieldIds[F_ARMS_Y], QStringLiteral("Position:"), display);
    dLayout->addWidget(m_Fields[F_ARMS_X], 0, 1);
    dLayout->addWidget(m_Fields[F_ARMS_Y], 0, 2);
    dLayout->addWidget(new QLabel(QStringLiteral("Size:"), display), 1, 0);
    m_Fields[F_ARMS_W] = numberEdit(kFieldIds[F_ARMS_W], QStringLiteral("Size:"), display);
    m_Fields[F_ARMS_H] = numberEdit(kFieldIds[F_ARMS_H], QStringLiteral("Size:"), display);
    dLayout->addWidget(m_Fields[F_ARMS_W], 1, 1);
    dLayout->addWidget(m_Fields[F_ARMS_H], 1, 2);
    m_Preview = new PreviewPane(1300, kPreviewSize, kPreviewSize, display);
    m_Preview->setRedraw([this] { DrawPreview(); });
    m_Preview->setAccessibleName(QStringLiteral("Display"));
    dLayout->addWidget(m_Preview, 2, 0, 1, 3);
    gLayout->addWidget(display, 1, 0, 1, 3);

    auto* testing = new QGroupBox(QStringLiteral("Testing"), graphics);
    auto* tLayout = new QGridLayout(testing);
    m_PlayerFolder = Named(new QLabel(kNoPlayer, testing), 1294, kNoPlayer);
    m_LoadButton = MakeButton(1293, "...", testing);
    m_UnloadButton = MakeButton(1305, "Unload Player", testing);
    m_FrameList = Named(new QComboBox(testing), 1203, QStringLiteral("Frame"));
    m_FaceBox = Named(new QCheckBox(testing), 1296, QStringLiteral("Face right"));
    tLayout->addWidget(m_PlayerFolder, 0, 0);
    tLayout->addWidget(m_LoadButton, 0, 1);
    tLayout->addWidget(m_UnloadButton, 1, 0, 1, 2);
    tLayout->addWidget(m_FrameList, 2, 0);
    tLayout->addWidget(m_FaceBox, 2, 1);
    gLayout->addWidget(testing, 2, 0, 1, 3);
    right->addWidget(graphics);

    auto* save = MakeButton(1283, "--> SAVE <--", this);
    right->addWidget(save);
    top->addLayout(right);
    // At start only the load button is usable; frame choice, facing and unload wait for a
    // character.
    setPlayerControls(false);

    // Each field's index is captured, so OnChangeField knows which record member to update.
    for (int f = 0; f < F_COUNT; ++f)
        connect(m_Fields[f], &QLineEdit::textChanged, this, [this, f] { OnChangeField(f); });
    connect(m_Name, &QLineEdit::textChanged, this, [this] { OnChangeName(); });
    // Any change of the shown line shows that weapon, unless m_Loading is raised.
    shownline::follow(m_List, this, [this](int) { ShowSelected(); });
    connect(m_Bullet, &QComboBox::currentIndexChanged, this, [this](int i) { OnSelChangeBullet(i); });
    connect(m_FrameList, &QComboBox::currentIndexChanged, this, [this] { DrawPreview(); });
    // The face box updates m_FaceRight as well as redrawing, because DrawPreview reads both the
    // box and the flag.
    connect(m_FaceBox, &QCheckBox::toggled, this, [this](bool on) {
        m_FaceRight = on;
        DrawPreview();
    });
    connect(add, &QPushButton::clicked, this, [this] { OnAddWeapon(); });
    connect(duplicate, &QPushButton::clicked, this, [this] { OnDuplicateWeapon(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteWeapon(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_LoadButton, &QPushButton::clicked, this, [this] { OnLoadPlayer(); });
    connect(m_UnloadButton, &QPushButton::clicked, this, [this] { OnUnloadPlayer(); });
    NameNestedGroupBoxes(this);

    // Runs after every connection is made, so selecting row 0 inside it already reaches
    // ShowSelected.
    OnInitDialog();
    FitScrolledBody(this);
}

DlgWeaponEditor::~DlgWeaponEditor() = default;

const gfx::Bitmap& DlgWeaponEditor::previewPicture() const { return m_Preview->picture(); }
const gfx::Bitmap& DlgWeaponEditor::iconPicture() const { return m_Icon->picture(); }

void DlgWeaponEditor::OnInitDialog()
{
    // A copy: edits stay out of the mod until WriteBackToMod.
    m_Weapons = g_OpenMod.config.weapons;
    // Raised while the bullet list is refilled, so currentIndexChanged does not write an index
    // into any level.
    m_Loading = true;
    m_Bullet->clear();
    for (const QVMOD_BULLET_STRUCT& b : g_OpenMod.config.bullets)
        m_Bullet->addItem(text::fromBytes(NameFieldText(b.name)));
    m_Loading = false;
    RefreshList();
    const std::string& folder = g_OpenMod.config.path;
    // The mod's own pictures take their share of the mod's picture budget while the editor
    // is open; only a mod without one falls back to the game's (outside the budget). A
    // picture refused by the budget leaves its pane without it.
    auto load = [&](TolvaBitMap& picture, const char* name) {
        const ModPicture own = LoadModPicture(picture, folder + "/" + name, this);
        return own == ModPicture::Loaded ||
               (own == ModPicture::Missing && picture.Load(folder + "/../data/" + name));
    };
    if (!load(m_IconPicture, "ArmsImage.png"))
        console::write("failed to load the arms image!!!\r\n");
    if (!load(m_WeaponPicture, "Arms.png"))
        console::write("failed to load arms!!!\r\n");
    // Called explicitly after this, because an empty list selects nothing and still needs its
    // controls emptied.
    if (!m_Weapons.empty())
        m_List->setCurrentRow(0);
    ShowSelected();
}

QVMOD_WEAPON_STRUCT* DlgWeaponEditor::selected()
{
    // Bounds-checked against m_Weapons, so a row the list has but the vector does not gives null.
    const int row = shownline::of(*m_List);
    if (row < 0 || row >= static_cast<int>(m_Weapons.size()))
        return nullptr;
    return &m_Weapons[static_cast<size_t>(row)];
}

void DlgWeaponEditor::RefreshList()
{
    // Saves and restores the caller's flag, so callers that already raised m_Loading keep it
    // raised.
    const bool loading = m_Loading;
    m_Loading = true;
    m_List->clear();
    for (size_t i = 0; i < m_Weapons.size(); ++i)
        m_List->addItem(tables::TableLine(static_cast<int>(i), m_Weapons[i].name));
    // Ends with nothing selected; callers such as selectLast choose the row afterwards.
    m_List->setCurrentRow(-1);
    m_List->clearSelection();
    m_Loading = loading;
}

void DlgWeaponEditor::ShowSelected()
{
    if (m_Loading)
        return;
    QVMOD_WEAPON_STRUCT* w = selected();
    // Empty selection: the controls are cleared and disabled, and both panes are redrawn to their
    // cleared state.
    if (!w) {
        // A deleted or deselected weapon leaves the icon and the preview.
        showNoRecord();
        DrawIcon();
        DrawPreview();
        return;
    }
    m_Loading = true;
    setRecordControlsEnabled(true);
    // A newly shown weapon always starts at level 1, so only that button is disabled.
    m_LevelButtons[0]->setEnabled(false);
    m_LevelButtons[1]->setEnabled(true);
    m_LevelButtons[2]->setEnabled(true);
    m_Level = 0;
    ShowLevel();
    // ShowLevel lowers m_Loading when it finishes, so it is raised again before the remaining
    // fields are filled.
    m_Loading = true;
    auto show = [this](int field, int64_t value) { m_Fields[field]->setText(QString::number(value)); };
    m_Name->setText(text::fromBytes(NameFieldText(w->name)));
    show(F_ARMS_X, w->armsLeft);
    show(F_ARMS_Y, w->armsTop);
    show(F_ARMS_W, SpanSize(w->armsLeft, w->armsRight));
    show(F_ARMS_H, SpanSize(w->armsTop, w->armsBottom));
    // Sets the arms fields' ranges from the record's current edges, after the texts are in place.
    keepArmsInRange(*w);
    show(F_HOLD_X, w->holdOffsetX);
    show(F_HOLD_Y, w->holdOffsetY);
    DrawIcon();
    DrawPreview();
    m_Loading = false;
}

// Enables all three level buttons together; ShowSelected and OnLevel then disable the current one.
void DlgWeaponEditor::setRecordControlsEnabled(bool on)
{
    m_Name->setEnabled(on);
    m_Bullet->setEnabled(on);
    for (QLineEdit* field : m_Fields)
        field->setEnabled(on);
    for (QPushButton* level : m_LevelButtons)
        level->setEnabled(on);
}

void DlgWeaponEditor::showNoRecord()
{
    // Fields left showing a weapon that no line is selected for would take edits that reach
    // nothing: with no line selected no weapon is shown.
    m_Loading = true;
    m_Name->clear();
    for (QLineEdit* field : m_Fields)
        field->clear();
    m_Bullet->setCurrentIndex(-1);
    setRecordControlsEnabled(false);
    m_Loading = false;
}

void DlgWeaponEditor::ShowLevel()
{
    QVMOD_WEAPON_STRUCT* w = selected();
    if (!w)
        return;
    m_Loading = true;
    // m_Level is 0 to 2 and indexes the record's levels.
    const QVMOD_WEAPON_LEVEL_STRUCT& level = w->levels[m_Level];
    auto show = [this](int field, int value) { m_Fields[field]->setText(QString::asprintf("%d", value)); };
    show(F_EXP, level.levelUpExp);
    show(F_VIEW_L, level.viewLeft);
    show(F_VIEW_T, level.viewTop);
    show(F_VIEW_R, level.viewRight);
    show(F_VIEW_B, level.viewBottom);
    // A bullet outside the list shows no selection and stays as it is.
    m_Bullet->setCurrentIndex(level.bullet >= 0 && level.bullet < m_Bullet->count() ? level.bullet : -1);
    m_Loading = false;
}

void DlgWeaponEditor::OnLevel(int level)
{
    if (m_Loading)
        return;
    // Only the button of the level now shown is disabled.
    for (int i = 0; i < 3; ++i)
        m_LevelButtons[i]->setEnabled(i != level);
    m_Level = level;
    ShowLevel();
}

void DlgWeaponEditor::OnChangeName()
{
    QVMOD_WEAPON_STRUCT* w = selected();
    if (!w || m_Loading)
        return;
    const int row = shownline::of(*m_List);
    const std::string bytes = text::toBytes(m_Name->text());
    // Only the first 63 bytes survive SetNameField, so only they decide whether the name really
    // changed. Typing past that limit does not mark the weapon unsaved.
    if (NameFieldText(w->name) != std::string_view(bytes).substr(0, 63))
        m_Unsaved = true;
    tables::SetNameField(w->name, bytes);
    // The list line is rewritten and its row reselected with m_Loading raised, so ShowSelected
    // does not run and overwrite the field being typed in.
    m_Loading = true;
    m_List->item(row)->setText(tables::TableLine(row, w->name));
    m_List->setCurrentRow(row);
    m_Loading = false;
}

void DlgWeaponEditor::OnChangeField(int field)
{
    QVMOD_WEAPON_STRUCT* w = selected();
    if (!w || m_Loading)
        return;
    // A copy of the whole record, compared afterwards so that m_Unsaved is set only when a value
    // actually changed.
    const QVMOD_WEAPON_STRUCT before = *w;
    // Each field takes only what its record holds; the arms rectangle's fields what keeps
    // its far edges within their 32 bits.
    const int64_t wide = NumberFieldValue(m_Fields[field]);
    // The level and offset fields store v. The size fields use the unnarrowed wide value, because
    // their far edge is computed from a 64-bit size.
    const auto v = static_cast<int32_t>(wide);
    QVMOD_WEAPON_LEVEL_STRUCT& level = w->levels[m_Level];
    bool redraw = false;
    switch (field) {
    case F_EXP: level.levelUpExp = v; break;
    case F_VIEW_L: level.viewLeft = v; break;
    case F_VIEW_T: level.viewTop = v; break;
    case F_VIEW_R: level.viewRight = v; break;
    case F_VIEW_B: level.viewBottom = v; break;
    // clang-format off
    case F_HOLD_X: w->holdOffsetX = v; redraw = true; break;
    case F_HOLD_Y: w->holdOffsetY = v; redraw = true; break;
    // clang-format on
    case F_ARMS_X:
        // Moving the left edge keeps the width: the right edge becomes the new left plus the old
        // span. It is computed before armsLeft is overwritten, which is why the order matters.
        w->armsRight = SpanFarEdge(v, SpanSize(w->armsLeft, w->armsRight));
        w->armsLeft = v;
        redraw = true;
        break;
    case F_ARMS_Y:
        w->armsBottom = SpanFarEdge(v, SpanSize(w->armsTop, w->armsBottom));
        w->armsTop = v;
        redraw = true;
        break;
    // clang-format off
    case F_ARMS_W: w->armsRight = SpanFarEdge(w->armsLeft, wide); redraw = true; break;
    case F_ARMS_H: w->armsBottom = SpanFarEdge(w->armsTop, wide); redraw = true; break;
        // clang-format on
    }
    // Relies on the four arms fields being last in the Field enum.
    if (field >= F_ARMS_X)
        keepArmsInRange(*w);
    if (!(before == *w))
        m_Unsaved = true;
    if (redraw)
        DrawPreview();
}

void DlgWeaponEditor::keepArmsInRange(const QVMOD_WEAPON_STRUCT& w)
{
    SetSpanRanges(m_Fields[F_ARMS_X], m_Fields[F_ARMS_W], w.armsLeft, w.armsRight);
    SetSpanRanges(m_Fields[F_ARMS_Y], m_Fields[F_ARMS_H], w.armsTop, w.armsBottom);
}

void DlgWeaponEditor::OnSelChangeBullet(int index)
{
    QVMOD_WEAPON_STRUCT* w = selected();
    // A negative index comes from an empty or cleared box and is never stored as a bullet.
    if (!w || m_Loading || index < 0)
        return;
    if (w->levels[m_Level].bullet != index)
        m_Unsaved = true;
    w->levels[m_Level].bullet = index;
}

// Runs after RefreshList has cleared the selection. ShowSelected is called directly so that an
// empty list still ends in the no-record state.
void DlgWeaponEditor::selectLast()
{
    if (!m_Weapons.empty())
        m_List->setCurrentRow(static_cast<int>(m_Weapons.size()) - 1);
    ShowSelected();
}

void DlgWeaponEditor::OnAddWeapon()
{
    QVMOD_WEAPON_STRUCT w;
    // A new weapon always gets this name; the rest of the record is whatever QVMOD_WEAPON_STRUCT's
    // declaration gives it.
    tables::SetNameField(w.name, "Unnamed Weapon");
    m_Weapons.push_back(w);
    m_Unsaved = true;
    RefreshList();
    selectLast();
    DrawIcon();
}

void DlgWeaponEditor::OnDuplicateWeapon()
{
    QVMOD_WEAPON_STRUCT* w = selected();
    if (!w) {
        ui::messageBox(this, QStringLiteral("Select a weapon first."), QStringLiteral("Error"));
        return;
    }
    QVMOD_WEAPON_STRUCT copy = *w;
    // The new name is cut to 63 bytes by SetNameField, so a long name may lose the suffix.
    tables::SetNameField(copy.name, NameFieldText(w->name) + " (Duplicated)");
    m_Weapons.push_back(copy);
    m_Unsaved = true;
    RefreshList();
    selectLast();
}

void DlgWeaponEditor::OnDeleteWeapon()
{
    QVMOD_WEAPON_STRUCT* w = selected();
    if (!w) {
        ui::messageBox(this, QStringLiteral("Select a weapon first."), QStringLiteral("Error"));
        return;
    }
    // The record's index comes from its distance to the start of the vector. Afterwards the
    // selection moves to the last weapon, not to a neighbour of the deleted one.
    m_Weapons.erase(m_Weapons.begin() + (w - m_Weapons.data()));
    m_Unsaved = true;
    RefreshList();
    selectLast();
}

void DlgWeaponEditor::OnSave()
{
    WriteBackToMod();
    done(QDialog::Accepted);
}

void DlgWeaponEditor::WriteBackToMod()
{
    ModConfigResource& mod = g_OpenMod.config;
    // Empties the mod's table through RemoveWeapon by name. When that reports false, the front
    // entry is erased directly, so the loop still makes progress.
    while (!mod.weapons.empty()) {
        if (!mod.RemoveWeapon(NameFieldText(mod.weapons.front().name)))
            mod.weapons.erase(mod.weapons.begin());
    }
    for (const QVMOD_WEAPON_STRUCT& w : m_Weapons) {
        // AddWeapon registers the name and returns a position; the whole record is then copied
        // into that slot.
        const int position = mod.AddWeapon(NameFieldText(w.name));
        mod.weapons[static_cast<size_t>(position)] = w;
    }
    m_Unsaved = false;
}

void DlgWeaponEditor::setPlayerControls(bool loaded)
{
    m_LoadButton->setEnabled(!loaded);
    m_UnloadButton->setEnabled(loaded);
    m_FrameList->setEnabled(loaded);
    m_FaceBox->setEnabled(loaded);
}

void DlgWeaponEditor::OnLoadPlayer()
{
    const std::optional<std::string> path = ui::host().openFile(
        this, QStringLiteral("Open"), "Player.qvchar", QStringLiteral("Nemra Character File (*.qvchar)"));
    if (!path)
        return;
    // One CustomPlayer is created and reused for later loads; it is dropped again when a load
    // fails.
    if (!m_Player)
        m_Player = std::make_unique<CustomPlayer>(true);
    if (!m_Player->LoadPlayer(*path, false)) {
        // Say why: the file may be out of reach, over the size a character file may have, or
        // read whole and not a character file at all.
        constexpr uint64_t kLimit = fs::sizeLimit(fs::FileKind::Character).maxBytes;
        // If the file itself can be read, the fault lies in its contents. Otherwise
        // readProblemText says what kept it from being read.
        const std::string why = fs::readProblem(*path, kLimit) == fs::FileProblem::None
                                    ? std::string("is not a character file the editor can read (damaged or cut short)")
                                    : fs::readProblemText(*path, kLimit);
        ui::messageBox(this,
                       QStringLiteral("Failed to load player \"%1\"!\n\n\"%1\" %2.")
                           .arg(text::fromPath(*path), text::fromPath(why)),
                       QStringLiteral("ERROR"), ui::Buttons::Ok, ui::Icon::Error);
        m_Player.reset();
        return;
    }
    // Cleared before loading, so a picture that fails to load leaves its slot null instead of
    // keeping the previous character's picture.
    m_CharacterPicture = TolvaBitMap();
    m_MaskPicture = TolvaBitMap();
    // The character's pictures take their share of the mod's picture budget too, until the
    // character is unloaded or replaced.
    LoadModPicture(m_CharacterPicture, m_Player->folder + "/Normal.png", this);
    LoadModPicture(m_MaskPicture, m_Player->folder + "/Mask.png", this);
    // Signals are blocked so refilling the list does not redraw once per entry; one DrawPreview
    // follows at the end.
    m_FrameList->blockSignals(true);
    m_FrameList->clear();
    m_Frames.clear();
    for (int i = 0; i < model::kBuiltInFrameCount; ++i)
        if (gAnimFrameInfo[i].flags & model::kFrameHoldsWeapon) {
            m_FrameList->addItem(QString::fromLatin1(gAnimFrameInfo[i].identifier));
            // m_Frames maps each combo entry to its built-in frame number, because only frames
            // that hold a weapon are listed.
            m_Frames.push_back(i);
        }
    setPlayerControls(true);
    m_PlayerFolder->setText(text::fromBytes(m_Player->folder));
    m_PlayerFolder->setAccessibleName(m_PlayerFolder->text());
    // Picks the second entry when there are at least two, otherwise the only one, or -1 when the
    // list is empty.
    m_FrameList->setCurrentIndex(m_FrameList->count() > 1 ? 1 : m_FrameList->count() - 1);
    m_FrameList->blockSignals(false);
    DrawPreview();
}

void DlgWeaponEditor::OnUnloadPlayer()
{
    if (!m_Player)
        return;
    m_CharacterPicture = TolvaBitMap();
    m_MaskPicture = TolvaBitMap();
    m_Player.reset();
    m_FrameList->blockSignals(true);
    m_FrameList->clear();
    m_Frames.clear();
    m_FrameList->blockSignals(false);
    setPlayerControls(false);
    m_PlayerFolder->setText(kNoPlayer);
    m_PlayerFolder->setAccessibleName(kNoPlayer);
    // Unchecked with signals blocked, so the toggled handler does not redraw mid-teardown;
    // m_FaceRight is reset by hand instead.
    m_FaceBox->blockSignals(true);
    m_FaceBox->setChecked(false);
    m_FaceBox->blockSignals(false);
    m_FaceRight = false;
    DrawPreview();
}

void DlgWeaponEditor::DrawIcon()
{
    if (!selected() || m_IconPicture.IsNull()) {
        m_Icon->clear();
        return;
    }
    // The icon is the cell of the weapon's list position, not of anything in its record.
    const int position = shownline::of(*m_List);
    gfx::Bitmap& dc = m_Icon->picture();
    // Icons are 16-pixel cells in one row. Position 3 takes x 48 to 64, so the sheet must be at
    // least 64 wide and 16 tall. 64-bit arithmetic keeps a large position from overflowing.
    const int64_t cellX = int64_t(16) * position;
    if (cellX + 16 <= m_IconPicture.GetWidth() && m_IconPicture.GetHeight() >= 16)
        gfx::stretch(dc, dc.rect(), m_IconPicture.bitmap(), {static_cast<int>(cellX), 0, 16, 16});
    else
        gfx::fillRect(dc, dc.rect(), gfx::rgb(0, 0, 0));   // the sheet has no cell for it
    m_Icon->update();
}

void DlgWeaponEditor::DrawPreview()
{
    QVMOD_WEAPON_STRUCT* w = selected();
    if (!w || m_WeaponPicture.IsNull()) {
        m_Preview->clear();
        return;
    }
    // Frame 0 is used without a character, and frameRect is only filled when one is loaded.
    int frame = 0;
    if (m_Player) {
        const int entry = m_FrameList->currentIndex();
        if (entry >= 0 && entry < static_cast<int>(m_Frames.size()))
            frame = m_Frames[static_cast<size_t>(entry)];
    }
    PlayerRect frameRect;
    if (m_Player)
        m_Player->GetFrameRect(frame, &frameRect);

    gfx::Bitmap& dc = m_Preview->picture();
    const int winW = dc.width(), winH = dc.height();
    // The pane is blacked and updated before any early return, so the old drawing is always
    // replaced.
    gfx::fillRect(dc, dc.rect(), gfx::rgb(0, 0, 0));
    m_Preview->update();

    const char* identifier = gAnimFrameInfo[frame].identifier;
    // Mirroring applies only with a character loaded: either the face box is ticked or the frame's
    // identifier contains RIGHT.
    const bool mirrored = m_Player && (m_FaceBox->isChecked() || std::strstr(identifier, "RIGHT") != nullptr);
    const bool lifted = m_Player && isLiftedFrame(identifier);

    if (!tables::IsDrawableRect(w->armsLeft, w->armsTop, w->armsRight, w->armsBottom))
        return;
    // The right-facing sprite lies directly below the left-facing one.
    gfx::Rect source = gfx::Rect::fromEdges(w->armsLeft, w->armsTop, w->armsRight, w->armsBottom);
    if (mirrored)
        source.y += source.h;
    // A rectangle without area has no scale: nothing more is drawn.
    if (source.w <= 0 || source.h <= 0)
        return;
    const gfx::Rect box = fitInto(source.w, source.h, 0, 0, winW, winH);
    gfx::Rect held = box;
    // The lift and the hold offset are in the pane's logical dots, whatever the scale.
    const double dots = m_Preview->dots();
    auto logical = [dots](int64_t n) { return std::llround(double(n) * dots); };
    if (lifted)
        held.y -= int(logical(2));
    // The horizontal hold offset is applied away from the facing direction; ticking face right
    // flips its sign.
    const int64_t shiftX = logical(m_FaceRight ? int64_t(w->holdOffsetX) : -int64_t(w->holdOffsetX));
    // Shifts are clamped to one pane size each way, so extreme offsets cannot overflow the int
    // coordinates.
    held.x = static_cast<int>(std::clamp<int64_t>(held.x + shiftX, -winW, winW));
    held.y = static_cast<int>(std::clamp<int64_t>(held.y - logical(w->holdOffsetY), -winH, winH));
    gfx::blend(dc, held, m_WeaponPicture.bitmap(), source, 255, true);

    if (!m_Player || m_CharacterPicture.IsNull() || m_MaskPicture.IsNull())
        return;
    if (!tables::IsDrawableRect(frameRect.left, frameRect.top, frameRect.right, frameRect.bottom))
        return;
    gfx::Rect character = gfx::Rect::fromEdges(frameRect.left, frameRect.top, frameRect.right, frameRect.bottom);
    if (character.w <= 0 || character.h <= 0 || box.w <= 0 || box.h <= 0)
        return;
    if (mirrored)
        character.y += character.h;
    // The character is fitted into a square the size of the weapon box's shorter side, then
    // recentred in the box.
    const int e = std::min(box.w, box.h);
    const gfx::Rect body = fitInto(character.w, character.h, box.x, box.y, e, e);
    // Centred in the weapon box by the same halves rule.
    const gfx::Rect dest{box.x + (std::max(body.w, box.w) / 2 - std::min(body.w, box.w) / 2),
                         box.y + (std::max(body.h, box.h) / 2 - std::min(body.h, box.h) / 2), body.w, body.h};
    gfx::blend(dc, dest, m_CharacterPicture.bitmap(), character, 255, true);

    // The mask is laid over the character with its opaque pixels tinted; the tint goes on
    // a copy, so the loaded mask keeps its colours however often the preview is drawn. The
    // region is kept inside the picture, whatever the frame rectangle says.
    const gfx::Bitmap& mask = m_MaskPicture.bitmap();
    const int maskW = mask.width(), maskH = mask.height();
    const int x0 = std::max(character.x, 0), y0 = std::max(character.y, 0);
    // Clips the tint region to the mask. With character.x=10, w=30 and maskW=32, x1 = min(10 +
    // min(30, 22), 32) = 32.
    const int x1 = std::min(character.x + std::min(character.w, maskW - character.x), maskW);
    const int y1 = std::min(character.y + std::min(character.h, maskH - character.y), maskH);
    // A 32-bit copy with alpha whatever the file's depth: the tint must not snap to an
    // indexed picture's colour table.
    gfx::Bitmap tinted(maskW, maskH, 32);
    tinted.setHasAlpha(true);
    tinted.detach();
    for (int y = 0; y < maskH; ++y) {
        uint32_t* row = tinted.row32(y);
        for (int x = 0; x < maskW; ++x) {
            const gfx::Color c = mask.pixel(x, y);
            const uint32_t a = static_cast<uint32_t>(mask.alpha(x, y));
            uint32_t red = static_cast<uint32_t>(gfx::redOf(c)), green = static_cast<uint32_t>(gfx::greenOf(c));
            const uint32_t blue = static_cast<uint32_t>(gfx::blueOf(c));
            // Only fully opaque pixels inside the region are tinted: red is scaled to 127/255 of
            // itself and green is zeroed.
            if (a == 255 && x >= x0 && x < x1 && y >= y0 && y < y1) {
                red = static_cast<uint32_t>(std::clamp(static_cast<float>(red) * 127.0f / 255.0f, 0.0f, 255.0f));
                green = 0;
            }
            // Written premultiplied: each colour channel is scaled by alpha before packing as
            // ARGB.
            row[x] = a << 24 | (red * a / 255) << 16 | (green * a / 255) << 8 | (blue * a / 255);
        }
    }
    gfx::blend(dc, dest, tinted, character, 255, true);
}

void DlgWeaponEditor::closeEvent(QCloseEvent* event)
{
    // The close is always ignored here. The dialog ends only through done, via OnSave, or through
    // reject.
    event->ignore();
    if (m_Unsaved) {
        const ui::Answer a = ui::messageBox(this, QStringLiteral("Do you want to save your changes?"),
                                            QStringLiteral("Weapon Editor"), ui::Buttons::YesNoCancel,
                                            ui::Icon::Question);
        if (a == ui::Answer::Cancel)
            return;
        if (a == ui::Answer::Yes) {
            OnSave();
            return;
        }
    }
    reject();
}

void DlgWeaponEditor::keyPressEvent(QKeyEvent* event)
{
    // Enter is swallowed, because QDialog would otherwise end the dialog on it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}   // namespace tolva::tables
