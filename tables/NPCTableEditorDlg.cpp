/*
 * Edits a working copy of the open mod's NPC records: Reopen copies g_OpenMod.config.npcs into
 * m_records, the list shows one line per record, and the middle column's edits and combos plus
 * four tab pages show the selected record. Before another record or act is shown, the pages store
 * their state into the record in m_displayed at act m_currentAct - 1, where -1 is the default act
 * and act list row n stands for record.acts[n - 1]. m_loading is raised while the editor fills
 * controls itself, so change handlers don't treat those fills as edits. The preview box paints the
 * sprite rectangle scaled into 128 by 128 with the display and hit boxes over it. WriteBackToMod
 * replaces the mod's list with the copy on Save, or when a close is answered with Yes.
 */
#include "tables/NPCTableEditorDlg.h"

#include "widgets/FileTextField.h"
#include "widgets/MainWindowLink.h"
#include "widgets/NumberField.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "tables/GameplayEditorParts.h"
#include "tables/NpcEditorPages.h"
#include "tables/NPCTableCopyFromDlg.h"
#include "tables/NpcTableLabels.h"
#include "widgets/ShownLine.h"
#include "widgets/WidgetHelpers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::tables {

// Set by the constructor and by ForOpening; the destructor clears it only while it still points at
// that editor.
NPCTableEditorDlg* g_NpcTableEditor = nullptr;

namespace {

// The preview control: the editor paints it.
class SpritePreviewBox final : public QWidget {
public:
    SpritePreviewBox(NPCTableEditorDlg* editor, QWidget* parent) : QWidget(parent), m_editor(editor)
    {
        setObjectName(idName(1144));
        setAccessibleName(QStringLiteral("Sprite preview"));
        // DrawSpritePreview scales every sprite to this fixed square, whatever the sprite's own
        // size.
        setFixedSize(128, 128);
    }

protected:
    // Each update() from redrawPreview lands here; the box keeps no state of its own, only the
    // editor that draws into it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_editor->DrawSpritePreview(painter);
    }

private:
    NPCTableEditorDlg* m_editor;
};

// The object name "id<number>" is parsed back by the textEdited handlers, so it must keep that
// form.
QLineEdit* makeEdit(int id, const QString& accessible, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(idName(id));
    edit->setAccessibleName(accessible);
    return edit;
}

QComboBox* makeCombo(int id, const QString& accessible, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(idName(id));
    combo->setAccessibleName(accessible);
    return combo;
}

QPushButton* makeButton(int id, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(idName(id));
    button->setAccessibleName(button->text());
    // Without this, Qt would make the focused button in a QDialog the default that Enter presses.
    button->setAutoDefault(false);
    return button;
}

// The whole field is zeroed first, then at most size - 1 bytes are copied, so the last byte is
// always zero. For example, a 70-byte name in a 64-byte field keeps its first 63 bytes, and an
// empty one leaves all zeros.
void setName(char* field, size_t size, const std::string& bytes)
{
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), size - 1));
}

// strnlen stops at size, so a field with no zero byte is read as exactly its size and never past
// it.
QString fieldText(const char* field, size_t size) { return text::fromBytes(std::string_view(field, strnlen(field, size))); }

// The surfaces whose one file the mod may hold itself, else the base game's copy.
struct SingleSurfaceFile {
    int surface;
    const char* modFile;
    const char* basePath;
};
// Each modFile has "%s" for the mod folder; each basePath is appended to the folder that holds the
// mod folder.
constexpr SingleSurfaceFile kSingleSurfaceFiles[] = {
    {8, "%s/ItemImage.png", "/data/ItemImage.png"}, {11, "%s/Arms.png", "/data/Arms.png"},
    {12, "%s/ArmsImage.png", "/data/ArmsImage.png"}, {16, "%s/MyChar.png", "/data/MyChar.png"},
    {17, "%s/Bullet.png", "/data/Bullet.png"},       {19, "%s/Caret.png", "/data/Caret.png"},
    {20, "%s/Npc/NpcSym.png", "/data/NpcSym.png"},   {23, "%s/Npc/NpcRegu.png", "/data/NpcRegu.png"},
};

// Every format passed here holds at least one "%s", which the first replace relies on. For
// example, "%s/Stage/Prt%s.png" with folder "mods/x" and name "Cave" becomes
// "mods/x/Stage/PrtCave.png".
std::string formatPath(const char* format, const std::string& folder, const char* name = nullptr)
{
    std::string out = format;
    out.replace(out.find("%s"), 2, folder);
    if (name) {
        const size_t at = out.find("%s");
        if (at != std::string::npos)
            out.replace(at, 2, name);
    }
    return out;
}

// The testing-sheet entry of a path: the file name without "Npc"/"Prt" and extension.
QString sheetEntry(const std::string& path)
{
    // For example, "mods/x/Npc/NpcCemet.png" gives "Cemet". Only a leading "Npc" or "Prt" is
    // removed, and only the text from the last dot on is cut.
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (name.rfind("Npc", 0) == 0 || name.rfind("Prt", 0) == 0)
        name.erase(0, 3);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return text::fromBytes(name);
}
} // namespace

// The surface decides the list: the map tileset surface gives every mod tileset, a surface in
// kSingleSurfaceFiles gives its one file, and any other surface gives every mod spritesheet. Lists
// follow the mod's own name order, which the testing-sheet combo and LoadSurfacePreview index
// into.
std::vector<std::string> ListSurfaceFiles(int surface)
{
    std::vector<std::string> files;
    const ModConfigResource& mod = g_OpenMod.config;
    auto addNamed = [&](const std::vector<ModNameSlot>& names, const char* format) {
        for (const ModNameSlot& slot : names) {
            const std::string name(slot.name, strnlen(slot.name, sizeof slot.name));
            // A name from the mod file must not lead the preview out of the mod folder.
            if (!fs::isSafeName(name)) {
                console::printf("WARNING: ListSurfaceFiles() - Skipped unsafe name \"%s\"\r\n", name.c_str());
                continue;
            }
            files.push_back(formatPath(format, mod.path, name.c_str()));
        }
    };
    if (surface == SURFACE_ID_MAP_TILESET) {
        addNamed(mod.tilesets, "%s/Stage/Prt%s.png");
        return files;
    }
    for (const SingleSurfaceFile& single : kSingleSurfaceFiles) {
        if (single.surface != surface)
            continue;
        std::string path = formatPath(single.modFile, mod.path);
        if (!fs::exists(path)) {
            // For example, mod folder "games/cs/mymod" and "/data/MyChar.png" give
            // "games/cs/data/MyChar.png". A mod path with no slash leaves the path starting at
            // "/data". The base copy is listed without checking that it exists.
            const size_t slash = mod.path.rfind('/');
            path = (slash == std::string::npos ? std::string() : mod.path.substr(0, slash)) + single.basePath;
        }
        files.push_back(path);
        return files;
    }
    addNamed(mod.spritesheets, "%s/Npc/Npc%s.png");
    return files;
}

// Returns false with an empty picture when the surface lists no files; otherwise it returns what
// Load reports.
bool LoadSurfacePreview(TolvaBitMap& picture, int surface, int sheetIndex, std::string* refusal)
{
    // Reset first, so a surface with no files, or a failed load, leaves no picture from an earlier
    // record behind.
    picture = TolvaBitMap();
    const std::vector<std::string> files = ListSurfaceFiles(surface);
    if (files.empty())
        return false;
    // An index outside the list falls back to the last file: with three files, both 7 and -1
    // become 2.
    if (sheetIndex < 0 || size_t(sheetIndex) >= files.size())
        sheetIndex = int(files.size()) - 1;
    const std::string& path = files[size_t(sheetIndex)];
    console::printf("Load \"%s\"\r\n", path.c_str());
    const std::string& mod = g_OpenMod.config.path;
    // Only files inside the mod folder count against the mod's picture budget and can come back
    // refused. The '/' check keeps "mods/x2/a.png" from passing as inside "mods/x". Base-game
    // files load without the budget.
    if (path.size() > mod.size() && path.compare(0, mod.size(), mod) == 0 && path[mod.size()] == '/')
        return picture.Load(path, g_OpenMod.pictureBudget, refusal);
    return picture.Load(path);
}

// Builds three columns, wires every control, then fills the combos and pages in OnInitDialog,
// which needs all controls to exist.
NPCTableEditorDlg::NPCTableEditorDlg(QWidget* parent) : QDialog(parent)
{
    g_NpcTableEditor = this;
    setWindowTitle(QStringLiteral("NPC Table Editor - Entity 0"));

    auto* root = new QHBoxLayout(this);

    // Left column: the NPC list and its buttons.
    auto* listGroup = new QGroupBox(QStringLiteral("NPCs"), this);
    auto* listColumn = new QVBoxLayout(listGroup);
    m_npcList = new QListWidget(listGroup);
    m_npcList->setObjectName(idName(1354));
    m_npcList->setAccessibleName(QStringLiteral("NPCs"));
    m_npcList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_npcList->setMinimumWidth(220);
    listColumn->addWidget(m_npcList);
    auto* listButtons = new QGridLayout;
    QPushButton* addNpc = makeButton(1356, "Add NPC", listGroup);
    QPushButton* copyNpc = makeButton(1207, "Copy NPC...", listGroup);
    QPushButton* deleteNpc = makeButton(1357, "Delete NPC", listGroup);
    QPushButton* importNpc = makeButton(1208, "Import NPC.tbl...", listGroup);
    listButtons->addWidget(addNpc, 0, 0);
    listButtons->addWidget(copyNpc, 0, 1);
    listButtons->addWidget(deleteNpc, 1, 0);
    listButtons->addWidget(importNpc, 1, 1);
    listColumn->addLayout(listButtons);
    root->addWidget(listGroup);

    // Middle column: the record's fields and the preview.
    auto* middle = new QVBoxLayout;
    auto* fields = new QGridLayout;
    auto addLabelled = [&](int row, const char* label, QWidget* w) {
        auto* text = new QLabel(QString::fromLatin1(label), this);
        text->setBuddy(w);
        fields->addWidget(text, row, 0);
        fields->addWidget(w, row, 1);
    };
    m_name = makeEdit(1138, QStringLiteral("Name"), this);
    addLabelled(0, "Name", m_name);
    fields->addWidget(KeepOnlyFileText(m_name, 63), 1, 0, 1, 2);
    const int statIds[3] = {1135, 1136, 1137};
    const char* statLabels[3] = {"Health", "Attack Power", "Experience"};
    for (int i = 0; i < 3; ++i) {
        m_stats[size_t(i)] = makeEdit(statIds[i], QString::fromLatin1(statLabels[i]), this);
        // Health is stored in 16 bits, attack and experience as signed 32-bit numbers.
        if (i == 0)
            SetNumberRange<uint16_t>(m_stats[0]);
        else
            SetNumberRange<int32_t>(m_stats[size_t(i)]);
        addLabelled(2 + i, statLabels[i], m_stats[size_t(i)]);
    }
    middle->addLayout(fields);

    // ids are given in side order, so 1146 is the hit box's left and 1145 its top, the same
    // pairing OnFieldEdited's switch uses. m_boxEdits holds the hit box in slots 0..3 and the
    // display box in 4..7, the order showRecordFields fills them in.
    auto addBoxGroup = [&](const char* title, const int ids[4], size_t first) {
        auto* group = new QGroupBox(QString::fromLatin1(title), this);
        auto* row = new QHBoxLayout(group);
        const char* sides[4] = {"left", "top", "right", "bottom"};
        for (int i = 0; i < 4; ++i) {
            QLineEdit* edit = makeEdit(ids[i], QString::fromLatin1(title) + QLatin1Char(' ') + QString::fromLatin1(sides[i]), group);
            edit->setMaximumWidth(48);
            SetNumberRange<uint8_t>(edit);   // each side is one byte
            row->addWidget(edit);
            m_boxEdits[first + size_t(i)] = edit;
        }
        middle->addWidget(group);
    };
    const int hitIds[4] = {1146, 1145, 1147, 1148};
    const int displayIds[4] = {1150, 1149, 1151, 1152};
    addBoxGroup("Hit Box (Red)", hitIds, 0);
    addBoxGroup("Display Box (Green)", displayIds, 4);

    auto* combos = new QGridLayout;
    auto addCombo = [&](int row, int id, const char* label) {
        QComboBox* combo = makeCombo(id, QString::fromLatin1(label), this);
        auto* text = new QLabel(QString::fromLatin1(label), this);
        text->setBuddy(combo);
        combos->addWidget(text, row, 0);
        combos->addWidget(combo, row, 1);
        return combo;
    };
    m_surface = addCombo(0, 1141, "Tileset");
    m_hurtSound = addCombo(1, 146, "Hurt Sound");
    m_deathSound = addCombo(2, 147, "Death Sound");
    m_deathGraphic = addCombo(3, 148, "Death Graphic");
    middle->addLayout(combos);

    auto* spriteGroup = new QGroupBox(QStringLiteral("Sprite Info"), this);
    auto* spriteGrid = new QGridLayout(spriteGroup);
    // Slots 2 and 3 show width and height in width-and-height mode; otherwise they hold the right
    // and bottom edges, despite the "Size" label.
    const int spriteIds[4] = {1350, 1351, 1352, 1353};
    const char* spriteNames[4] = {"Position x", "Position y", "Size w", "Size h"};
    for (int i = 0; i < 4; ++i) {
        m_spriteEdits[size_t(i)] = makeEdit(spriteIds[i], QString::fromLatin1(spriteNames[i]), spriteGroup);
        SetNumberRange<int32_t>(m_spriteEdits[size_t(i)]);
    }
    spriteGrid->addWidget(new QLabel(QStringLiteral("Position:"), spriteGroup), 0, 0);
    spriteGrid->addWidget(m_spriteEdits[0], 0, 1);
    spriteGrid->addWidget(m_spriteEdits[1], 0, 2);
    spriteGrid->addWidget(new QLabel(QStringLiteral("Size:"), spriteGroup), 1, 0);
    spriteGrid->addWidget(m_spriteEdits[2], 1, 1);
    spriteGrid->addWidget(m_spriteEdits[3], 1, 2);
    // The sheet to test with stands beside the preview, not below it: the column, with the
    // line of the name's note, then still fits a small screen.
    m_testingSheet = makeCombo(1142, QStringLiteral("Testing Tileset:"), spriteGroup);
    m_previewBox = new SpritePreviewBox(this, spriteGroup);
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(m_previewBox);
    auto* sheetColumn = new QVBoxLayout;
    auto* sheetLabel = new QLabel(QStringLiteral("Testing Tileset:"), spriteGroup);
    sheetLabel->setBuddy(m_testingSheet);
    sheetColumn->addWidget(sheetLabel);
    sheetColumn->addWidget(m_testingSheet);
    sheetColumn->addStretch(1);
    previewRow->addLayout(sheetColumn, 1);
    spriteGrid->addLayout(previewRow, 2, 0, 1, 3);
    middle->addWidget(spriteGroup);
    root->addLayout(middle);

    // Right column: the pages, the acts and Save.
    auto* right = new QVBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(idName(1244));
    m_tabs->setAccessibleName(QStringLiteral("Pages"));
    m_tabs->setMinimumSize(340, 300);
    m_info = new Tab_NpcInfo;
    // The page order matches kTabLabels and the tab indices 0..3 that SelectTab accepts.
    m_pages = {m_info, new Tab_NpcFlags, new Tab_DirtyFlags, new Tab_TransmitNodes};
    right->addWidget(m_tabs, 1);

    auto* actGroup = new QGroupBox(QStringLiteral("Networking Acts"), this);
    auto* actGrid = new QGridLayout(actGroup);
    m_actList = new QListWidget(actGroup);
    m_actList->setObjectName(idName(1387));
    m_actList->setAccessibleName(QStringLiteral("Networking Acts"));
    actGrid->addWidget(m_actList, 0, 0, 1, 4);
    QPushButton* addAct = makeButton(1358, "+", actGroup);
    QPushButton* removeAct = makeButton(1359, "-", actGroup);
    actGrid->addWidget(addAct, 1, 0);
    actGrid->addWidget(removeAct, 1, 1);
    m_actName = makeEdit(1163, QStringLiteral("Act Name"), actGroup);
    m_actNumber = makeEdit(1164, QStringLiteral("Act #"), actGroup);
    SetNumberRange<int32_t>(m_actNumber);
    actGrid->addWidget(new QLabel(QStringLiteral("Act Name"), actGroup), 2, 0);
    actGrid->addWidget(m_actName, 2, 1, 1, 3);
    actGrid->addWidget(KeepOnlyFileText(m_actName, 63), 3, 0, 1, 4);
    actGrid->addWidget(new QLabel(QStringLiteral("Act #"), actGroup), 4, 0);
    actGrid->addWidget(m_actNumber, 4, 1, 1, 3);
    right->addWidget(actGroup);
    QPushButton* save = makeButton(1059, "--> SAVE <--", this);
    right->addWidget(save);
    root->addLayout(right);

    // Created once and hidden; Reopen hides it again on every open.
    m_copyFrom = new NPCTableCopyFromDlg(this);
    m_copyFrom->hide();

    // The callback shows the newly shown line, except while m_loading marks a change the editor
    // makes itself.
    shownline::follow(m_npcList, this, [this](int) {
        if (!m_loading)
            ShowSelectedNpc();
    });
    m_npcList->viewport()->installEventFilter(this);
    connect(m_npcList, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OnContextMenu(m_npcList->viewport()->mapToGlobal(pos)); });
    connect(m_actList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_loading)
            OnSelChangeActList();
    });
    // SelectTab changes the current tab itself, and addTab during OnInitDialog does too;
    // m_tabSwitching keeps those changes from entering SelectTab again.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_tabSwitching)
            SelectTab(index);
    });
    connect(addNpc, &QPushButton::clicked, this, &NPCTableEditorDlg::OnAddNpc);
    connect(copyNpc, &QPushButton::clicked, this, &NPCTableEditorDlg::OnCopyNpcFrom);
    connect(deleteNpc, &QPushButton::clicked, this, &NPCTableEditorDlg::OnDeleteNpc);
    connect(importNpc, &QPushButton::clicked, this, &NPCTableEditorDlg::OnImportNpcTable);
    connect(save, &QPushButton::clicked, this, &NPCTableEditorDlg::OnSave);
    connect(addAct, &QPushButton::clicked, this, &NPCTableEditorDlg::OnAddAct);
    connect(removeAct, &QPushButton::clicked, this, &NPCTableEditorDlg::OnRemoveAct);
    connect(m_name, &QLineEdit::textEdited, this, &NPCTableEditorDlg::OnChangeName);
    connect(m_actName, &QLineEdit::textEdited, this, &NPCTableEditorDlg::OnChangeActName);
    connect(m_actNumber, &QLineEdit::textEdited, this, &NPCTableEditorDlg::OnChangeActNumber);
    for (QLineEdit* edit : m_stats)
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnFieldEdited(edit->objectName().mid(2).toInt(), edit); });
    for (QLineEdit* edit : m_boxEdits)
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnFieldEdited(edit->objectName().mid(2).toInt(), edit); });
    for (QLineEdit* edit : m_spriteEdits)
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnFieldEdited(edit->objectName().mid(2).toInt(), edit); });
    // currentIndexChanged also fires when the editor clears or fills a combo; OnComboChanged
    // checks m_loading before it writes to a record.
    for (QComboBox* combo : {m_surface, m_hurtSound, m_deathSound, m_deathGraphic, m_testingSheet})
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, combo] { OnComboChanged(combo->objectName().mid(2).toInt()); });
    for (NpcEditorTabBase* page : m_pages)
        connect(page, &NpcEditorTabBase::edited, this, [this] {
            // Page edits count as unsaved only while a record is shown and the pages are not being
            // loaded.
            if (!m_loading && selection() >= 0)
                m_unsaved = true;
        });
    connect(m_info, &Tab_NpcInfo::propertiesAccepted, this, [this] { m_unsaved = true; });

    OnInitDialog();
}

NPCTableEditorDlg::~NPCTableEditorDlg()
{
    if (g_NpcTableEditor == this)
        g_NpcTableEditor = nullptr;
}

// The label lists are static, so they are built once and shared by every editor opened later.
void NPCTableEditorDlg::OnInitDialog()
{
    // Each list is filled in one insertion: item by item, 512 sound labels cost more than
    // the rest of opening.
    static const QStringList surfaceLabels = [] {
        QStringList out;
        for (const char* label : tables::kSurfaceLabels)
            out << QString::fromLatin1(label);
        return out;
    }();
    static const QStringList soundLabels = [] {
        QStringList out;
        for (const std::string& label : tables::SoundLabels())
            out << QString::fromLatin1(label.c_str());
        return out;
    }();
    static const QStringList deathLabels = [] {
        QStringList out;
        for (const char* label : tables::kDeathGraphicLabels)
            out << QString::fromLatin1(label);
        return out;
    }();
    // The first items added make index 0 current and emit currentIndexChanged; m_loading keeps
    // that from reaching a record.
    m_loading = true;
    m_surface->addItems(surfaceLabels);
    m_hurtSound->addItems(soundLabels);
    m_deathSound->addItems(soundLabels);
    m_deathGraphic->addItems(deathLabels);
    m_loading = false;

    static const char* const kTabLabels[4] = {"Info", "Flags", "Nodes", "Transmit Nodes"};
    // Adding the first tab makes it current and emits currentChanged; the flag keeps SelectTab out
    // until Reopen calls it explicitly.
    m_tabSwitching = true;
    for (size_t k = 0; k < m_pages.size(); ++k) {
        m_pages[k]->resize(m_tabs->width(), 400);
        m_pages[k]->OnInitDialog();
        m_tabs->addTab(m_pages[k], QString::fromLatin1(kTabLabels[k]));
    }
    m_tabSwitching = false;
    Reopen();
}

// Reuses the kept editor only for the same owner; another owner gets a new editor. QPointer turns
// null once the kept editor is destroyed, so a deleted editor is replaced rather than reused.
// Reopen recopies the records, so edits that were never saved from an earlier open are dropped.
NPCTableEditorDlg& NPCTableEditorDlg::ForOpening(QWidget* owner)
{
    static QPointer<NPCTableEditorDlg> kept;
    if (kept && kept->parentWidget() == owner)
        kept->Reopen();
    else
        kept = new NPCTableEditorDlg(owner);
    g_NpcTableEditor = kept;
    return *kept;
}

void NPCTableEditorDlg::Reopen()
{
    m_copyIndex = -1;
    m_refusedPictures.clear();
    m_records = g_OpenMod.config.npcs;   // deep copies: acts and properties included
    m_currentAct = 0;
    // With no record marked as displayed, ShowSelectedNpc below stores no page state from the last
    // open into the fresh copies.
    m_displayed = -1;
    m_unsaved = false;
    if (!g_GameFolder.empty())
        fs::setCurrentFolder(g_GameFolder);
    m_copyFrom->hide();
    m_currentTab = -1;   // the pages hold nothing of the fresh records yet
    SelectTab(0);

    RefreshNpcList();
    // Row 1 is selected only when the table holds more than one NPC; with one NPC or none, no line
    // is selected and no record is shown.
    if (m_npcList->count() > 1) {
        m_loading = true;
        m_npcList->setCurrentRow(1);
        m_loading = false;
    }
    ShowSelectedNpc();
}

bool NPCTableEditorDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A right click off every line selects the nearest line for the context menu; the list's
    // own handling of that click would then take the selection away again on release.
    if (watched == m_npcList->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only right clicks off every line are swallowed, whether press, release or double click;
        // left clicks and clicks on a line reach the list as usual.
        if (mouse->button() == Qt::RightButton && !m_npcList->itemAt(mouse->position().toPoint()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void NPCTableEditorDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_initialised = true;
}

int NPCTableEditorDlg::selection() const
{
    // Lines and records share indices because RefreshNpcList adds one line per record in order; a
    // shown line with no record behind it counts as no selection.
    const int row = shownline::of(*m_npcList);
    return (row >= 0 && size_t(row) < m_records.size()) ? row : -1;
}

// The earlier m_loading is restored rather than cleared, so callers that already raised it, such
// as OnChangeName, keep it raised.
void NPCTableEditorDlg::select(int row)
{
    const bool was = m_loading;
    m_loading = true;
    if (row < 0 || row >= m_npcList->count()) {
        m_npcList->clearSelection();
        m_npcList->setCurrentRow(-1);
    } else {
        m_npcList->setCurrentRow(row);
        m_npcList->item(row)->setSelected(true);
    }
    m_loading = was;
}

QVMOD_NPC_STRUCT* NPCTableEditorDlg::selectedRecord()
{
    const int sel = selection();
    return sel < 0 ? nullptr : &m_records[size_t(sel)];
}

// act -1 stands for the default act, act n for record.acts[n].
void NPCTableEditorDlg::storePages(QVMOD_NPC_STRUCT& record, int act)
{
    for (NpcEditorTabBase* page : m_pages)
        page->StoreToRecord(record, act);
}

void NPCTableEditorDlg::loadPages(const QVMOD_NPC_STRUCT& record, int act)
{
    const bool was = m_loading;
    m_loading = true;
    for (NpcEditorTabBase* page : m_pages)
        page->LoadFromRecord(record, act);
    m_loading = was;
}

// Only the page being left stores its state, into the selected record at the act list's current
// act, so its edits are kept before another page is shown.
void NPCTableEditorDlg::SelectTab(int n)
{
    if (n < 0 || n > 3)
        return;
    m_tabSwitching = true;
    if (QVMOD_NPC_STRUCT* record = selectedRecord(); record && m_currentTab >= 0 && m_currentTab < 4)
        m_pages[size_t(m_currentTab)]->StoreToRecord(*record, m_actList->currentRow() - 1);
    if (m_tabs->currentIndex() != n)
        m_tabs->setCurrentIndex(n);
    m_currentTab = n;
    m_tabSwitching = false;
}

// "%.3i" pads to three digits, so 7 shows as "[007]", and "%.63s" reads at most 63 bytes of a name
// that may lack its zero. The widest line is 12 + 2 + 63 characters plus the zero, which fits in
// 96 bytes.
QString NPCTableEditorDlg::FormatListEntry(int position, const char* name)
{
    char text[96];
    std::snprintf(text, sizeof text, "[%.3i] %.63s", position, name);
    return text::fromBytes(text);
}

void NPCTableEditorDlg::UpdateListEntry(int position)
{
    // Both the list and the records are checked, since either could be shorter during a rebuild.
    if (position < 0 || position >= m_npcList->count() || size_t(position) >= m_records.size())
        return;
    m_npcList->item(position)->setText(FormatListEntry(position, m_records[size_t(position)].name));
}

// Adds every line in one call and leaves nothing selected; callers select a line afterwards.
void NPCTableEditorDlg::RefreshNpcList()
{
    const bool was = m_loading;
    m_loading = true;
    m_npcList->clear();
    QStringList entries;
    entries.reserve(qsizetype(m_records.size()));
    for (size_t i = 0; i < m_records.size(); ++i)
        entries << FormatListEntry(int(i), m_records[i].name);
    m_npcList->addItems(entries);
    m_npcList->setCurrentRow(-1);
    m_npcList->clearSelection();
    m_loading = was;
}

// Sheet entries follow ListSurfaceFiles' order, the same order LoadSurfacePreview indexes, so the
// combo index is the record's testingSheet. A stored 5 with three sheets shows sheet 2, and a
// negative one shows sheet 0.
void NPCTableEditorDlg::fillTestingSheets(const QVMOD_NPC_STRUCT& record)
{
    m_testingSheet->clear();
    for (const std::string& path : ListSurfaceFiles(record.surface))
        m_testingSheet->addItem(sheetEntry(path));
    const int count = m_testingSheet->count();
    if (count > 0)
        m_testingSheet->setCurrentIndex(std::clamp(record.testingSheet, 0, count - 1));
}

void NPCTableEditorDlg::showRecordFields(const QVMOD_NPC_STRUCT& r)
{
    m_name->setText(fieldText(r.name, sizeof r.name));
    m_stats[0]->setText(QString::number(r.life));
    // Signed fields show their sign: the field takes back exactly what it shows.
    m_stats[1]->setText(QString::number(r.attack));
    m_stats[2]->setText(QString::number(r.experience));
    const uint8_t boxes[8] = {r.hitBoxLeft, r.hitBoxTop, r.hitBoxRight, r.hitBoxBottom,
                              r.displayBoxLeft, r.displayBoxTop, r.displayBoxRight, r.displayBoxBottom};
    for (size_t i = 0; i < 8; ++i)
        m_boxEdits[i]->setText(QString::number(boxes[i]));
    m_spriteEdits[0]->setText(QString::number(r.spriteLeft));
    m_spriteEdits[1]->setText(QString::number(r.spriteTop));
    // Width-and-height mode shows sizes derived from the stored edges; the record itself always
    // keeps all four edges.
    if (g_Options.editRectsAsXYWH) {
        m_spriteEdits[2]->setText(QString::number(SpanSize(r.spriteLeft, r.spriteRight)));
        m_spriteEdits[3]->setText(QString::number(SpanSize(r.spriteTop, r.spriteBottom)));
    } else {
        m_spriteEdits[2]->setText(QString::number(r.spriteRight));
        m_spriteEdits[3]->setText(QString::number(r.spriteBottom));
    }
    keepSpritePlacesInRange(r);
}

// In width-and-height mode, SetSpanRanges limits each position and size pair against the current
// edges, so it must run again after every sprite edit, because what one field may take depends on
// the other.
void NPCTableEditorDlg::keepSpritePlacesInRange(const QVMOD_NPC_STRUCT& r)
{
    if (g_Options.editRectsAsXYWH) {
        SetSpanRanges(m_spriteEdits[0], m_spriteEdits[2], r.spriteLeft, r.spriteRight);
        SetSpanRanges(m_spriteEdits[1], m_spriteEdits[3], r.spriteTop, r.spriteBottom);
        return;
    }
    // Edges edited as they are stored.
    for (QLineEdit* edit : m_spriteEdits)
        SetNumberRange<int32_t>(edit);
}

// "%04d" pads to four places including the sign: 7 shows as "[0007]" and -3 as "[-003]".
QString NPCTableEditorDlg::actEntry(const QVMOD_NPC_ACT_STRUCT& act) const
{
    char text[96];
    std::snprintf(text, sizeof text, "[%04d] %.63s", act.number, act.name);
    return text::fromBytes(text);
}

void NPCTableEditorDlg::ShowSelectedNpc()
{
    // The pages still show the previously displayed record at its act, so they are stored into it
    // before any other record is loaded.
    if (m_displayed >= 0 && size_t(m_displayed) < m_records.size())
        storePages(m_records[size_t(m_displayed)], m_currentAct - 1);
    const int sel = selection();
    if (sel < 0) {
        showNoRecord();
        return;
    }
    m_displayed = sel;
    // Raised while filling, so the edit, combo and act-list signals fired by these fills don't
    // write back into the record.
    m_loading = true;
    for (QWidget* control : recordControls())
        control->setEnabled(true);
    QVMOD_NPC_STRUCT& record = m_records[size_t(sel)];
    fillTestingSheets(record);
    setWindowTitle(QStringLiteral("NPC Table Editor - Entity %1").arg(sel));
    showRecordFields(record);
    loadPages(record, -1);
    // A surface or death graphic beyond its label list leaves its combo blank rather than pointing
    // at a wrong label.
    m_surface->setCurrentIndex(record.surface < m_surface->count() ? record.surface : -1);
    m_hurtSound->setCurrentIndex(record.hurtSound);
    m_deathSound->setCurrentIndex(record.deathSound);
    m_deathGraphic->setCurrentIndex(record.deathGraphic < 4 ? record.deathGraphic : -1);
    m_actList->clear();
    m_actList->addItem(QStringLiteral("Default"));
    for (const QVMOD_NPC_ACT_STRUCT& act : record.acts)
        m_actList->addItem(actEntry(act));
    m_actList->setCurrentRow(0);
    m_currentAct = 0;
    loadPreview(record);
    redrawPreview();
    m_loading = false;
    // Runs once m_loading is down, with the act list on row 0: it stores and reloads the default
    // act, then shows the act edits for Default.
    OnSelChangeActList();
}

std::vector<QWidget*> NPCTableEditorDlg::recordControls() const
{
    std::vector<QWidget*> controls{m_name, m_surface, m_hurtSound, m_deathSound, m_deathGraphic, m_testingSheet,
                                   m_tabs, m_actList, m_actName, m_actNumber};
    controls.insert(controls.end(), m_stats.begin(), m_stats.end());
    controls.insert(controls.end(), m_boxEdits.begin(), m_boxEdits.end());
    controls.insert(controls.end(), m_spriteEdits.begin(), m_spriteEdits.end());
    // The act buttons are found by object name, since only the constructor keeps pointers to them.
    for (int id : {1358, 1359})
        if (auto* button = findChild<QPushButton*>(idName(id)))
            controls.push_back(button);
    return controls;
}

void NPCTableEditorDlg::showNoRecord()
{
    // Fields left showing a record that no line is selected for would take edits that
    // reach nothing: with no line selected no record is shown.
    m_displayed = -1;
    const bool was = m_loading;
    m_loading = true;
    setWindowTitle(QStringLiteral("NPC Table Editor"));
    for (QLineEdit* edit : {m_name, m_actName, m_actNumber})
        edit->clear();
    for (QLineEdit* edit : m_stats)
        edit->clear();
    for (QLineEdit* edit : m_boxEdits)
        edit->clear();
    for (QLineEdit* edit : m_spriteEdits)
        edit->clear();
    for (QComboBox* combo : {m_surface, m_hurtSound, m_deathSound, m_deathGraphic})
        combo->setCurrentIndex(-1);
    m_testingSheet->clear();
    m_actList->clear();
    m_currentAct = 0;
    for (QWidget* control : recordControls())
        control->setEnabled(false);
    m_loading = was;
    redrawPreview();
}

void NPCTableEditorDlg::showLineAgain(int row)
{
    select(row >= 0 && row < m_npcList->count() ? row : -1);
    ShowSelectedNpc();
}

void NPCTableEditorDlg::showActEdits()
{
    const bool was = m_loading;
    m_loading = true;
    QVMOD_NPC_STRUCT* record = selectedRecord();
    // Row 0 of the act list is the default act, which has no name or number of its own: its edits
    // are disabled and show placeholder text.
    if (record && m_currentAct > 0 && size_t(m_currentAct - 1) < record->acts.size()) {
        const QVMOD_NPC_ACT_STRUCT& act = record->acts[size_t(m_currentAct - 1)];
        m_actName->setEnabled(true);
        m_actNumber->setEnabled(true);
        m_actName->setText(fieldText(act.name, sizeof act.name));
        m_actNumber->setText(QString::number(act.number));
    } else {
        m_actName->setEnabled(false);
        m_actNumber->setEnabled(false);
        m_actName->setText(QStringLiteral("Default Act"));
        m_actNumber->setText(QStringLiteral("N/A"));
    }
    m_loading = was;
}

void NPCTableEditorDlg::OnSelChangeActList()
{
    QVMOD_NPC_STRUCT* record = selectedRecord();
    if (!record || m_loading)
        return;
    // No current row (-1) is treated as row 0, the default act. Each page stores the act being
    // left before it loads the new one.
    const int next = std::max(0, m_actList->currentRow());
    for (NpcEditorTabBase* page : m_pages) {
        page->StoreToRecord(*record, m_currentAct - 1);
        m_loading = true;
        page->LoadFromRecord(*record, next - 1);
        m_loading = false;
    }
    m_currentAct = next;
    showActEdits();
}

void NPCTableEditorDlg::OnAddAct()
{
    QVMOD_NPC_STRUCT* record = selectedRecord();
    if (!record || m_loading)
        return;
    // A new act starts from the record's own dirty and transmit nodes, numbered 0 and named "New
    // Act".
    QVMOD_NPC_ACT_STRUCT act;
    setName(act.name, sizeof act.name, "New Act");
    act.number = 0;
    act.dirtyNodes = record->dirtyNodes;
    act.transmitNodes = record->transmitNodes;
    record->acts.push_back(act);
    m_unsaved = true;
    m_loading = true;
    m_actList->addItem(actEntry(act));
    // The row is changed under m_loading so currentRowChanged doesn't switch acts as well; the
    // call below still sees the old m_currentAct, stores that act and loads the new last one.
    m_actList->setCurrentRow(m_actList->count() - 1);
    m_loading = false;
    OnSelChangeActList();
}

void NPCTableEditorDlg::OnRemoveAct()
{
    QVMOD_NPC_STRUCT* record = selectedRecord();
    if (!record || m_loading || m_currentAct <= 0 || size_t(m_currentAct - 1) >= record->acts.size())
        return;
    // Act n is acts[n - 1] and list row n. Its pages are not stored first, so their unsaved state
    // goes with it. Removing the act on row 1 returns to row 0, the default act, and loads the
    // pages with -1.
    record->acts.erase(record->acts.begin() + (m_currentAct - 1));
    m_unsaved = true;
    m_loading = true;
    delete m_actList->takeItem(m_currentAct);
    m_currentAct -= 1;
    m_actList->setCurrentRow(m_currentAct);
    m_loading = false;
    loadPages(*record, m_currentAct - 1);
    showActEdits();
}

void NPCTableEditorDlg::OnChangeActName()
{
    QVMOD_NPC_STRUCT* record = selectedRecord();
    if (!record || m_loading || m_currentAct <= 0 || size_t(m_currentAct - 1) >= record->acts.size())
        return;
    m_unsaved = true;
    QVMOD_NPC_ACT_STRUCT& act = record->acts[size_t(m_currentAct - 1)];
    // left(63) limits characters, then setName keeps at most 63 bytes of their encoding, so a name
    // whose bytes run longer is cut again by bytes.
    setName(act.name, sizeof act.name, text::toBytes(m_actName->text().left(63)));
    m_loading = true;
    m_actList->item(m_currentAct)->setText(actEntry(act));
    m_actList->setCurrentRow(m_currentAct);
    m_loading = false;
}

void NPCTableEditorDlg::OnChangeActNumber()
{
    QVMOD_NPC_STRUCT* record = selectedRecord();
    if (!record || m_loading || m_currentAct <= 0 || size_t(m_currentAct - 1) >= record->acts.size())
        return;
    m_unsaved = true;
    QVMOD_NPC_ACT_STRUCT& act = record->acts[size_t(m_currentAct - 1)];
    // The edit's range was set to int32_t in the constructor, so the value fits act.number.
    act.number = static_cast<int32_t>(NumberFieldValue(m_actNumber));
    m_loading = true;
    m_actList->item(m_currentAct)->setText(actEntry(act));
    m_actList->setCurrentRow(m_currentAct);
    m_loading = false;
}

void NPCTableEditorDlg::OnFieldEdited(int id, const QLineEdit* edit)
{
    QVMOD_NPC_STRUCT* record = selectedRecord();
    if (!record || m_loading)
        return;
    m_unsaved = true;
    // Each field takes only what its record field holds, so no cast below loses anything.
    const int64_t v = NumberFieldValue(edit);
    QVMOD_NPC_STRUCT& r = *record;
    switch (id) {
    case 1135: r.life = static_cast<uint16_t>(v); break;
    case 1136: r.attack = static_cast<int32_t>(v); break;
    case 1137: r.experience = static_cast<int32_t>(v); break;
    case 1146: r.hitBoxLeft = static_cast<uint8_t>(v); break;
    case 1145: r.hitBoxTop = static_cast<uint8_t>(v); break;
    case 1147: r.hitBoxRight = static_cast<uint8_t>(v); break;
    case 1148: r.hitBoxBottom = static_cast<uint8_t>(v); break;
    case 1150: r.displayBoxLeft = static_cast<uint8_t>(v); break;
    case 1149: r.displayBoxTop = static_cast<uint8_t>(v); break;
    case 1151: r.displayBoxRight = static_cast<uint8_t>(v); break;
    case 1152: r.displayBoxBottom = static_cast<uint8_t>(v); break;
    // Moving keeps the size in width-and-height mode; the fields take only what keeps the
    // far edges within their 32 bits.
    case 1350:
        // The far edge is worked out from the old left before the left is overwritten. For
        // example, left 10 and right 26 give size 16; with x set to 40, the right edge becomes 56.
        if (g_Options.editRectsAsXYWH)
            r.spriteRight = SpanFarEdge(v, SpanSize(r.spriteLeft, r.spriteRight));
        r.spriteLeft = static_cast<int32_t>(v);
        break;
    case 1351:
        if (g_Options.editRectsAsXYWH)
            r.spriteBottom = SpanFarEdge(v, SpanSize(r.spriteTop, r.spriteBottom));
        r.spriteTop = static_cast<int32_t>(v);
        break;
    case 1352: r.spriteRight = g_Options.editRectsAsXYWH ? SpanFarEdge(r.spriteLeft, v) : static_cast<int32_t>(v); break;
    case 1353: r.spriteBottom = g_Options.editRectsAsXYWH ? SpanFarEdge(r.spriteTop, v) : static_cast<int32_t>(v); break;
    default: return;
    }
    // Ids from 1350 up are the sprite fields, whose allowed ranges depend on one another.
    if (id >= 1350)
        keepSpritePlacesInRange(r);
    // Ids from 1145 up are the box and sprite fields shown in the preview; the stats (1135 to
    // 1137) don't change it.
    if (id >= 1145)
        redrawPreview();
}

void NPCTableEditorDlg::OnChangeName()
{
    QVMOD_NPC_STRUCT* record = selectedRecord();
    if (!record || m_loading)
        return;
    m_unsaved = true;
    const int sel = selection();
    setName(record->name, sizeof record->name, text::toBytes(m_name->text().left(63)));
    m_loading = true;
    UpdateListEntry(sel);
    // Reselects the line whose text changed, under m_loading, so the selection-follow callback
    // doesn't show the record again.
    select(sel);
    m_loading = false;
    redrawPreview();
}

void NPCTableEditorDlg::OnComboChanged(int id)
{
    QVMOD_NPC_STRUCT* record = selectedRecord();
    // The testing sheet is checked before the m_loading test, so the preview repaints even while a
    // record is being filled; the record changes only on a user's choice.
    if (id == 1142) {
        if (record && !m_loading && m_testingSheet->currentIndex() >= 0) {
            m_unsaved = true;
            record->testingSheet = m_testingSheet->currentIndex();
            loadPreview(*record);
        }
        redrawPreview();
        return;
    }
    if (!record || m_loading)
        return;
    m_unsaved = true;
    switch (id) {
    case 1141:
        if (m_surface->currentIndex() >= 0) {
            record->surface = static_cast<uint8_t>(m_surface->currentIndex());
            // A new surface lists other sheets, so the whole record is shown again:
            // ShowSelectedNpc stores the pages, refills the testing sheets and reloads the
            // preview.
            ShowSelectedNpc();
        }
        break;
    // A blank combo (-1) stores 0.
    case 146: record->hurtSound = static_cast<uint8_t>(std::max(0, m_hurtSound->currentIndex())); break;
    case 147: record->deathSound = static_cast<uint8_t>(std::max(0, m_deathSound->currentIndex())); break;
    case 148: record->deathGraphic = static_cast<uint8_t>(std::max(0, m_deathGraphic->currentIndex())); break;
    default: break;
    }
}

void NPCTableEditorDlg::loadPreview(const QVMOD_NPC_STRUCT& record)
{
    std::string why;
    LoadSurfacePreview(m_preview, record.surface, record.testingSheet, &why);
    // The refusal box appears once per path in each open, since Reopen clears m_refusedPictures.
    if (!why.empty() && m_refusedPictures.insert(m_preview.path).second)
        tables::ShowPictureRefusal(this, m_preview.path, why);
}

void NPCTableEditorDlg::redrawPreview() { m_previewBox->update(); }

void NPCTableEditorDlg::DrawSpritePreview(QPainter& painter)
{
    if (m_records.empty())
        return;
    // With no line selected, record 0 is drawn.
    const int sel = selection();
    const QVMOD_NPC_STRUCT& r = m_records[size_t(sel < 0 ? 0 : sel)];
    const TolvaBitMap* picture = &m_preview;
    const int s = r.surface;
    // Surfaces 2, 21 and 22, and any from 32 up, always use the loaded testing sheet; others
    // prefer the open mod's loaded surface when it holds a picture, and otherwise use the testing
    // sheet too.
    if (s != 2 && s != 21 && s != 22 && s < 32) {
        const TolvaBitMap* surface = g_OpenMod.Surface(s);
        if (surface && !surface->IsNull())
            picture = surface;
    }
    if (picture->IsNull())
        return;
    const QRect client = m_previewBox->rect();
    painter.fillRect(client, Qt::black);
    // Edges from a mod file can lie anywhere: only a rectangle near the origin is drawn.
    if (!tables::IsDrawableRect(r.spriteLeft, r.spriteTop, r.spriteRight, r.spriteBottom))
        return;
    const int w = r.spriteRight - r.spriteLeft;
    const int h = r.spriteBottom - r.spriteTop;
    const int m = std::max(w, h);
    // A rectangle without size gives no scale: only the background is drawn.
    if (m <= 0 || w <= 0 || h <= 0)
        return;
    const int windowWidth = m_previewBox->width();
    const int windowHeight = m_previewBox->height();
    // The longer side fills the box. For example, a 16 by 32 sprite gives m 32 and f 4, so height
    // 128 and width 64, placed at left 32 and top 0; a 32 by 16 sprite gives width 128, height 64
    // and top 32.
    const float f = float(windowWidth) / float(m);
    int width, height;
    if (w >= h) {
        width = windowWidth;
        height = int(float(h) * f);
    } else {
        height = windowWidth;
        width = int(float(w) * f);
    }
    const int left = client.left() + (std::max(width, windowWidth) / 2 - std::min(width, windowWidth) / 2);
    const int top = client.top() + (std::max(height, windowHeight) / 2 - std::min(height, windowHeight) / 2);
    const gfx::Bitmap& bitmap = picture->bitmap();
    const QImage source = bitmap.hasAlpha() ? bitmap.image() : bitmap.displayImage();
    painter.drawImage(QRect(left, top, width, height), source, QRect(r.spriteLeft, r.spriteTop, w, h));

    // Screen pixels per sprite pixel, 4 in the examples above; the boxes are measured outward from
    // the drawn sprite's centre.
    const float sx = float(width) / float(w);
    const float sy = float(height) / float(h);
    const int cx = left + width / 2;
    const int cy = top + height / 2;
    auto drawBox = [&](uint8_t bl, uint8_t bt, uint8_t br, uint8_t bb, QColor colour) {
        // A box of all zeros is no box: nothing is drawn for it.
        if (bl == 0 && bt == 0 && br == 0 && bb == 0)
            return;
        int l = cx - int(std::lround(bl * sx));
        int t = cy - int(std::lround(bt * sy));
        int rr = cx + int(std::lround(br * sx));
        int b = cy + int(std::lround(bb * sy));
        // Edges are kept inside the preview; a right or bottom edge may reach one past the last
        // pixel, and the width and height minus one below then put the outline's last column on
        // that last pixel.
        l = std::clamp(l, client.left(), client.right());
        rr = std::clamp(rr, client.left(), client.right() + 1);
        t = std::clamp(t, client.top(), client.bottom());
        b = std::clamp(b, client.top(), client.bottom() + 1);
        if (rr <= l || b <= t)
            return;
        painter.setPen(colour);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(l, t, rr - l - 1, b - t - 1).normalized().adjusted(0, 0, 0, 0));
    };
    // The display box is drawn first, so the red hit box lies on top where the two share pixels.
    drawBox(r.displayBoxLeft, r.displayBoxTop, r.displayBoxRight, r.displayBoxBottom, QColor(0, 255, 0));
    drawBox(r.hitBoxLeft, r.hitBoxTop, r.hitBoxRight, r.hitBoxBottom, QColor(255, 0, 0));
}

void NPCTableEditorDlg::OnSave()
{
    WriteBackToMod();
    // done closes the editor directly, without the save question that reject asks.
    done(QDialog::Accepted);
}

void NPCTableEditorDlg::WriteBackToMod()
{
    // The shown pages may hold edits not yet stored, so they go into the displayed record before
    // the copy is written out.
    if (m_displayed >= 0 && size_t(m_displayed) < m_records.size())
        storePages(m_records[size_t(m_displayed)], m_currentAct - 1);
    ModConfigResource& mod = g_OpenMod.config;
    // The mod's NPC list is replaced as a whole, so deletions and reorderings in the editor carry
    // over.
    mod.npcs.clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        const QVMOD_NPC_STRUCT& record = m_records[i];
        console::printf("NPC # %04d: (\"%.63s\" === %.63s)\r\n", int(i), record.name, record.category);
        // Acts are copied as they are: two acts with the same number stay two acts.
        mod.npcs.push_back(record);
    }
    if (g_CurrentNpcNameTable)
        g_CurrentNpcNameTable->Refresh();
    // The open mod changed: the main window must ask before it is lost.
    if (g_MainDlg)
        g_MainDlg->setModModified(true);
}

void NPCTableEditorDlg::reject()
{
    // Cancel keeps the editor open, Yes writes back and closes, and No closes while the edits stay
    // only in m_records, which Reopen replaces from the mod.
    if (m_unsaved) {
        const ui::Answer answer = ui::messageBox(this, QStringLiteral("Do you want to save your changes?"),
                                                 ui::caption(), ui::Buttons::YesNoCancel,
                                                 ui::Icon::Question);
        if (answer == ui::Answer::Cancel)
            return;
        if (answer == ui::Answer::Yes)
            WriteBackToMod();
    }
    QDialog::reject();
}

void NPCTableEditorDlg::done(int result)
{
    // The editor is kept between opens; its preview is loaded again when it reopens.
    m_preview = TolvaBitMap();
    QDialog::done(result);
}

void NPCTableEditorDlg::closeEvent(QCloseEvent* event)
{
    // The close is ignored and handed to reject, so closing the window goes through the same save
    // question as Escape.
    event->ignore();
    reject();
}

} // namespace tolva::tables
