#include "mapedit/TolvaMapPropertiesDlg.h"

#include "widgets/MainWindowLink.h"
#include "widgets/NumberField.h"
#include "widgets/WidgetHelpers.h"
#include "model/EditorMod.h"
#include "model/StageRecord.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaMap.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/WidestText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

// The game's boss fights by id; 0 is a map without one.
const char* const g_BossFightNames[10] = {
    "0 - No special boss", "1 - Omega Drill",   "2 - Balfrog",      "3 - Monster X",      "4 - Core Guardian",
    "5 - Ironhead Ray",    "6 - Twin Sentries", "7 - Undead Heart", "8 - Heavy Press",    "9 - Ballos Shade",
};

namespace {

const char* const kScrollTypes[9] = {
    "0 - fixed",
    "1 - move slow",
    "2 - follow forground",
    "3 - hide",
    "4 - hide",
    "5 - scroll fast left",
    "6 - scroll left (layered), items falling left",
    "7 - scroll left (layered)",
    "8 - hide",
};

std::string_view fieldText(const char* field, size_t size) { return std::string_view(field, strnlen(field, size)); }
QString fieldString(const char* field, size_t size) { return text::fromBytes(fieldText(field, size)); }

// The drop-downs are sorted lists: names in alphabetical order, letter case aside.
void fillSorted(QComboBox* box, const std::vector<std::string>& names)
{
    QStringList entries;
    for (const std::string& name : names)
        entries << text::fromBytes(name);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    box->clear();
    box->addItems(entries);
}

void selectText(QComboBox* box, std::string_view name)
{
    const QString wanted = text::fromBytes(name);
    int found = -1;
    for (int i = 0; i < box->count() && found < 0; ++i)
        if (box->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0)
            found = i;
    box->setCurrentIndex(found);
}

void selectPosition(QComboBox* box, int position)
{
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

QComboBox* makeList(QWidget* parent, int id, const char* label)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("id%1").arg(id));
    box->setAccessibleName(QString::fromLatin1(label));
    box->setMaxVisibleItems(20);
    // Filled when the dialog opens: the list widens to its longest entry then.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

QLineEdit* makeEdit(QWidget* parent, int id, const char* label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("id%1").arg(id));
    edit->setAccessibleName(QString::fromLatin1(label));
    return edit;
}

QCheckBox* makeCheck(QWidget* parent, int id, const char* label)
{
    auto* box = new QCheckBox(QString::fromLatin1(label), parent);
    box->setObjectName(QStringLiteral("id%1").arg(id));
    box->setAccessibleName(box->text());
    return box;
}

std::vector<std::string> mainListTexts(MainWindowLink::NameList which)
{
    return g_MainDlg ? g_MainDlg->listTexts(which) : std::vector<std::string>{};
}

} // namespace

PicturePreview::PicturePreview(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(96, 64);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PicturePreview::showPicture(const gfx::Bitmap& picture)
{
    m_picture = picture;
    m_shown = true;
    compose();
}

void PicturePreview::compose()
{
    m_content = gfx::Bitmap(std::max(1, width()), std::max(1, height()), 32);
    gfx::fillRect(m_content, m_content.rect(), 0);
    if (!m_picture.isNull()) {
        const int w = std::min(m_picture.width(), m_content.width());
        const int h = std::min(m_picture.height(), m_content.height());
        gfx::copy(m_content, 0, 0, m_picture, {0, 0, w, h});
    }
    update();
}

void PicturePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The last picture chosen stays on show; a window that covers the frame does not
    // wipe it.
    if (!m_content.isNull())
        painter.drawImage(0, 0, m_content.displayImage());
}

void PicturePreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The frame gets its size when the dialog is laid out, after the picture was chosen.
    if (m_shown)
        compose();
}

TolvaMapPropertiesDlg::TolvaMapPropertiesDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id141"));
    setWindowTitle(QStringLiteral("Map Properties"));

    auto* general = new QGroupBox(QStringLiteral("General"), this);
    m_file = makeEdit(general, 1070, "Map Name");
    // The record's file name holds 31 characters and the mod's caption field 33.
    m_file->setMaxLength(31);
    m_caption = makeEdit(general, 1071, "Caption");
    m_caption->setMaxLength(33);
    m_width = makeEdit(general, 1078, "Map Size width");
    m_height = makeEdit(general, 1079, "Map Size height");
    // Digits only, and no size the map cannot take: a map is at least one tile and its
    // layer pictures at most the largest picture side.
    for (QLineEdit* side : {m_width, m_height})
        SetNumberRange(side, {1, TolvaMap::kMaxSideTiles});
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(new QLabel(QStringLiteral("X"), general));
    sizeRow->addWidget(m_height);
    auto* generalForm = new QFormLayout(general);
    generalForm->addRow(QStringLiteral("Map Name"), m_file);
    generalForm->addRow(QStringLiteral("Caption"), m_caption);
    generalForm->addRow(QStringLiteral("Map Size"), sizeRow);

    auto* background = new QGroupBox(QStringLiteral("Background"), this);
    m_background = makeList(background, 1074, "Image");
    m_scrollType = makeList(background, 1073, "Scroll Type");
    m_backgroundPreview = new mapedit::PicturePreview(background);
    m_backgroundPreview->setObjectName(QStringLiteral("id1132"));
    auto* backgroundForm = new QFormLayout(background);
    backgroundForm->addRow(QStringLiteral("Image"), m_background);
    backgroundForm->addRow(QStringLiteral("Scroll Type"), m_scrollType);
    backgroundForm->addRow(m_backgroundPreview);

    auto* tiles = new QGroupBox(QStringLiteral("Tileset"), this);
    m_tileset = makeList(tiles, 1072, "Map Tileset");
    m_sheet1 = makeList(tiles, 1075, "NPC Tileset 1");
    m_sheet2 = makeList(tiles, 1076, "NPC Tileset 2");
    m_tilesPreview = new mapedit::PicturePreview(tiles);
    m_tilesPreview->setObjectName(QStringLiteral("id1131"));
    auto* tilesForm = new QFormLayout(tiles);
    tilesForm->addRow(QStringLiteral("Map Tileset"), m_tileset);
    tilesForm->addRow(QStringLiteral("NPC Tileset 1"), m_sheet1);
    tilesForm->addRow(QStringLiteral("NPC Tileset 2"), m_sheet2);
    tilesForm->addRow(m_tilesPreview);

    auto* misc = new QGroupBox(QStringLiteral("Misc"), this);
    m_boss = makeList(misc, 1077, "Boss Fight ID");
    m_area = makeList(misc, 1080, "Map Area");
    m_sharePickups = makeCheck(misc, 1360, "Share life, exp && missile pickups across all clients");
    auto* miscForm = new QFormLayout(misc);
    miscForm->addRow(QStringLiteral("Boss Fight ID"), m_boss);
    miscForm->addRow(QStringLiteral("Map Area"), m_area);
    miscForm->addRow(m_sharePickups);

    auto* camera = new QGroupBox(QStringLiteral("Camera"), this);
    m_centerX = makeCheck(camera, 1358, "Force camera to focus on the horizontal center of the map");
    m_centerY = makeCheck(camera, 1359, "Force camera to focus on the vertical center of the map");
    auto* cameraBox = new QVBoxLayout(camera);
    cameraBox->addWidget(m_centerX);
    cameraBox->addWidget(m_centerY);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("id2"));
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &TolvaMapPropertiesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TolvaMapPropertiesDlg::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(general, 0, 0);
    grid->addWidget(misc, 0, 1);
    grid->addWidget(tiles, 1, 0);
    grid->addWidget(background, 1, 1);
    grid->addWidget(camera, 2, 0, 1, 2);
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addWidget(buttons);

    // A click counts as a change even when the box is clicked back.
    for (QCheckBox* box : {m_centerX, m_centerY, m_sharePickups})
        connect(box, &QCheckBox::clicked, this, [this] { m_Changed = true; });
    connect(m_tileset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            showPreview(m_tilesPreview, namedPicture("/Stage/Prt", m_tileset->itemText(index)));
    });
    for (QComboBox* sheet : {m_sheet1, m_sheet2})
        connect(sheet, &QComboBox::currentIndexChanged, this, [this, sheet](int index) {
            if (index >= 0)
                showPreview(m_tilesPreview, namedPicture("/Npc/Npc", sheet->itemText(index)));
        });
    connect(m_background, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            showPreview(m_backgroundPreview, namedPicture("/bk", m_background->itemText(index)));
    });
}

void TolvaMapPropertiesDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        OnInitDialog();
        GrowToItsContents(this);
    }
    QDialog::showEvent(event);
}

void TolvaMapPropertiesDlg::OnInitDialog()
{
    m_initialised = true;
    m_Changed = false;
    m_ImagesChanged = false;
    CreateToolTip(1078, this, QStringLiteral("The total width of the map. Minimum Widescreen Width = 29"));
    if (!m_pStageRecord)
        return;
    const StageRecord& r = *m_pStageRecord;
    m_file->setText(fieldString(r.file, sizeof r.file));
    m_caption->setText(fieldString(r.caption, sizeof r.caption));
    if (m_Width <= 0) {
        m_width->clear();
        m_height->clear();
        m_width->setEnabled(false);
        m_height->setEnabled(false);
    } else {
        m_width->setEnabled(true);
        m_height->setEnabled(true);
        m_width->setText(QString::number(m_Width));
        m_height->setText(QString::number(m_Height));
    }

    // The lists are filled quietly; the previews are drawn once, below.
    QSignalBlocker b1(m_tileset), b2(m_background), b3(m_sheet1), b4(m_sheet2);
    fillSorted(m_tileset, mainListTexts(MainWindowLink::NameList::Tilesets));
    selectText(m_tileset, fieldText(r.tileset, sizeof r.tileset));
    m_scrollType->clear();
    for (const char* entry : kScrollTypes)
        m_scrollType->addItem(QString::fromLatin1(entry));
    selectPosition(m_scrollType, r.scrollType);
    fillSorted(m_background, mainListTexts(MainWindowLink::NameList::Backgrounds));
    selectText(m_background, fieldText(r.background, sizeof r.background));
    const std::vector<std::string> sheets = mainListTexts(MainWindowLink::NameList::Spritesets);
    fillSorted(m_sheet1, sheets);
    fillSorted(m_sheet2, sheets);
    selectText(m_sheet1, fieldText(r.spritesheet1, sizeof r.spritesheet1));
    selectText(m_sheet2, fieldText(r.spritesheet2, sizeof r.spritesheet2));
    m_boss->clear();
    for (const char* entry : g_BossFightNames)
        m_boss->addItem(QString::fromLatin1(entry));
    selectPosition(m_boss, r.bossFightId);
    m_centerX->setChecked(r.centerCameraX);
    m_centerY->setChecked(r.centerCameraY);
    m_sharePickups->setChecked(r.sharePickups);
    m_area->clear();
    const auto& areas = g_OpenMod.config.areas;
    for (size_t i = 0; i < areas.size(); ++i)
        m_area->addItem(QStringLiteral("[%1] ").arg(static_cast<int>(i), 3, 10, QLatin1Char('0')) +
                        fieldString(areas[i].name, sizeof areas[i].name));
    selectPosition(m_area, r.area);

    // The chosen tileset and background show from the start.
    if (m_tileset->currentIndex() >= 0)
        showPreview(m_tilesPreview, namedPicture("/Stage/Prt", m_tileset->currentText()));
    if (m_background->currentIndex() >= 0)
        showPreview(m_backgroundPreview, namedPicture("/bk", m_background->currentText()));
}

const gfx::Bitmap& TolvaMapPropertiesDlg::previewContent(int frameId) const
{
    return frameId == 1132 ? m_backgroundPreview->content() : m_tilesPreview->content();
}

// The picture file of a name from the mod's lists; empty (no picture) for a name that
// would lead out of the mod folder.
std::string TolvaMapPropertiesDlg::namedPicture(const char* prefix, const QString& item)
{
    const std::string name = text::toBytes(item);
    if (!fs::isSafeName(name))
        return {};
    return g_OpenMod.config.path + prefix + name + ".png";
}

void TolvaMapPropertiesDlg::showPreview(mapedit::PicturePreview* frame, const std::string& path)
{
    // A picture that does not load leaves the frame black, without a message; so does one
    // the mod's picture budget has no room for, since its decode comes out of it. Only
    // the part a frame can show, at most the screen, is kept once it is decoded.
    TolvaBitMap picture;
    picture.Load(path, g_OpenMod.pictureBudget);
    const QSize screen = frame->screen() ? frame->screen()->size() : QSize(1920, 1080);
    const int w = std::min(picture.GetWidth(), std::max(screen.width(), 1));
    const int h = std::min(picture.GetHeight(), std::max(screen.height(), 1));
    gfx::Bitmap part;
    if (!picture.IsNull()) {
        part = gfx::Bitmap(w, h, 32);
        gfx::copy(part, 0, 0, picture.bitmap(), {0, 0, w, h});
    }
    frame->showPicture(part);
}

bool TolvaMapPropertiesDlg::applyNewName(const std::string& newName)
{
    if (!fs::isSafeName(newName) || newName == tolva::model::kEmptyMapFile) {
        ui::messageBox(this, QStringLiteral("The map name must be a plain file name!"), QStringLiteral("Error!"));
        return false;
    }
    // Other entries are matched without regard to letter case, as the mod's lists are; the
    // map's own entry does not count, so a change of letter case alone is a rename.
    const auto& maps = g_OpenMod.config.maps;
    int own = m_pStageRecord->mapIndex;
    if (own < 0 || own >= static_cast<int>(maps.size()) || m_OriginalName != fieldText(maps[size_t(own)].file, 32)) {
        own = -1;
        for (size_t i = 0; i < maps.size() && own < 0 && !m_OriginalName.empty(); ++i)
            if (m_OriginalName == fieldText(maps[i].file, sizeof maps[i].file))
                own = static_cast<int>(i);
    }
    for (size_t i = 0; i < maps.size(); ++i) {
        if (static_cast<int>(i) == own)
            continue;
        if (text::equalsNoCase(newName, fieldText(maps[i].file, sizeof maps[i].file))) {
            ui::messageBox(this, QStringLiteral("Map with this name already exists!"), QStringLiteral("Error!"));
            return false;
        }
    }
    // A new map (no name yet) and a free slot have no files to rename.
    if (!m_OriginalName.empty() && fs::isSafeName(m_OriginalName)) {
        if (!TolvaMap::renameFiles(g_OpenMod.config.path, m_OriginalName, newName)) {
            ui::messageBox(this, QStringLiteral("Files of a map with this name already exist!"),
                           QStringLiteral("Error!"));
            return false;
        }
    }
    m_OriginalName = newName;
    return true;
}

void TolvaMapPropertiesDlg::accept()
{
    if (!m_pStageRecord) {
        done(QDialog::Rejected);
        return;
    }
    // Nothing is renamed or taken while a name or caption holds what the mod file would
    // turn into '?'.
    if (RefuseUnkeptCharacters(this, m_file, QStringLiteral("The map's file name")) ||
        RefuseUnkeptCharacters(this, m_caption, QStringLiteral("The map's caption")))
        return;
    // The controls are compared into a copy, so that a refusal below leaves the record
    // as the caller gave it.
    StageRecord r = *m_pStageRecord;
    bool changed = m_Changed;
    bool imagesChanged = false;
    const std::string newName = text::toBytes(m_file->text());

    auto takeText = [&](std::string_view control, char* field, size_t size, bool images) {
        if (control != fieldText(field, size)) {
            text::copyToZeroedField(field, size, control);
            changed = true;
            if (images)
                imagesChanged = true;
        }
    };
    // A name list without a selection leaves the record's name as it was.
    auto takeSelection = [&](QComboBox* box, char* field, size_t size, bool images) {
        if (box->currentIndex() >= 0)
            takeText(text::toBytes(box->currentText()), field, size, images);
    };
    auto takePosition = [&](QComboBox* box, auto& field) {
        const int position = box->currentIndex();
        if (position >= 0 && position != static_cast<int>(field)) {
            field = static_cast<std::remove_reference_t<decltype(field)>>(position);
            changed = true;
        }
    };
    auto takeBool = [&](QCheckBox* box, bool& field) {
        if (box->isChecked() != field) {
            field = box->isChecked();
            changed = true;
        }
    };

    takeText(newName, r.file, sizeof r.file, false);
    takeSelection(m_background, r.background, sizeof r.background, true);
    takeSelection(m_tileset, r.tileset, sizeof r.tileset, true);
    takePosition(m_scrollType, r.scrollType);
    takePosition(m_boss, r.bossFightId);
    takePosition(m_area, r.area);
    takeSelection(m_sheet1, r.spritesheet1, sizeof r.spritesheet1, false);
    takeSelection(m_sheet2, r.spritesheet2, sizeof r.spritesheet2, false);
    takeBool(m_centerX, r.centerCameraX);
    takeBool(m_centerY, r.centerCameraY);
    takeBool(m_sharePickups, r.sharePickups);
    takeText(text::toBytes(m_caption->text()), r.caption, sizeof r.caption, false);

    int32_t width = m_Width, height = m_Height;
    if (m_width->isEnabled()) {
        // A size field left empty or at 0 is refused, and the dialog stays open.
        if (!NumberFieldsComplete(this, {m_width, m_height}))
            return;
        width = static_cast<int32_t>(NumberFieldValue(m_width));
        height = static_cast<int32_t>(NumberFieldValue(m_height));
        if (width != m_Width || height != m_Height)
            changed = true;
    }
    if (!changed) {
        done(QDialog::Rejected);
        return;
    }
    // The name builds the paths of the map's files: a new map needs one, and a new name
    // is checked (and the files renamed) before anything is kept.
    if (newName != m_OriginalName || newName.empty()) {
        if (!applyNewName(newName))
            return;
    }
    *m_pStageRecord = r;
    m_Changed = true;
    m_ImagesChanged = imagesChanged;
    m_Width = width;
    m_Height = height;
    done(QDialog::Accepted);
}

bool StoreMapRecordAndSave(const StageRecord& record, int mapIndex)
{
    auto& maps = g_OpenMod.config.maps;
    if (mapIndex < 0 || mapIndex >= static_cast<int>(maps.size()))
        return false;
    record.ToModMap(maps[static_cast<size_t>(mapIndex)], g_OpenMod.config);
    return g_OpenMod.Save(false);
}

} // namespace tolva::mapedit
