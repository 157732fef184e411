/*
 * Builds the Options dialog over the global settings g_Options. The constructor makes, names and
 * lays out every control, then calls OnInitDialog to copy g_Options into them. Moving the slider
 * drives the value label and the OpacityPreview through OnOpacityChanged. The startup-mod button
 * changes g_Options.startupModPath as soon as it is pressed, while accept copies every other
 * control back into g_Options and writes the settings file.
 */
#include "app/OptionsDlg.h"

#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "widgets/WidgetHelpers.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/WidestText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace tolva::app {

namespace {
// Gives the widget the object name that idName makes from the numeric id and returns the same
// pointer, so a control can be created and named in one expression.
template <class W>
W* named(W* widget, int id)
{
    widget->setObjectName(idName(id));
    return widget;
}

// The longest start-up mod path the settings file holds.
constexpr size_t kStartupPathLimit = 259;
} // namespace

// %2 is the folder's length in bytes and %3 the limit: a 300-byte folder reads "takes 300 bytes,
// and the settings keep at most 259".
QString StartupPathTooLongText(const std::string& folder)
{
    return QStringLiteral("The folder \"%1\" cannot be kept as the startup mod: its path takes %2 bytes, and the "
                          "settings keep at most %3. Nothing was changed.")
        .arg(text::fromPath(folder))
        .arg(folder.size())
        .arg(kStartupPathLimit);
}

OpacityPreview::OpacityPreview(QWidget* parent) : QWidget(parent)
{
    // The accessible name repeats the painted text, because a screen reader cannot read what
    // paintEvent draws.
    setMinimumSize(150, 36);
    setAccessibleName(QStringLiteral("Testing Transparency"));
}

void OpacityPreview::setOpacity(int alpha)
{
    // Out-of-range values are pinned rather than refused: 300 becomes 255 and -5 becomes 0.
    // update() only schedules a repaint.
    m_alpha = std::clamp(alpha, 0, 255);
    update();
}

void OpacityPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    // The rectangle is shrunk by one dot on the right and bottom because drawRect with a one-dot
    // pen covers one dot past the rectangle's width and height.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Inside the frame's one-dot border: the text, then black at a constant alpha.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    // The veil darkens what is under it: under a dark palette the preview shows its text as
    // the light one does (dark on light), or the veiled text is grey on dark grey.
    QColor back = palette().color(QPalette::Window), text = palette().color(QPalette::WindowText);
    // With a dark palette, say a window lightness of 50 and a text lightness of 220, the two
    // colours swap so the text is drawn at 50 on a 220 background.
    if (back.lightness() < text.lightness())
        std::swap(back, text);
    p.fillRect(inner, back);
    p.setPen(text);
    p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Testing Transparency"));
    // The alpha maps to a fraction: 128 paints the black at about half strength, 0 leaves the text
    // untouched, and 255 hides it completely.
    p.setOpacity(m_alpha / 255.0);
    p.fillRect(inner, Qt::black);
}

// Every control must exist before OnInitDialog runs, so it is the constructor's last step.
OptionsDlg::OptionsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id153"));
    setWindowTitle(QStringLiteral("Options"));

    // The zooms offered are the steps the map editor and the tileset picker have: a zoom
    // they would not use cannot be chosen.
    m_zoom = named(new QComboBox(this), 1163);
    // Each item carries its zoom step as item data, so findData and currentData work by step value
    // rather than by row.
    m_tilesetZoom = named(new QComboBox(this), 1164);
    m_zoom->setAccessibleName(QStringLiteral("Default Zoom:"));
    m_tilesetZoom->setAccessibleName(QStringLiteral("Default Tileset Zoom:"));
    for (int step : mapedit::kDefaultZoomSteps)
        m_zoom->addItem(QString::number(step), step);
    for (int step : kTilesetZoomSteps)
        m_tilesetZoom->addItem(QString::number(step), step);
    auto* wheelGroup = new QGroupBox(QStringLiteral("Mouse Wheel Function"), this);
    m_wheelZoom = named(new QRadioButton(QStringLiteral("Zoom"), wheelGroup), 1165);
    m_wheelScroll = named(new QRadioButton(QStringLiteral("Scroll"), wheelGroup), 1166);
    // One exclusive group of their own, whatever other radio buttons the window gets.
    auto* wheel = new QButtonGroup(this);
    wheel->setExclusive(true);
    wheel->addButton(m_wheelZoom, 1165);
    wheel->addButton(m_wheelScroll, 1166);
    auto* wheelRow = new QHBoxLayout(wheelGroup);
    wheelRow->addWidget(m_wheelZoom);
    wheelRow->addWidget(m_wheelScroll);
    m_separateTileset = named(new QCheckBox(QStringLiteral("Seperate window for tileset selection"), this), 1167);
    // Although disabled, it still loads in OnInitDialog and is stored again by accept, so its
    // setting round-trips unchanged.
    m_separateTileset->setEnabled(false);

    auto* opacityGroup = new QGroupBox(QStringLiteral("Tile Type Display Opacity"), this);
    m_opacity = named(new QSlider(Qt::Horizontal, opacityGroup), 1170);
    // The range matches the uint8_t that accept stores and the 0..255 clamp in
    // OpacityPreview::setOpacity.
    m_opacity->setRange(0, 255);
    m_opacityValue = named(new QLabel(opacityGroup), 1169);
    QStringList opacities;
    for (int value = 0; value <= 255; ++value)
        opacities << QString::number(value);
    // The label is given all 256 texts it can show, so the room it keeps fits whichever value the
    // slider reaches.
    KeepRoomForWidest(m_opacityValue, opacities);
    m_preview = named(new OpacityPreview(opacityGroup), 1171);
    auto* opacityBox = new QGridLayout(opacityGroup);
    opacityBox->addWidget(m_opacity, 0, 0);
    opacityBox->addWidget(m_opacityValue, 0, 1);
    opacityBox->addWidget(m_preview, 1, 0, 1, 2);

    // The colour depth follows the screen here; its edit stays hidden, as do its labels.
    m_colorDepth = named(new QLineEdit(this), 1206);
    // Hidden as it is, the edit still carries colorDepth: OnInitDialog fills it and accept reads
    // it back with ReadSignedNumber.
    m_colorDepth->hide();
    auto* depthLabel = new QLabel(QStringLiteral("Display Color Depth:"), this);
    auto* bitLabel = new QLabel(QStringLiteral("Bit"), this);
    depthLabel->hide();
    bitLabel->hide();
    m_compileRelease = named(new QCheckBox(QStringLiteral("Compile release mod on save"), this), 1205);
    m_editRects = named(new QCheckBox(QStringLiteral("Edit RECTs w/ (x, y, w, h) instead of (l, t, r, b)"), this), 1207);
    m_playSound = named(new QCheckBox(QStringLiteral("Play sound when placing caret on <SOU commands"), this), 1208);
    m_startupMod = named(new QLabel(this), 1379);
    m_startupButton = named(new QPushButton(this), 1122);
    // Without auto-default, Enter pressed while this button has focus still goes to OK instead of
    // clearing or picking the startup mod.
    m_startupButton->setAutoDefault(false);

    auto* mapGroup = new QGroupBox(QStringLiteral("Map Editor"), this);
    m_focusMap = named(new QCheckBox(QStringLiteral("Focus window on map load"), mapGroup), 1209);
    m_maximizeMap = named(new QCheckBox(QStringLiteral("Maximize window on initial open"), mapGroup), 1210);
    m_syncTools = named(new QCheckBox(QStringLiteral("Synchronize editor tools across tabs"), mapGroup), 1211);
    auto* mapBox = new QVBoxLayout(mapGroup);
    mapBox->addWidget(m_focusMap);
    mapBox->addWidget(m_maximizeMap);
    mapBox->addWidget(m_syncTools);

    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), 2);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &OptionsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &OptionsDlg::reject);
    connect(m_startupButton, &QPushButton::clicked, this, &OptionsDlg::OnStartupModButton);
    // The connection is made after setRange, and OnInitDialog calls OnOpacityChanged itself: if
    // the stored opacity is 0, setValue leaves the value unchanged, emits no valueChanged, and the
    // label would stay empty.
    connect(m_opacity, &QSlider::valueChanged, this, &OptionsDlg::OnOpacityChanged);

    auto* left = new QGridLayout;
    auto* zoomLabel = new QLabel(QStringLiteral("Default Zoom:"), this);
    zoomLabel->setBuddy(m_zoom);
    auto* tilesetZoomLabel = new QLabel(QStringLiteral("Default Tileset Zoom:"), this);
    tilesetZoomLabel->setBuddy(m_tilesetZoom);
    left->addWidget(zoomLabel, 0, 0);
    left->addWidget(m_zoom, 0, 1);
    left->addWidget(new QLabel(QStringLiteral("x"), this), 0, 2);
    left->addWidget(wheelGroup, 1, 0, 1, 3);
    left->addWidget(m_separateTileset, 2, 0, 1, 3);
    left->addWidget(tilesetZoomLabel, 3, 0);
    left->addWidget(m_tilesetZoom, 3, 1);
    left->addWidget(new QLabel(QStringLiteral("x"), this), 3, 2);
    left->addWidget(opacityGroup, 4, 0, 1, 3);

    auto* right = new QVBoxLayout;
    right->addWidget(m_compileRelease);
    right->addWidget(m_editRects);
    right->addWidget(m_playSound);
    auto* startupRow = new QHBoxLayout;
    startupRow->addWidget(new QLabel(QStringLiteral("Default Mod:"), this));
    startupRow->addWidget(m_startupMod, 1);
    startupRow->addWidget(m_startupButton);
    right->addLayout(startupRow);
    right->addWidget(mapGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);

    auto* root = new QHBoxLayout(this);
    root->addLayout(left);
    root->addLayout(right);
    OnInitDialog();
}

void OptionsDlg::OnInitDialog()
{
    const EditorOptions& o = g_Options;
    // A zoom from the settings file shows as the step its editor opens at.
    const int mapSteps = int(std::size(mapedit::kDefaultZoomSteps));
    // The stored zoom is clamped to the first and last steps before lookup, so a value below the
    // range shows as the first step and one above it as the last.
    m_zoom->setCurrentIndex(m_zoom->findData(std::clamp(o.defaultZoom, mapedit::kDefaultZoomSteps[0],
                                                         mapedit::kDefaultZoomSteps[mapSteps - 1])));
    // Only 2 keeps its value here; any other stored tileset zoom, such as 0 or 3, shows as 1.
    m_tilesetZoom->setCurrentIndex(m_tilesetZoom->findData(o.defaultTilesetZoom == 2 ? 2 : 1));
    m_colorDepth->setText(QString::number(o.colorDepth));
    m_wheelZoom->setChecked(o.wheelZooms);
    // Both buttons are set so that exactly one of them is checked whatever the stored flag is.
    m_wheelScroll->setChecked(!o.wheelZooms);
    m_separateTileset->setChecked(o.separateTilesetWindow);
    m_opacity->setValue(o.tileTypeOpacity);
    OnOpacityChanged(m_opacity->value());
    m_compileRelease->setChecked(o.compileReleaseOnSave);
    m_editRects->setChecked(o.editRectsAsXYWH);
    m_playSound->setChecked(o.playSoundOnCaret);
    m_focusMap->setChecked(o.focusMapWindowOnLoad);
    m_maximizeMap->setChecked(o.maximizeMapWindow);
    m_syncTools->setChecked(o.syncToolsAcrossTabs);
    showStartupMod();
}

void OptionsDlg::showStartupMod()
{
    // An empty path means no startup mod: the label shows "N/A" and the button "..." to pick one.
    // A set path is shown with "X" to clear it.
    const bool set = !g_Options.startupModPath.empty();
    m_startupMod->setText(set ? text::fromPath(g_Options.startupModPath) : QStringLiteral("N/A"));
    m_startupButton->setText(set ? QStringLiteral("X") : QStringLiteral("..."));
    // The accessible name follows the button's text, because that one character is the button's
    // only label.
    m_startupButton->setAccessibleName(m_startupButton->text());
}

void OptionsDlg::OnOpacityChanged(int value)
{
    m_opacityValue->setText(QString::number(value));
    m_preview->setOpacity(value);
}

void OptionsDlg::OnStartupModButton()
{
    // Acts on the settings at once: a later Cancel does not take it back.
    if (!g_Options.startupModPath.empty()) {
        g_Options.startupModPath.clear();
        showStartupMod();
        return;
    }
    std::optional<std::string> picked =
        ui::host().openFile(this, QStringLiteral("Open"), "mod.qvmod", QStringLiteral("Nemra Mod File (*.qvmod)"));
    if (!picked)
        return;
    std::string folder = fs::toSlashes(*picked);
    // toSlashes comes first so that rfind finds the last separator: "D:/mods/cave/mod.qvmod" keeps
    // "D:/mods/cave". A picked name with no slash gives an empty folder, which reads as no startup
    // mod.
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    // The limit allows a 259-byte folder and refuses a 260-byte one, which leaves the old setting
    // untouched.
    if (folder.size() > kStartupPathLimit) {
        // A cut path would name another folder.
        console::printf("WARNING: OptionsDlg - The mod folder \"%s\" is too long to keep as the start-up mod\r\n",
                        folder.c_str());
        ui::messageBox(this, StartupPathTooLongText(folder), QStringLiteral("Notice!"), ui::Buttons::Ok,
                       ui::Icon::Warning);
        return;
    }
    g_Options.startupModPath = folder;
    showStartupMod();
}

void OptionsDlg::accept()
{
    EditorOptions& o = g_Options;
    o.defaultZoom = m_zoom->currentData().toInt();
    o.wheelZooms = m_wheelZoom->isChecked();
    o.separateTilesetWindow = m_separateTileset->isChecked();
    o.defaultTilesetZoom = m_tilesetZoom->currentData().toInt();
    // The cast cannot lose bits, since the slider's range is 0..255.
    o.tileTypeOpacity = static_cast<uint8_t>(m_opacity->value());
    o.colorDepth = ReadSignedNumber(m_colorDepth->text());
    o.compileReleaseOnSave = m_compileRelease->isChecked();
    o.editRectsAsXYWH = m_editRects->isChecked();
    o.playSoundOnCaret = m_playSound->isChecked();
    o.focusMapWindowOnLoad = m_focusMap->isChecked();
    o.maximizeMapWindow = m_maximizeMap->isChecked();
    o.syncToolsAcrossTabs = m_syncTools->isChecked();
    // No control shows this option; OK always turns it off.
    o.clearReadOnly = false;
    // A failed write only warns: the new values stay in g_Options for this session and the dialog
    // still closes as accepted.
    if (!SaveEditorSettings())
        ui::messageBox(this, QStringLiteral("Could not write to '%1'.").arg(text::fromPath(tolva::model::EditorSettingsPath())),
                       QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
    QDialog::accept();
}

} // namespace tolva::app
