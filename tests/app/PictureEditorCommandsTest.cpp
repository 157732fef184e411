// Edit Tile Set, Edit Sprite Set and Edit Background from the main window: each opens the
// selected entry's picture in its editor, and what the editor saves lands in the mod.
#include "mapedit/PBMEditorDlg.h"
#include "mapedit/TileTypeSelectDlg.h"
#include "mapedit/TilesetEditorDlg.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/HostileMod.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QSlider>
#include <filesystem>
#include <functional>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;
namespace gfx = tolva::gfx;

namespace {
// Fixture over MainWindowTest that gives the open mod one sprite sheet, one background and one
// tileset. Each picture is a single flat colour, so any dot an editor changes stands out from the
// rest.
class PictureEditorCommandsTest : public MainWindowTest {
protected:
    // Opens the main window on a fresh mod and writes each picture where its command looks for it.
    // Sheets go to Npc/Npc<name>.png, backgrounds to bk<name>.png at the mod root, and tilesets to
    // Stage/Prt<name>.png with a Stage/<name>.qva beside them. The lists are refilled only after
    // the entries are added, so the new names show in them. modPath is set last, once every
    // assertion has passed.
    void openModWithPictures()
    {
        const std::string mod = makeMod();
        setStartupMod(mod);
        open();
        ASSERT_TRUE(tolva::fs::makeDirectories(mod + "/Npc"));
        ASSERT_TRUE(tolva::fs::makeDirectories(mod + "/Stage"));
        ASSERT_TRUE(writePicture(mod + "/Npc/NpcMine.png", flatPicture(32, 32, gfx::rgb(1, 2, 3))));
        ASSERT_TRUE(writePicture(mod + "/bkSky.png", flatPicture(40, 30, gfx::rgb(4, 5, 6))));
        ASSERT_TRUE(writePicture(mod + "/Stage/PrtTiles.png", flatPicture(64, 32, gfx::rgb(7, 8, 9))));
        // A types file of 32 zero bytes; the tileset test later checks that a save keeps this
        // size.
        ASSERT_TRUE(writeBytes(mod + "/Stage/Tiles.qva", std::string(32, '\0')));
        tolva::console::Capture quiet;
        g_OpenMod.config.AddSpritesheet("Mine");
        g_OpenMod.config.AddBackground("Sky");
        g_OpenMod.config.AddTileset("Tiles");
        window->RefreshLists();
        modPath = mod;
    }
    // Makes the one line whose text matches exactly the current item. A missing or repeated name
    // fails the test, and the name is shown in the message.
    void select(QListWidget* list, const QString& text)
    {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        list->setCurrentItem(items.first());
    }
    std::string modPath;
};
} // namespace

TEST_F(PictureEditorCommandsTest, WithoutASelectionEachCommandAsksForOne)
{
    openModWithPictures();
    struct Case {
        int id;
        const char* text;
    };
    // Each command comes as two ids, the button and the list's context-menu entry. Both must ask
    // for a selection with the same text.
    const Case cases[] = {{IDC_EDIT_TILESET, "Select a tileset first."},
                          {ID_CTX_EDIT_TILESET, "Select a tileset first."},
                          {IDC_EDIT_SPRITESET, "Select a sprite set first."},
                          {ID_CTX_EDIT_SPRITESET, "Select a sprite set first."},
                          {IDC_EDIT_BACKGROUND, "Select a background first."},
                          {ID_CTX_EDIT_BACKGROUND, "Select a background first."}};
    // All three lists lose their selection, so none of the six commands has a line to open.
    for (QListWidget* list : {window->m_TileSetList, window->m_SpriteSetList, window->m_BackgroundList})
        list->clearSelection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh ScriptedUi on each turn keeps prompts() to this command's boxes alone. The count
        // of one shows that no editor dialog followed the error.
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, c.text);
        window->OnCommand(c.id);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].text, c.text);
        EXPECT_EQ(ui.prompts()[0].caption, "Error");
    }
}

TEST_F(PictureEditorCommandsTest, SpriteSheetAndBackgroundOpenInTheImageEditorAndSaveBack)
{
    openModWithPictures();
    struct Case {
        QListWidget* list;
        QString name;
        int command;
        const char* title;
        std::string file;
        QSize size;
    };
    // The two pictures differ in size (32 x 32 against 40 x 30), so the width and height checks
    // tell which file the editor loaded.
    const Case cases[] = {
        {window->m_SpriteSetList, "Mine", IDC_EDIT_SPRITESET, "Sprite Editor", modPath + "/Npc/NpcMine.png", {32, 32}},
        {window->m_BackgroundList, "Sky", ID_CTX_EDIT_BACKGROUND, "Background Editor", modPath + "/bkSky.png", {40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        select(c.list, c.name);
        ScriptedUi ui;
        // The answer drives the editor as a user would: it sets a slider, presses on one dot,
        // saves, then exits. It then returns the dialog's own result to the command that opened
        // it.
        ui.answerDialog([&](QDialog& d) {
            auto& editor = dynamic_cast<PBMEditorDlg&>(d);
            editor.show();
            EXPECT_EQ(editor.windowTitle(), c.title);
            EXPECT_EQ(editor.m_Image.GetWidth(), c.size.width());
            EXPECT_EQ(editor.m_Image.GetHeight(), c.size.height());
            // After this slider is set to 250, the dot painted below is expected to read back as
            // rgb(250, 0, 0) from disk.
            editor.m_PalettePanel->findChild<QSlider*>(QStringLiteral("id1175"))->setValue(250);
            sendMove(editor.View(), {6, 6}, Qt::NoButton);   // the mouse over the dot first
            sendPress(editor.View(), {6, 6});   // dot (3, 3) at zoom 2
            // Save runs before Exit, so Exit finds nothing unsaved. A pending() of zero afterwards
            // shows that no scripted answer was left unused.
            editor.OnCommand(pictureedit::ID_FILE_SAVE);
            editor.OnCommand(pictureedit::ID_FILE_EXIT);
            EXPECT_FALSE(editor.isVisible());
            return editor.result();
        });
        window->OnCommand(c.command);
        EXPECT_EQ(ui.pending(), 0u);
        // Reloading from disk checks two dots. (3, 3) must carry the painted colour, while its
        // neighbour (4, 3) keeps the fill of the picture that was opened, so only one dot changed.
        TolvaBitMap saved;
        ASSERT_TRUE(saved.Load(c.file));
        EXPECT_EQ(saved.GetPixel(3, 3), gfx::rgb(250, 0, 0));
        EXPECT_EQ(saved.GetPixel(4, 3), c.command == IDC_EDIT_SPRITESET ? gfx::rgb(1, 2, 3) : gfx::rgb(4, 5, 6));
    }
}

TEST_F(PictureEditorCommandsTest, TheLineReachedByTheMouseIsThePictureOpened)
{
    openModWithPictures();
    // Three sheets and three backgrounds told apart by their widths.
    for (const char* name : {"Ore", "Gem"}) {
        // 'O' picks Ore at 48 dots wide, otherwise Gem at 64. With Mine at 32 and Sky at 40, each
        // entry of a list has its own width.
        const int width = name[0] == 'O' ? 48 : 64;
        ASSERT_TRUE(writePicture(modPath + "/Npc/Npc" + name + ".png", flatPicture(width, 16, gfx::rgb(1, 1, 1))));
        ASSERT_TRUE(writePicture(modPath + "/bk" + name + ".png", flatPicture(width, 16, gfx::rgb(2, 2, 2))));
        tolva::console::Capture quiet;
        g_OpenMod.config.AddSpritesheet(name);
        g_OpenMod.config.AddBackground(name);
    }
    window->RefreshLists();
    ASSERT_TRUE(windowinput::showWindowOf(window.get()));
    using windowinput::LineStep;
    struct Case {
        QListWidget* list;
        int command;
    };
    const Case lists[] = {{window->m_SpriteSetList, IDC_EDIT_SPRITESET}, {window->m_BackgroundList, IDC_EDIT_BACKGROUND}};
    for (const Case& c : lists) {
        // Maps a row back to the width its picture was written with, so the width of the opened
        // image names the row it came from.
        auto widthOf = [&](int row) {
            const QString name = c.list->item(row)->text();
            return name == "Ore" ? 48 : name == "Gem" ? 64 : c.command == IDC_EDIT_SPRITESET ? 32 : 40;
        };
        // value(0) yields a null item when the name is missing, and row() of that is -1, which the
        // assertion below catches.
        auto row = [&](const char* name) { return c.list->row(c.list->findItems(name, Qt::MatchExactly).value(0)); };
        const int mine = row(c.command == IDC_EDIT_SPRITESET ? "Mine" : "Sky"), ore = row("Ore"), gem = row("Gem");
        ASSERT_TRUE(mine >= 0 && ore >= 0 && gem >= 0) << lines(c.list).join(" | ").toStdString();
        // Each step ends on another row than the one before: gem, then mine, then a drag from ore
        // to mine, then a drag from mine to gem. A command that opened the previous line would
        // therefore show the wrong width.
        const LineStep steps[] = {{LineStep::Click, gem}, {LineStep::Click, mine}, {LineStep::Drag, ore, mine},
                                  {LineStep::Drag, mine, gem}};
        for (const LineStep& step : steps) {
            SCOPED_TRACE(testing::Message() << c.command << ": kind " << step.kind << " to " << step.row);
            windowinput::reachLine(c.list, step);
            int width = 0;
            ScriptedUi ui;
            // Rejecting closes the editor at once; only the width of the picture handed to it is
            // recorded.
            ui.answerDialog([&](QDialog& d) {
                width = dynamic_cast<PBMEditorDlg&>(d).m_Image.GetWidth();
                return int(QDialog::Rejected);
            });
            window->OnCommand(c.command);
            EXPECT_EQ(width, widthOf(step.row));
            ScriptedUi again;
            again.answerDialog([&](QDialog& d) {
                width = dynamic_cast<PBMEditorDlg&>(d).m_Image.GetWidth();
                return int(QDialog::Rejected);
            });
            // A double click on the same line must open the same picture as the command. The
            // second ScriptedUi answers that dialog.
            windowinput::doubleClick(c.list->viewport(), c.list->visualItemRect(c.list->item(step.row)).center());
            EXPECT_EQ(width, widthOf(step.row));
        }
    }
}

TEST_F(PictureEditorCommandsTest, APictureThatDoesNotLoadIsReportedWithItsPathAndWhy)
{
    openModWithPictures();
    const std::string path = modPath + "/Npc/NpcMine.png";
    // Each case leaves the sheet's file unreadable in its own way and gives the reason expected
    // below the path. The oversize case is a sparse file of 100 MiB, 104857600 bytes, that starts
    // with a PNG signature.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"no picture", [&] { ASSERT_TRUE(writeBytes(path, "not a picture")); },
         "\"" + path + "\" holds no picture the editor reads: a whole PNG or BMP file of at most 16384 x 16384 dots."},
        {"over the picture limit", [&] { WriteSparseFile(path, std::string("\x89PNG\r\n\x1a\n", 8), 100ull << 20); },
         "The picture \"" + path + "\" is too large: 100.0 MiB (104857600 bytes); a picture may be at most 64.0 MiB "
                                   "(67112960 bytes)."},
        {"a folder", [&] { std::filesystem::create_directories(path); }, "\"" + path + "\" is a folder, not a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left, a file or a folder, so each case starts with
        // nothing at the path.
        std::filesystem::remove_all(path);
        c.make();
        select(window->m_SpriteSetList, "Mine");
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, QString::fromStdString(path));
        tolva::console::Capture quiet;
        window->OnCommand(ID_CTX_EDIT_SPRITESET);
        // Exactly one box means no editor was opened on the failed load.
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].caption, "Error loading file");
        // The path as the text, and why below it.
        EXPECT_EQ(ui.prompts()[0].text.toStdString(), path + "\n\n" + c.why);
    }
    std::filesystem::remove_all(path);
}

TEST_F(PictureEditorCommandsTest, TheTilesetOpensInTheTilesetEditorAndItsTypesAreSaved)
{
    openModWithPictures();
    select(window->m_TileSetList, "Tiles");
    ScriptedUi ui;
    ui.answerDialog([&](QDialog& d) {
        auto& editor = dynamic_cast<TilesetEditorDlg&>(d);
        editor.show();
        // The 64 x 32 picture is expected to make 8 tiles, which matches a 4 x 2 grid of 16-dot
        // tiles.
        EXPECT_EQ(editor.m_Tileset.tileCount, 8);
        // The inner ScriptedUi answers what the editor itself opens: the type popup raised by the
        // context menu, and the save question that comes on Exit.
        ScriptedUi inner;
        inner.answerDialog([](QDialog& p) {
            auto& popup = dynamic_cast<TileTypeSelectDlg&>(p);
            popup.show();
            sendRelease(&popup, {3 * 16 + 2, 16 + 2});   // type 19
            return popup.result();
        });
        // Mouse positions are scaled by the editor's zoom, so the same tile is hit at whatever
        // zoom the editor opens.
        const int z = editor.m_Zoom;
        sendMove(editor.View(), {(16 + 3) * z, (16 + 3) * z}, Qt::NoButton);   // the mouse over the tile first
        sendContextMenu(editor.View(), {(16 + 3) * z, (16 + 3) * z});   // tile (1, 1): index 5
        // Exit without a Save asks whether to save, and Yes is what writes the types file.
        inner.answerMessage(Answer::Yes, "Do you want to save your changes?");
        editor.OnCommand(pictureedit::ID_FILE_EXIT);
        return editor.result();
    });
    window->OnCommand(IDC_EDIT_TILESET);
    EXPECT_EQ(ui.pending(), 0u);
    // The file must keep its 32 bytes, and the byte at offset 16 + 1 must hold the chosen type 19.
    const std::string qva = readBytes(modPath + "/Stage/Tiles.qva");
    ASSERT_EQ(qva.size(), 32u);
    EXPECT_EQ(uint8_t(qva[16 + 1]), 19);
}
