/*
 * Edits the open mod's settings: header, player start, intro, HUD switches, collectable picture,
 * special events, music and save slots. OnModSettings copies the config's fields into the dialog's
 * public members and runs the dialog. On its first show the dialog fills its controls from those
 * members and from g_OpenMod.config. On OK the event numbers, save slot count and music choices go
 * straight into the config; everything else goes back into the members, and the dialog closes as
 * Accepted only when some member or music choice changed. OnModSettings then writes the members
 * back with narrowing casts. Through wroteIntoMod it also marks the window modified after a
 * straight write, even when the result is Rejected.
 */
#include "app/GameSettingsDlg.h"

#include "app/TolvaEditorDlg.h"
#include "tables/GameplayEditorParts.h"
#include "widgets/FileTextField.h"
#include "widgets/NumberField.h"
#include "widgets/WidgetHelpers.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/gfx.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/WidestText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

namespace {
// The preview label is a fixed 96-pixel square; PreviewRect fits the rectangle into it with 3
// pixels spare on each side.
constexpr int kPreviewSize = 96;

// Each label starts with its surface number in two digits; drawPreview reads those two characters
// back as the surface index ("09 - Map" gives 9).
constexpr const char* kSurfaceLabels[27] = {
    "00 - Title",     "01 - Nemra",     "02 - Map Tileset", "03 - <unused>",     "04 - <unused>",
    "05 - <unused>",  "06 - Fade",      "07 - <unused>",    "08 - ItemImage",    "09 - Map",
    "10 - ScreenGrab", "11 - Arms",     "12 - ArmsImage",   "13 - RoomName",     "14 - StageItem",
    "15 - Loading",   "16 - MyChar",    "17 - Bullet",      "18 - <unused>",     "19 - Caret",
    "20 - NpcSym",    "21 - NPC Tileset 1", "22 - NPC Tileset 2", "23 - NpcRegu", "24 - <unused>",
    "25 - <unused>",  "26 - TextBox"};

QString field(const char* text, size_t size) { return text::fromBytes(std::string_view(text, strnlen(text, size))); }
// Narrows a number field's value to int for the members and the rectangle edges.
int number(const QLineEdit* box) { return static_cast<int>(NumberFieldValue(box)); }

// Two fields side by side, with an optional label between them.
QHBoxLayout* pair(QWidget* first, QLabel* between, QWidget* second)
{
    auto* row = new QHBoxLayout;
    row->addWidget(first);
    if (between)
        row->addWidget(between);
    row->addWidget(second);
    return row;
}

// A form row of several fields under one label, which leads to the first of them.
void labelledRow(QFormLayout* form, const QString& text, QLayout* fields, QWidget* first)
{
    auto* label = new QLabel(text);
    label->setBuddy(first);
    form->addRow(label, fields);
}

// The version parts take digits only; their own handler keeps one digit of each.
void digitsOnly(QLineEdit* box)
{
    // Empty text is accepted too, so a version part can be cleared while it is typed over.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
}

// The player faces one of eight directions.
constexpr NumberRange kFacingRange{0, 7};
constexpr NumberRange kSaveSlotRange{0, 300};
} // namespace

// The object name comes from the numeric id through idName; the same goes for check and combo.
QLineEdit* GameSettingsDlg::edit(int id, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(idName(id));
    return e;
}

QCheckBox* GameSettingsDlg::check(int id, const QString& text, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(idName(id));
    return c;
}

QComboBox* GameSettingsDlg::combo(int id, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(idName(id));
    c->setMaxVisibleItems(20);
    // Filled when the dialog opens: the list widens to its longest entry then.
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

GameSettingsDlg::GameSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id147"));
    setWindowTitle(QStringLiteral(" Mod Settings - TolvaEditor 2.0"));

    // Header
    auto* header = new QGroupBox(QStringLiteral("Mod"), this);
    m_title = edit(1181, header);
    m_author = edit(1182, header);
    auto* versionRow = new QHBoxLayout;
    const int digitIds[4] = {1183, 1184, 1185, 1188};
    for (int i = 0; i < 4; ++i) {
        m_digits[i] = edit(digitIds[i], header);
        m_digits[i]->setAlignment(Qt::AlignCenter);
        m_digits[i]->setMaximumWidth(28);
        m_digits[i]->setAccessibleName(QStringLiteral("Version part %1").arg(i + 1));
        digitsOnly(m_digits[i]);
        versionRow->addWidget(m_digits[i]);
        connect(m_digits[i], &QLineEdit::textChanged, this, [this, i] { onVersionDigit(i); });
    }
    connect(m_digits[2], &QLineEdit::textEdited, this, [this] { cutText(m_digits[2], 8); });
    auto* headerForm = new QFormLayout(header);
    // The mod file keeps 127 characters of the title; the author is kept to 12 as it is
    // typed. What goes past is left out and named by the note under the field; characters
    // the file cannot hold are refused on OK.
    headerForm->addRow(QStringLiteral("Mod Title:"), m_title);
    headerForm->addRow(KeepFileTextLength(m_title, int(sizeof ModConfigResource::title) - 1));
    headerForm->addRow(QStringLiteral("Mod Author:"), m_author);
    headerForm->addRow(KeepFileTextLength(m_author, 12));
    labelledRow(headerForm, QStringLiteral("Mod Version:"), versionRow, m_digits[0]);

    // Player start
    auto* start = new QGroupBox(QStringLiteral("Player Start"), this);
    m_hp = edit(1186, start);
    m_maxHp = edit(1187, start);
    m_facing = edit(1128, start);
    // Each number field takes only what the mod keeps of it, so what it shows is what is saved.
    SetNumberRange<uint8_t>(m_hp);
    SetNumberRange<uint8_t>(m_maxHp);
    SetNumberRange(m_facing, kFacingRange);
    m_startMap = combo(1202, start);
    m_startX = edit(1129, start);
    m_startY = edit(1130, start);
    m_startEvent = edit(1126, start);
    // The start position is stored as uint16_t; the fields take that range.
    for (QLineEdit* tiles : {m_startX, m_startY})
        SetNumberRange<uint16_t>(tiles);
    SetNumberRange(m_startEvent, kEventNumberRange, PastRange::Clamp);
    auto* startForm = new QFormLayout(start);
    startForm->addRow(QStringLiteral("Starting Map:"), m_startMap);
    labelledRow(startForm, QStringLiteral("Start Position:"), pair(m_startX, nullptr, m_startY), m_startX);
    m_startX->setAccessibleName(QStringLiteral("Start Position: X"));
    m_startY->setAccessibleName(QStringLiteral("Start Position: Y"));
    startForm->addRow(QStringLiteral("Starting Event:"), m_startEvent);
    // The maximum stands after a "/" beside the starting HP, as the game shows "7/7".
    auto* slash = new QLabel(QStringLiteral("/"), start);
    slash->setBuddy(m_maxHp);
    labelledRow(startForm, QStringLiteral("Starting HP:"), pair(m_hp, slash, m_maxHp), m_hp);
    m_hp->setAccessibleName(QStringLiteral("Starting HP:"));
    m_maxHp->setAccessibleName(QStringLiteral("Starting HP: maximum"));
    startForm->addRow(QStringLiteral("Player Facing:"), m_facing);
    auto* flags = new QGroupBox(QStringLiteral("Starting Flags"), start);
    // Box i stands for bit i of startFlags; the grid puts two per row (box 5 goes to row 2, column
    // 1).
    const char* flagLabels[8] = {"0x01", "Disable Player", "0x04", "0x08", "0x10", "0x20", "0x40", "Needs to be on"};
    auto* flagGrid = new QGridLayout(flags);
    for (int i = 0; i < 8; ++i) {
        m_flags[i] = check(1102 + i, flagLabels[i], flags);
        flagGrid->addWidget(m_flags[i], i / 2, i % 2);
    }
    startForm->addRow(flags);

    // Intro
    auto* intro = new QGroupBox(QStringLiteral("Intro"), this);
    m_introMap = combo(1203, intro);
    m_introX = edit(1131, intro);
    m_introY = edit(1132, intro);
    m_introEvent = edit(1127, intro);
    for (QLineEdit* coordinate : {m_introX, m_introY})
        SetNumberRange<uint16_t>(coordinate);
    SetNumberRange(m_introEvent, kEventNumberRange, PastRange::Clamp);
    auto* introForm = new QFormLayout(intro);
    introForm->addRow(QStringLiteral("Intro Sequence Map:"), m_introMap);
    introForm->addRow(QStringLiteral("Intro Event:"), m_introEvent);
    labelledRow(introForm, QStringLiteral("Intro Coords:"), pair(m_introX, nullptr, m_introY), m_introX);
    m_introX->setAccessibleName(QStringLiteral("Intro Coords: X"));
    m_introY->setAccessibleName(QStringLiteral("Intro Coords: Y"));

    // Gameplay and display
    auto* gameplay = new QGroupBox(QStringLiteral("Gameplay"), this);
    m_carry = check(1367, QStringLiteral("Allow carrying players"), gameplay);
    m_special = check(1368, QStringLiteral("Allow Surge Strike"), gameplay);
    m_fishing = check(1369, QStringLiteral("Allow fishing"), gameplay);
    const char* hudLabels[6] = {"Draw Healthbar", "Draw Health", "Draw Weapons", "Draw Ammo", "Draw EXP bar",
                                "Draw Level"};
    auto* gameplayLayout = new QGridLayout(gameplay);
    gameplayLayout->addWidget(m_carry, 0, 0);
    gameplayLayout->addWidget(m_special, 1, 0);
    gameplayLayout->addWidget(m_fishing, 2, 0);
    for (int i = 0; i < 6; ++i) {
        m_hud[i] = check(1373 + i, hudLabels[i], gameplay);
        gameplayLayout->addWidget(m_hud[i], i, 1);
    }
    // The Healthbar and EXP bar boxes each gate the box after them (Health and Level); only a user
    // click reaches this handler.
    connect(m_hud[0], &QCheckBox::clicked, this, &GameSettingsDlg::updateHudBoxes);
    connect(m_hud[4], &QCheckBox::clicked, this, &GameSettingsDlg::updateHudBoxes);

    // Collectables
    auto* collect = new QGroupBox(QStringLiteral("Collectables"), this);
    m_collectables = check(1371, QStringLiteral("Allow collectables"), collect);
    m_surface = combo(1372, collect);
    m_surface->setAccessibleName(QStringLiteral("Collectable surface"));
    auto* collectForm = new QFormLayout(collect);
    collectForm->addRow(m_collectables);
    collectForm->addRow(QStringLiteral("Surface:"), m_surface);
    // The last two labels say what the fields hold, which the option decides when shown.
    for (int i = 0; i < 4; ++i) {
        // Each edge or size field reshapes the ranges of the rectangle fields before the preview
        // is redrawn, so the redraw reads values that are already within range.
        m_rect[i] = edit(1133 + i, collect);
        SetNumberRange<int32_t>(m_rect[i]);
        m_rectLabels[i] = new QLabel(collect);
        m_rectLabels[i]->setBuddy(m_rect[i]);
        collectForm->addRow(m_rectLabels[i], m_rect[i]);
        connect(m_rect[i], &QLineEdit::textChanged, this, [this] {
            keepRectInRange();
            drawPreview();
        });
    }
    // The labels say Right/Bottom or Width/Height, which depends on the editRectsAsXYWH option.
    labelRect();
    m_preview = new QLabel(collect);
    m_preview->setObjectName(QStringLiteral("id1370"));
    m_preview->setAccessibleName(QStringLiteral("Collectable preview"));
    m_preview->setFixedSize(kPreviewSize, kPreviewSize);
    collectForm->addRow(m_preview);
    connect(m_collectables, &QCheckBox::clicked, this, [this] {
        updateCollectableEnabling();
        drawPreview();
    });
    // Choosing a surface redraws the preview with that surface's picture.
    connect(m_surface, &QComboBox::currentIndexChanged, this, &GameSettingsDlg::drawPreview);

    // Special events, music, save slots
    auto* events = new QGroupBox(QStringLiteral("Special Events"), this);
    const int eventIds[5] = {1168, 1169, 1164, 1165, 1166};
    const char* eventNames[5] = {" Core Drown Flag:", "Core Drown Event:", "Everyone Died Event:", "Drown Event:",
                                 " Death Event:"};
    // The five event fields use a monospaced font.
    QFont courier(QStringLiteral("Liberation Mono"));
    courier.setPointSize(12);
    auto* eventForm = new QFormLayout(events);
    for (int i = 0; i < 5; ++i) {
        m_events[i] = edit(eventIds[i], events);
        m_events[i]->setFont(courier);
        eventForm->addRow(QString::fromLatin1(eventNames[i]), m_events[i]);
    }
    m_titleMusic = combo(1386, events);
    m_netMusic = combo(1388, events);
    m_saveSlots = edit(1170, events);
    eventForm->addRow(QStringLiteral("Title Screen Music:"), m_titleMusic);
    eventForm->addRow(QStringLiteral("Net Menu Music:"), m_netMusic);
    eventForm->addRow(QStringLiteral("Save Slot Count:"), m_saveSlots);
    // A count past 300 becomes 300 as it is typed.
    SetNumberRange(m_saveSlots, kSaveSlotRange, PastRange::Clamp);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("id2"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &GameSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &GameSettingsDlg::reject);

    // Every control reads its label aloud.
    for (QFormLayout* form : {headerForm, startForm, introForm, collectForm, eventForm})
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto* label = form->itemAt(row, QFormLayout::LabelRole))
                if (auto* l = qobject_cast<QLabel*>(label->widget()))
                    if (auto* f = form->itemAt(row, QFormLayout::FieldRole); f && f->widget() &&
                                                                             f->widget()->accessibleName().isEmpty())
                        f->widget()->setAccessibleName(l->text());

    // Taller than a small screen: the settings scroll there, OK and Cancel stay in sight.
    auto* grid = new QGridLayout(MakeScrolledBody(this));
    grid->addWidget(header, 0, 0);
    grid->addWidget(start, 1, 0, 2, 1);
    grid->addWidget(intro, 0, 1);
    grid->addWidget(gameplay, 1, 1);
    grid->addWidget(collect, 2, 1);
    grid->addWidget(events, 0, 2, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // The button row gets the grid's margins, so its right edge lines up with the settings above
    // it.
    buttons->setContentsMargins(grid->contentsMargins());
    layout()->addItem(buttons);
    NameNestedGroupBoxes(this);
}

// Filled once, on the first show, like the other dialogs; the scrolled body is fitted only after
// the dialog has grown to its filled lists.
void GameSettingsDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        OnInitDialog();
        // Measured with the lists filled.
        GrowToItsContents(this);
        FitScrolledBody(this);
    }
    QDialog::showEvent(event);
}

void GameSettingsDlg::OnInitDialog()
{
    m_initialised = true;
    const ModConfigResource& mod = g_OpenMod.config;
    const int eventValues[5] = {mod.coreDrownFlag, mod.coreDrownEvent, mod.everyoneDiedEvent, mod.drownEvent,
                                mod.deathEvent};
    for (int i = 0; i < 5; ++i) {
        m_events[i]->setText(QString::number(eventValues[i]));
        // The event number box is set up after its text is in place.
        MakeEventNumberBox(m_events[i]);
    }
    m_saveSlots->setText(QString::number(mod.saveSlotCount));

    // Both map lists get one row per map, in order, so a row index is a map index. Only free slots
    // show "***No Map***".
    for (QComboBox* list : {m_startMap, m_introMap}) {
        list->clear();
        for (size_t i = 0; i < mod.maps.size(); ++i) {
            const QVMOD_MAP_STRUCT& m = mod.maps[i];
            const QString n = QStringLiteral("[%1] ").arg(static_cast<int>(i), 3, 10, QLatin1Char('0'));
            list->addItem(m.isFreeSlot() ? n + QStringLiteral("***No Map***")
                                         : n + field(m.caption, sizeof m.caption) + QStringLiteral(" (") +
                                               field(m.file, sizeof m.file) + QStringLiteral(")"));
        }
    }
    // Music rows are added in list order, so a row index is a music index.
    for (QComboBox* list : {m_titleMusic, m_netMusic})
        for (const QVMOD_MUSIC_STRUCT& music : mod.music)
            list->addItem(field(music.name, sizeof music.name));
    // A stored number outside the list selects nothing (-1); accept then keeps the stored number
    // instead of writing -1.
    auto select = [](QComboBox* list, int index) {
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    };
    select(m_titleMusic, mod.titleMusic);
    select(m_netMusic, mod.netMenuMusic);
    // The indexes shown at the start are kept because accept writes the music choices straight
    // into the mod, not through take; comparing against them is how a changed choice counts as a
    // change.
    m_shownTitleMusic = m_titleMusic->currentIndex();
    m_shownNetMusic = m_netMusic->currentIndex();

    m_collectables->setChecked(allowCollectables);
    {
        // m_initialised is already true here, so without the blocker filling and selecting the
        // list would draw the preview before the rectangle fields hold any values.
        QSignalBlocker block(m_surface);
        m_surface->clear();
        for (const char* label : kSurfaceLabels)
            m_surface->addItem(QString::fromLatin1(label));
        select(m_surface, collectableSurface);
    }
    updateCollectableEnabling();
    labelRect();
    // A mod file may hold any 32-bit edges: a size is shown as their difference, whatever
    // it is, and the fields then take only what keeps the far edges within 32 bits.
    const bool xywh = g_Options.editRectsAsXYWH;
    // With editRectsAsXYWH on, edges {16, 32, 48, 64} are shown as 16, 32, 32, 32; with it off, as
    // they are stored.
    m_rect[0]->setText(QString::number(collectableRect[0]));
    m_rect[1]->setText(QString::number(collectableRect[1]));
    m_rect[2]->setText(
        QString::number(xywh ? SpanSize(collectableRect[0], collectableRect[2]) : collectableRect[2]));
    m_rect[3]->setText(
        QString::number(xywh ? SpanSize(collectableRect[1], collectableRect[3]) : collectableRect[3]));
    // The ranges are set once all four fields are filled, since the size ranges depend on the
    // positions.
    keepRectInRange();

    m_carry->setChecked(allowCarryingPlayers);
    m_special->setChecked(allowSpecialMove);
    m_fishing->setChecked(allowFishing);
    m_hud[0]->setChecked(drawHealthBar);
    // Health shows as checked only under a checked Healthbar; if the bar is off, accept therefore
    // stores drawHealth as false. Level works the same way under the EXP bar.
    m_hud[1]->setChecked(drawHealthBar && drawHealth);
    m_hud[2]->setChecked(drawWeapons);
    m_hud[3]->setChecked(drawAmmo);
    m_hud[4]->setChecked(drawExpBar);
    m_hud[5]->setChecked(drawExpBar && drawLevel);
    m_hud[1]->setEnabled(drawHealthBar);
    m_hud[5]->setEnabled(drawExpBar);

    SetFileText(m_title, text::fromBytes(title));
    SetFileText(m_author, text::fromBytes(author));
    // Without the guard, each write would be handled as typing and move the focus from part to
    // part.
    for (int i = 0; i < 4; ++i) {
        m_digitGuard = true;   // our own writes are not typing
        m_digits[i]->setText(QString::number(version[static_cast<size_t>(i)]));
        m_digitGuard = false;
    }

    m_introX->setText(QString::number(introX));
    m_introY->setText(QString::number(introY));
    m_introEvent->setText(QString::number(introEvent));
    select(m_introMap, introMap);
    m_startX->setText(QString::number(startX));
    m_startY->setText(QString::number(startY));
    m_startEvent->setText(QString::number(startEvent));
    select(m_startMap, startMap);
    m_hp->setText(QString::number(startHp));
    m_maxHp->setText(QString::number(startMaxHp));
    for (int i = 0; i < 8; ++i)
        m_flags[i]->setChecked((startFlags >> i) & 1);
    m_facing->setText(QString::number(startFacing));
    // The first real draw, now that the fields and the surface hold their values.
    drawPreview();
}

// Keeps the first length characters and puts the cursor after them.
void GameSettingsDlg::cutText(QLineEdit* box, int length)
{
    if (box->text().size() > length) {
        box->setText(box->text().left(length));
        box->setCursorPosition(length);
    }
}

// Each part holds one digit. A box that held "3" and has a 7 typed after it reads "37", which
// becomes "7", and the focus moves to the next part. A cleared part moves the focus back to the
// one before. The new text is then selected, so the next key replaces it.
void GameSettingsDlg::onVersionDigit(int index)
{
    // Our own rewrite below changes the text again; that notice is swallowed.
    if (m_digitGuard)
        return;
    QLineEdit* box = m_digits[index];
    QString t = box->text();
    if (t.size() >= 2)
        t = t.mid(1, 1);   // the digit typed after the old one
    if (!t.isEmpty()) {
        // The validator lets only digits through; abs and the cap at 9 keep the part a single
        // digit whatever number is read.
        const int n = std::abs(ReadSignedNumber(t));
        t = QString::number(std::min(n, 9));
    }
    m_digitGuard = true;
    box->setText(t);
    m_digitGuard = false;
    if (!t.isEmpty() && index < 3)
        m_digits[index + 1]->setFocus();
    else if (t.isEmpty() && index > 0)
        m_digits[index - 1]->setFocus();
    box->selectAll();
}

// Pairs (0, 1) and (4, 5): unchecking Healthbar or EXP bar clears the box after it and disables
// it; checking enables it again.
void GameSettingsDlg::updateHudBoxes()
{
    for (int pair : {0, 4}) {
        if (!m_hud[pair]->isChecked())
            m_hud[pair + 1]->setChecked(false);
        m_hud[pair + 1]->setEnabled(m_hud[pair]->isChecked());
    }
}

void GameSettingsDlg::updateCollectableEnabling()
{
    const bool on = m_collectables->isChecked();
    m_surface->setEnabled(on);
    for (QLineEdit* e : m_rect)
        e->setEnabled(on);
}

// out always ends as left, top, right, bottom. In XYWH mode the far edge is made from the position
// and the size field's full value.
void GameSettingsDlg::readRect(int32_t out[4]) const
{
    const bool xywh = g_Options.editRectsAsXYWH;
    out[0] = number(m_rect[0]);
    out[1] = number(m_rect[1]);
    out[2] = xywh ? SpanFarEdge(out[0], NumberFieldValue(m_rect[2])) : number(m_rect[2]);
    out[3] = xywh ? SpanFarEdge(out[1], NumberFieldValue(m_rect[3])) : number(m_rect[3]);
}

// Without XYWH each field takes the whole int32 range. With it, each axis (0 is X, 1 is Y) has its
// position field and its size field i + 2 limited together around the current position and far
// edge.
void GameSettingsDlg::keepRectInRange()
{
    if (!g_Options.editRectsAsXYWH) {
        for (QLineEdit* e : m_rect)
            SetNumberRange<int32_t>(e);
        return;
    }
    for (int i : {0, 1}) {
        const auto position = static_cast<int32_t>(NumberFieldValue(m_rect[i]));
        SetSpanRanges(m_rect[i], m_rect[i + 2], position, SpanFarEdge(position, NumberFieldValue(m_rect[i + 2])));
    }
}

// The accessible names follow the labels, so a screen reader says Width or Right as the option
// decides.
void GameSettingsDlg::labelRect()
{
    const bool xywh = g_Options.editRectsAsXYWH;
    const char* names[4] = {"X:", "Y:", xywh ? "Width:" : "Right:", xywh ? "Height:" : "Bottom:"};
    for (int i = 0; i < 4; ++i) {
        m_rectLabels[i]->setText(QString::fromLatin1(names[i]));
        m_rect[i]->setAccessibleName(QString::fromLatin1(names[i]));
    }
}

// Scales the longer side to w - 6 and centres the result. For w = h = 96 and a 32×16 source: s =
// 90/32, dw = 90, dh = 45, x = 48 - 45 = 3, y = 48 - 22 = 26. A zero or negative size gives an
// empty rectangle. The scale comes from w alone, so the result fits only when h is at least w.
QRect GameSettingsDlg::PreviewRect(int w, int h, int sw, int sh)
{
    const int d = std::max(sw, sh);
    if (d <= 0 || sw <= 0 || sh <= 0)
        return {};
    const double s = double(w - 6) / d;
    const int dw = sw < sh ? static_cast<int>(sw * s) : w - 6;
    const int dh = sw < sh ? w - 6 : static_cast<int>(sh * s);
    const int x = std::max(dw, w) / 2 - std::min(dw, w) / 2;
    const int y = std::max(dh, h) / 2 - std::min(dh, h) / 2;
    return {x, y, dw, dh};
}

void GameSettingsDlg::drawPreview()
{
    // Signals raised while the dialog is built or filled arrive before there is anything to draw.
    if (!m_initialised)
        return;
    const int w = m_preview->width(), h = m_preview->height();
    gfx::Bitmap frame(w, h, 32);
    gfx::fillRect(frame, frame.rect(), gfx::rgb(0, 0, 0x20));
    int32_t r[4];
    readRect(r);
    // The surface number is the first two characters of the shown label.
    const int surface = ReadSignedNumber(m_surface->currentText().left(2));
    // Edges far past any picture (a mod file may hold any 32-bit value) draw the fill only:
    // their size would not even fit the arithmetic.
    const bool drawable = tables::IsDrawableRect(r[0], r[1], r[2], r[3]);
    // An undrawable rectangle gets zero sizes, so PreviewRect returns an empty rectangle and only
    // the fill shows.
    const int sw = drawable ? r[2] - r[0] : 0, sh = drawable ? r[3] - r[1] : 0;
    const QRect dest = PreviewRect(w, h, sw, sh);
    if (TolvaBitMap* picture = g_OpenMod.Surface(surface); picture && !picture->IsNull() && !dest.isEmpty()) {
        // Only the part of the rectangle that lies on the picture is drawn, into the matching
        // part of the destination; the rest keeps the frame's fill.
        const gfx::Rect src = gfx::Rect::fromEdges(std::max(0, r[0]), std::max(0, r[1]),
                                                   std::min(picture->GetWidth(), r[2]),
                                                   std::min(picture->GetHeight(), r[3]));
        if (!src.isEmpty()) {
            // Maps a picture x to the destination in 64-bit arithmetic. For r = {0, 0, 32, 16} on
            // a picture 20 wide, src runs from 0 to 20 and lands from 3 to 3 + 20·90/32 = 59.
            auto scaleX = [&](int x) { return dest.x() + static_cast<int>(int64_t(x - r[0]) * dest.width() / sw); };
            auto scaleY = [&](int y) { return dest.y() + static_cast<int>(int64_t(y - r[1]) * dest.height() / sh); };
            const gfx::Rect to = gfx::Rect::fromEdges(scaleX(src.x), scaleY(src.y), scaleX(src.x + src.w),
                                                      scaleY(src.y + src.h));
            if (!to.isEmpty())
                gfx::blend(frame, to, picture->bitmap(), src, 255, true);
        }
    }
    // The label keeps its own copy: the frame's pixels go with the frame.
    m_preview->setPixmap(QPixmap::fromImage(frame.displayImage().copy()));
}

// Nothing is stored until both texts pass the check.
void GameSettingsDlg::accept()
{
    // The title and author are stored as the mod file's bytes; the dialog stays open while
    // either holds a character they cannot keep.
    if (RefuseUnkeptCharacters(this, m_title, QStringLiteral("The mod title")) ||
        RefuseUnkeptCharacters(this, m_author, QStringLiteral("The mod author")))
        return;
    bool changed = false;
    // take stores a value only when it differs and records that something changed.
    auto take = [&changed](auto& member, auto value) {
        if (member != value) {
            changed = true;
            member = value;
        }
    };
    take(title, text::toBytes(m_title->text()));
    take(author, text::toBytes(m_author->text()));
    for (int i = 0; i < 4; ++i)
        take(version[static_cast<size_t>(i)], number(m_digits[i]));

    // Straight into the open mod.
    ModConfigResource& mod = g_OpenMod.config;
    // A copy from before the straight writes, so that any difference afterwards can be reported as
    // a write into the mod.
    const ModConfigResource before = mod;
    mod.coreDrownFlag = static_cast<uint16_t>(ParseEventNumber(m_events[0]));
    mod.coreDrownEvent = static_cast<uint16_t>(ParseEventNumber(m_events[1]));
    mod.everyoneDiedEvent = static_cast<uint16_t>(ParseEventNumber(m_events[2]));
    mod.drownEvent = static_cast<uint16_t>(ParseEventNumber(m_events[3]));
    mod.deathEvent = static_cast<uint16_t>(ParseEventNumber(m_events[4]));
    // Read as shown: a count past 300 from the mod file stays as it is until the user types one.
    mod.saveSlotCount = static_cast<uint16_t>(std::clamp(ReadSignedNumber(m_saveSlots->text()), 0, 0xFFFF));
    // A stored choice past the music list shows no selection and is kept as it is.
    if (m_netMusic->currentIndex() >= 0)
        mod.netMenuMusic = m_netMusic->currentIndex();
    if (m_titleMusic->currentIndex() >= 0)
        mod.titleMusic = m_titleMusic->currentIndex();
    // OnModSettings reads this even when the dialog closes as Rejected.
    m_wroteIntoMod = !(mod == before);

    take(allowCollectables, m_collectables->isChecked());
    // Lists without a selection (a stored number past their end) keep the stored number.
    if (m_surface->currentIndex() >= 0)
        take(collectableSurface, static_cast<uint16_t>(m_surface->currentIndex()));
    int32_t r[4];
    readRect(r);
    for (int i = 0; i < 4; ++i)
        take(collectableRect[i], r[i]);
    take(drawHealthBar, m_hud[0]->isChecked());
    take(drawHealth, m_hud[1]->isChecked());
    take(drawWeapons, m_hud[2]->isChecked());
    take(drawAmmo, m_hud[3]->isChecked());
    take(drawExpBar, m_hud[4]->isChecked());
    take(drawLevel, m_hud[5]->isChecked());
    take(allowCarryingPlayers, m_carry->isChecked());
    take(allowSpecialMove, m_special->isChecked());
    take(allowFishing, m_fishing->isChecked());
    // The music choices were stored straight into the mod, so they are compared with the indexes
    // shown at the start instead.
    if (m_titleMusic->currentIndex() != m_shownTitleMusic || m_netMusic->currentIndex() != m_shownNetMusic)
        changed = true;
    take(introX, number(m_introX));
    take(introY, number(m_introY));
    take(introEvent, number(m_introEvent));
    if (m_introMap->currentIndex() >= 0)
        take(introMap, m_introMap->currentIndex());
    take(startX, number(m_startX));
    take(startY, number(m_startY));
    take(startEvent, number(m_startEvent));
    if (m_startMap->currentIndex() >= 0)
        take(startMap, m_startMap->currentIndex());
    take(startHp, number(m_hp));
    take(startMaxHp, number(m_maxHp));
    take(startFacing, number(m_facing));
    // The eight boxes are put back together into a byte, box i as bit i.
    uint8_t flags = 0;
    for (int i = 0; i < 8; ++i)
        flags |= static_cast<uint8_t>(m_flags[i]->isChecked() ? 1 << i : 0);
    take(startFlags, flags);
    // Rejected here means "nothing to copy back": OnModSettings then skips the write-back, while
    // the straight writes stay in the mod.
    done(changed ? QDialog::Accepted : QDialog::Rejected);
}

void OnModSettings(CTolvaEditorDlg& window)
{
    ModConfigResource& mod = g_OpenMod.config;
    GameSettingsDlg dlg(&window);
    // The title and author arrays may be full with no zero byte; strnlen bounds the copy to the
    // array.
    dlg.title = std::string(mod.title, strnlen(mod.title, sizeof mod.title));
    dlg.author = std::string(mod.author, strnlen(mod.author, sizeof mod.author));
    for (size_t i = 0; i < 4; ++i)
        dlg.version[i] = mod.version.numbers[i];
    dlg.introX = mod.introX;
    dlg.introY = mod.introY;
    dlg.introMap = mod.introMap;
    dlg.introEvent = mod.introEvent;
    dlg.startX = mod.startX;
    dlg.startY = mod.startY;
    dlg.startEvent = mod.startEvent;
    dlg.startMap = mod.startMap;
    dlg.allowCollectables = mod.allowCollectables;
    dlg.collectableSurface = mod.collectableSurface;
    dlg.collectableRect[0] = mod.collectableLeft;
    dlg.collectableRect[1] = mod.collectableTop;
    dlg.collectableRect[2] = mod.collectableRight;
    dlg.collectableRect[3] = mod.collectableBottom;
    dlg.allowCarryingPlayers = mod.allowCarryingPlayers;
    dlg.allowSpecialMove = mod.allowSpecialMove;
    dlg.allowFishing = mod.allowFishing;
    dlg.drawHealthBar = mod.drawHealthBar;
    dlg.drawHealth = mod.drawHealth;
    dlg.drawWeapons = mod.drawWeapons;
    dlg.drawAmmo = mod.drawAmmo;
    dlg.drawExpBar = mod.drawExpBar;
    dlg.drawLevel = mod.drawLevel;
    dlg.startHp = mod.startHp;
    dlg.startMaxHp = mod.startMaxHp;
    // Only the low eight bits go to the dialog; the write-back below puts the upper bits back
    // unchanged.
    dlg.startFlags = static_cast<uint8_t>(mod.startFlags & 0xFF);
    dlg.startFacing = mod.startFacing;

    const int result = ui::host().execDialog(dlg);
    // Every change to the open mod marks it modified, the straight writes included.
    if (dlg.wroteIntoMod())
        window.m_Modified = true;
    // Covers both Cancel and an OK that changed none of the members.
    if (result != QDialog::Accepted)
        return;
    mod.SetTitle(dlg.title);
    mod.SetAuthor(dlg.author);
    // Each version part is already a single digit, so the uint8_t cast keeps its value.
    mod.SetVersion(ModVersion(static_cast<uint8_t>(dlg.version[0]), static_cast<uint8_t>(dlg.version[1]),
                              static_cast<uint8_t>(dlg.version[2]), static_cast<uint8_t>(dlg.version[3])));
    mod.introX = static_cast<uint16_t>(dlg.introX);
    mod.introY = static_cast<uint16_t>(dlg.introY);
    mod.introMap = dlg.introMap;
    mod.introEvent = static_cast<uint16_t>(dlg.introEvent);
    mod.startX = static_cast<uint16_t>(dlg.startX);
    mod.startY = static_cast<uint16_t>(dlg.startY);
    mod.startEvent = static_cast<uint16_t>(dlg.startEvent);
    mod.startMap = dlg.startMap;
    mod.allowCollectables = dlg.allowCollectables;
    mod.collectableSurface = dlg.collectableSurface;
    mod.collectableLeft = dlg.collectableRect[0];
    mod.collectableTop = dlg.collectableRect[1];
    mod.collectableRight = dlg.collectableRect[2];
    mod.collectableBottom = dlg.collectableRect[3];
    mod.allowCarryingPlayers = dlg.allowCarryingPlayers;
    mod.allowSpecialMove = dlg.allowSpecialMove;
    mod.allowFishing = dlg.allowFishing;
    mod.drawHealthBar = dlg.drawHealthBar;
    mod.drawHealth = dlg.drawHealth;
    mod.drawWeapons = dlg.drawWeapons;
    mod.drawAmmo = dlg.drawAmmo;
    mod.drawExpBar = dlg.drawExpBar;
    mod.drawLevel = dlg.drawLevel;
    mod.startHp = static_cast<uint8_t>(dlg.startHp);
    mod.startMaxHp = static_cast<uint8_t>(dlg.startMaxHp);
    // The dialog shows eight bits; the bits above them are kept, not dropped.
    mod.startFlags = (mod.startFlags & ~0xFFu) | dlg.startFlags;
    mod.startFacing = static_cast<uint8_t>(dlg.startFacing);
    window.m_Modified = true;
}

// The handler holds window by reference, so the window must outlive the command handler.
void InstallModSettings(CTolvaEditorDlg& window)
{
    window.SetCommandHandler(mainwnd::IDC_MOD_SETTINGS, [&window] { OnModSettings(window); });
}

} // namespace tolva::app
