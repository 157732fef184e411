// The picture editors and the mod's one picture budget, reached as a user reaches them: a
// click on a line of the main window's lists and on its Edit button. The picture an editor
// opens takes its share of what the mod's pictures may decode to while the editor is open,
// one over what is left is refused with a box naming it, and a resize takes its share too.
#include "mapedit/PBMEditorDlg.h"
#include "mapedit/TilesetEditorDlg.h"
#include "model/TileTypeTable.h"
#include "tests/mapedit/MapWindowsFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/WindowInput.h"
#include "widgets/ResizeDlg.h"

#include <QAction>
#include <QPushButton>
#include <optional>

using namespace tolva;
using namespace tolva::app;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {
// The budget's text of a picture refused at its load, as the mod's load says it too.
std::string notLoaded(const std::string& path, int64_t bytes, int64_t left)
{
    return "The picture \"" + path + "\" was not loaded: it takes " + fs::shortSizeText(uint64_t(bytes)) +
           " in memory, more than the " + fs::shortSizeText(uint64_t(left)) +
           " left of the 128 MiB all pictures of a mod may take.";
}

class PictureBudgetTest : public MapWindowsTest {
protected:
    // The mod of the map fixture's pictures, with one of its maps open in the map editor,
    // the main window on the screen.
    void openWithAMap()
    {
        openWithPictures();
        if (HasFatalFailure())
            return;
        {
            console::Capture quiet;
            g_OpenMod.config.AddTileset("Cave");
            g_OpenMod.config.AddSpritesheet("One");
            g_OpenMod.config.AddBackground("Blue");
        }
        const int map = pictures.addMap("first", "First", 12, 10);
        window->RefreshLists();
        ASSERT_TRUE(windowinput::showWindowOf(window.get()));
        beforeMap = g_OpenMod.pictureBudget.left();
        windowinput::clickLine(window->m_MapList, map);
        clickButton(mainwnd::IDC_EDIT_MAP);
        ASSERT_EQ(tabs->count(), 1);
        window->activateWindow();
    }
    int64_t beforeMap = 0;   // what was left before the map opened

    // A click on the named line of a list and on the list's Edit button.
    void clickEdit(QListWidget* list, const std::string& name, int command)
    {
        const auto items = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name;
        windowinput::clickLine(list, list->row(items.first()));
        clickButton(command);
    }

    // Takes all of what is left of the mod's budget but `leaving` bytes.
    void holdAllBut(int64_t leaving)
    {
        held = g_OpenMod.pictureBudget.take(g_OpenMod.pictureBudget.left() - leaving);
        ASSERT_TRUE(held);
    }

    // The three editors, each on a picture of the fixture: the line, its command and its file.
    struct Editor {
        const char* what;
        QListWidget* list;
        std::string name;
        int command;
        std::string file;
        int width, height;
    };
    std::vector<Editor> editors() const
    {
        return {{"tileset editor", window->m_TileSetList, "Cave", mainwnd::IDC_EDIT_TILESET,
                 modA + "/Stage/PrtCave.png", 64, 32},
                {"sprite editor", window->m_SpriteSetList, "One", mainwnd::IDC_EDIT_SPRITESET,
                 modA + "/Npc/NpcOne.png", 64, 64},
                {"background editor", window->m_BackgroundList, "Blue", mainwnd::IDC_EDIT_BACKGROUND,
                 modA + "/bkBlue.png", 24, 20}};
    }
    static TolvaBitMap& pictureOf(QDialog& d)
    {
        if (auto* tileset = dynamic_cast<TilesetEditorDlg*>(&d))
            return tileset->m_Tileset.picture;
        return dynamic_cast<PBMEditorDlg&>(d).m_Image;
    }

    std::optional<PictureBudget::Share> held;
};
} // namespace

// The map open in the map editor holds the shares of its tileset, background and both
// sprite sheets (the sheets, read again by the editor, replace theirs).
TEST_F(PictureBudgetTest, AMapOpenInTheMapEditorHoldsTheSharesOfAllItsPictures)
{
    openWithAMap();
    const int64_t pictures = (64 * 32 + 24 * 20 + 2 * 64 * 64) * 4;
    EXPECT_EQ(g_OpenMod.pictureBudget.left(), beforeMap - pictures);
}

// A small file can stand for a picture of 128 MiB: with the map's pictures holding their
// shares, what is left is less, and each editor is refused with the box naming the file
// and why; nothing opens and nothing of the budget is taken.
TEST_F(PictureBudgetTest, APictureEditorOnAPictureOverWhatIsLeftIsRefusedWithTheBoxNamingItsFile)
{
    openWithAMap();
    // A header of 8192 x 4096 dots and nothing after it.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x20\0\0\0\x10\0\x08\x06\0\0\0\0\0\0\0", 33);
    for (const Editor& e : editors()) {
        SCOPED_TRACE(e.what);
        const std::string before = readBytes(e.file);
        ASSERT_TRUE(fs::replaceFileAtomically(e.file, png));
        const int64_t left = g_OpenMod.pictureBudget.left();
        ASSERT_LT(left, EditorMod::kPictureBudget);
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::Ok, QStringLiteral("was not loaded"));
            clickEdit(e.list, e.name, e.command);
            ASSERT_EQ(ui.prompts().size(), 1u);
            EXPECT_EQ(ui.prompts()[0].caption, "Error loading file");
            EXPECT_EQ(ui.prompts()[0].text.toStdString(), e.file + "\n\n" + notLoaded(e.file, 128ll << 20, left));
        }
        EXPECT_EQ(g_OpenMod.pictureBudget.left(), left);
        ASSERT_TRUE(fs::replaceFileAtomically(e.file, before));
    }
}

// An editor's picture holds its share while the editor is open and gives it back when it
// closes: with room left for one copy of the picture, the editor opens, closes and opens
// again, and the budget is whole again after each close.
TEST_F(PictureBudgetTest, AClosedPictureEditorGivesItsShareBackSoItOpensAgain)
{
    openWithAMap();
    for (const Editor& e : editors()) {
        SCOPED_TRACE(e.what);
        const int64_t bytes = int64_t(e.width) * e.height * 4;
        holdAllBut(bytes + bytes / 2);
        const int64_t left = g_OpenMod.pictureBudget.left();
        for (int time = 0; time < 2; ++time) {
            SCOPED_TRACE(time);
            int opened = 0;
            ScriptedUi ui;
            ui.answerDialog([&](QDialog& d) {
                ++opened;
                EXPECT_EQ(pictureOf(d).GetWidth(), e.width);
                EXPECT_EQ(g_OpenMod.pictureBudget.left(), left - bytes);
                return int(QDialog::Rejected);
            });
            clickEdit(e.list, e.name, e.command);
            EXPECT_EQ(opened, 1);
            EXPECT_EQ(g_OpenMod.pictureBudget.left(), left);
        }
        held.reset();
    }
}

// Resize in each editor: the picture the editor holds and the new one are both held while
// the new one is made, so a size whose picture would take more than is left beside the
// editor's own share is refused in the box, which names the file and stays open with what
// was typed, and the picture keeps its size and its dots; the largest size that fits is
// taken, all of what was left for a moment, and the old picture's share comes back.
TEST_F(PictureBudgetTest, AResizePastWhatIsLeftBesideThePictureIsRefusedAndThePictureKeepsItsSize)
{
    openWithAMap();
    struct Case {
        const char* what;
        int editor;   // of editors()
        const char* over;
        const char* fits;
        int overWidth, overHeight, fitWidth, fitHeight;
    };
    // Room beside the picture for the size that fits and no more: the tileset's 8 tiles of 4
    // columns may become 12 (3 rows) but not 16; the sheet of 64 x 64 may become 64 x 96 but
    // not 65 x 96.
    const Case cases[] = {{"tileset editor", 0, "16", "12", 64, 64, 64, 48},
                          {"sprite editor", 1, "65", "64", 65, 96, 64, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Editor e = editors()[size_t(c.editor)];
        const int64_t bytes = int64_t(e.width) * e.height * 4;
        const int64_t fitBytes = int64_t(c.fitWidth) * c.fitHeight * 4;
        holdAllBut(bytes + fitBytes);
        const int64_t left = g_OpenMod.pictureBudget.left();
        const bool tileset = c.editor == 0;
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            auto& editor = dynamic_cast<PictureEditorBase&>(d);
            editor.show();
            TolvaBitMap& picture = pictureOf(d);
            const std::vector<uint8_t> dots = *picture.bitmap().encodePng();
            {
                ScriptedUi inner;
                inner.answerDialog([&](QDialog& r) {
                    const int result = tileset ? answerResize(r, c.over) : answerResize(r, c.over, "96");
                    EXPECT_TRUE(r.isVisible()) << "the box stays open";
                    return result;
                });
                inner.answerMessage(Answer::Ok, QStringLiteral("keeps its size"));
                editor.Action(pictureedit::ID_TOOLS_RESIZE)->trigger();
                EXPECT_EQ(inner.prompts().size(), 2u);
                EXPECT_EQ(inner.prompts().back().text.toStdString(),
                          "The picture \"" + e.file + "\" keeps its size: at " + std::to_string(c.overWidth) + " x " +
                              std::to_string(c.overHeight) + " dots it takes " +
                              fs::shortSizeText(uint64_t(c.overWidth) * uint64_t(c.overHeight) * 4) +
                              " in memory, more than the " + fs::shortSizeText(uint64_t(fitBytes)) +
                              " left of the 128 MiB all pictures of a mod may take.");
            }
            EXPECT_EQ(picture.GetWidth(), e.width);
            EXPECT_EQ(picture.GetHeight(), e.height);
            EXPECT_TRUE(*picture.bitmap().encodePng() == dots) << "the dots changed";
            EXPECT_EQ(g_OpenMod.pictureBudget.left(), left - bytes);
            {
                ScriptedUi inner;
                inner.answerDialog([&](QDialog& r) {
                    return tileset ? answerResize(r, c.fits) : answerResize(r, c.fits, "96");
                });
                editor.Action(pictureedit::ID_TOOLS_RESIZE)->trigger();
            }
            EXPECT_EQ(picture.GetWidth(), c.fitWidth);
            EXPECT_EQ(picture.GetHeight(), c.fitHeight);
            EXPECT_EQ(g_OpenMod.pictureBudget.left(), bytes);   // the old picture's share back
            editor.m_Modified = false;   // nothing to save
            editor.Action(pictureedit::ID_FILE_EXIT)->trigger();
            return editor.result();
        });
        clickEdit(e.list, e.name, e.command);
        EXPECT_EQ(ui.pending(), 0u);
        EXPECT_EQ(g_OpenMod.pictureBudget.left(), left);
        held.reset();
    }
}

// The sample game's mod with some of its maps open: every picture editor opens on every
// tileset, sprite sheet and background the mod lists, each taking only its own picture's
// share and giving it back.
TEST_F(PictureBudgetTest, EveryPictureEditorOpensOnEverySamplePictureWithMapsOpen)
{
    const std::string game = openSampleModWithThreeMapsOpen();
    ASSERT_FALSE(HasFailure());
    const int64_t left = g_OpenMod.pictureBudget.left();
    struct List {
        QListWidget* list;
        int command;
    };
    int opened = 0;
    for (const List& l : {List{window->m_TileSetList, mainwnd::IDC_EDIT_TILESET},
                          List{window->m_SpriteSetList, mainwnd::IDC_EDIT_SPRITESET},
                          List{window->m_BackgroundList, mainwnd::IDC_EDIT_BACKGROUND}}) {
        ASSERT_GT(l.list->count(), 0);
        for (int row = 0; row < l.list->count(); ++row) {
            SCOPED_TRACE(l.list->item(row)->text().toStdString());
            ScriptedUi ui;
            ui.answerDialog([&](QDialog& d) {
                const TolvaBitMap& picture = pictureOf(d);
                EXPECT_FALSE(picture.IsNull());
                EXPECT_EQ(g_OpenMod.pictureBudget.left(), left - int64_t(picture.GetWidth()) * picture.GetHeight() * 4);
                ++opened;
                return int(QDialog::Rejected);
            });
            windowinput::clickLine(l.list, row);
            clickButton(l.command);
            EXPECT_EQ(ui.pending(), 0u);
            EXPECT_EQ(g_OpenMod.pictureBudget.left(), left);
        }
    }
    EXPECT_EQ(opened, window->m_TileSetList->count() + window->m_SpriteSetList->count() +
                          window->m_BackgroundList->count());
}
