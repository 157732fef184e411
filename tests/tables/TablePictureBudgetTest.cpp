// The table editors and the mod's one picture budget, reached as a user reaches them: the
// main window's Edit Gameplay menu and its Edit NPC table button. A picture of the mod an
// editor loads takes its share while the editor is open and gives it back when it closes;
// one over what is left is not decoded, and one box names it, but the editor opens and works.
#include "tables/DlgBulletEditor.h"
#include "tables/NPCTableEditorDlg.h"
#include "tables/DlgWeaponEditor.h"
#include "model/TileTypeTable.h"
#include "tests/mapedit/MapWindowsFixture.h"
#include "tests/support/CharacterFile.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/WindowInput.h"
#include "tests/tables/NpcEditorTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

using namespace tolva;
using namespace tolva::app;
using namespace tolva::tables;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {
enum class Opens { Bullets, Weapons, NpcTable, Character };

class TablePictureBudgetTest : public MapWindowsTest {
protected:
    // The main window's way to the editor: its menu line or its button (the weapon editor
    // for a character, which is loaded inside it).
    void openEditor(Opens editor)
    {
        if (editor == Opens::NpcTable) {
            clickButton(mainwnd::IDC_EDIT_NPC_TABLE);
            return;
        }
        clickButton(mainwnd::IDC_EDIT_GAMEPLAY);
    }
    static void scriptMenu(ScriptedUi& ui, Opens editor)
    {
        if (editor == Opens::Bullets)
            ui.answerMenu(QStringLiteral("Edit Bullets"));
        else if (editor != Opens::NpcTable)
            ui.answerMenu(QStringLiteral("Edit Weapons"));
    }
    // A character of the mod's folder, its pictures written by the case.
    std::string writeCharacter()
    {
        CharacterFileSpec spec = SampleCharacterSpec(model::kCharacterFileVersion);
        const std::string folder = modA + "/Players/Tester";
        fs::makeDirectories(folder);
        EXPECT_TRUE(writeBytes(folder + "/Player.qvchar", BuildCharacterFile(spec)));
        return folder + "/Player.qvchar";
    }
    std::optional<PictureBudget::Share> held;
};

// The text of the box of a picture refused at its load: its path, and why below it.
std::string refusalBox(const std::string& path, int64_t bytes, int64_t left)
{
    return path + "\n\nThe picture \"" + path + "\" was not loaded: it takes " + fs::shortSizeText(uint64_t(bytes)) +
           " in memory, more than the " + fs::shortSizeText(uint64_t(left)) +
           " left of the 128 MiB all pictures of a mod may take.";
}
} // namespace

// For each picture of the mod a table editor loads: at 16 x 16 dots it holds its share while
// the editor is open and gives it back when it closes; with a header of 8192 x 4096 dots and
// the rest of the budget taken it is refused undecoded with one box naming it, and the
// editor still opens, its name field changes the working copy (closing asks to save) and
// closing leaves the budget as it was.
TEST_F(TablePictureBudgetTest, AModPictureOfATableEditorTakesItsShareAndOneOverWhatIsLeftIsRefused)
{
    openWithPictures();
    ASSERT_FALSE(HasFatalFailure());
    {
        QVMOD_NPC_STRUCT a = sampleNpc(1), b = sampleNpc(2);
        a.surface = b.surface = 20;   // the mod's Npc/NpcSym.png
        g_OpenMod.config.npcs = {a, b};
        g_OpenMod.config.bullets = {GameplayModFixture::bullet("Spark", 0, 0, 16, 16)};
        QVMOD_WEAPON_STRUCT w{};
        std::snprintf(w.name, sizeof w.name, "Gun");
        g_OpenMod.config.weapons = {w};
    }
    ASSERT_TRUE(windowinput::showWindowOf(window.get()));
    const std::string character = writeCharacter();
    struct Case {
        const char* what;
        Opens editor;
        const char* file;   // in the mod's folder
        int nameField;
        const char* caption;   // of the close question
    };
    const Case cases[] = {
        {"bullet editor, Bullet.png", Opens::Bullets, "/Bullet.png", 1297, "Bullet Editor"},
        {"weapon editor, Arms.png", Opens::Weapons, "/Arms.png", 1163, "Weapon Editor"},
        {"weapon editor, ArmsImage.png", Opens::Weapons, "/ArmsImage.png", 1163, "Weapon Editor"},
        {"weapon editor, the character's Normal.png", Opens::Character, "/Players/Tester/Normal.png", 1163,
         "Weapon Editor"},
        {"weapon editor, the character's Mask.png", Opens::Character, "/Players/Tester/Mask.png", 1163,
         "Weapon Editor"},
        {"NPC table editor, Npc/NpcSym.png", Opens::NpcTable, "/Npc/NpcSym.png", 1138, "TolvaEditor"},
    };
    // A header of 8192 x 4096 dots and nothing after it.
    const std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x20\0\0\0\x10\0\x08\x06\0\0\0\0\0\0\0", 33);
    for (const Case& c : cases) {
        const std::string file = modA + c.file;
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (refused ? ", refused" : ", taken"));
            if (refused) {
                ASSERT_TRUE(fs::replaceFileAtomically(file, huge));
                held = g_OpenMod.pictureBudget.take(g_OpenMod.pictureBudget.left() - (1 << 20));
                ASSERT_TRUE(held);
            } else {
                ASSERT_TRUE(GameplayModFixture::writePicture(file, 16, 16, [](int, int) { return QColor(9, 9, 9); }));
            }
            const int64_t left = g_OpenMod.pictureBudget.left();
            const int64_t taken = refused ? 0 : 16 * 16 * 4;
            const std::string box = refusalBox(file, 128ll << 20, left);
            int opened = 0;
            {
                console::Capture quiet;
                ScriptedUi ui;
                scriptMenu(ui, c.editor);
                if (refused && c.editor != Opens::Character)
                    ui.answerMessage(Answer::Ok, QStringLiteral("was not loaded"));
                ui.answerDialog([&](QDialog& d) {
                    ++opened;
                    d.show();
                    if (c.editor == Opens::Character) {
                        ScriptedUi inner;
                        inner.answerOpenFile(character);
                        if (refused)
                            inner.answerMessage(Answer::Ok, QStringLiteral("was not loaded"));
                        auto* load = d.findChild<QPushButton*>(QStringLiteral("id1293"));
                        EXPECT_TRUE(load);
                        if (load)
                            QTest::mouseClick(load, Qt::LeftButton);
                        EXPECT_EQ(inner.pending(), 0u);
                        if (refused && inner.prompts().size() == 2) {
                            EXPECT_EQ(inner.prompts()[1].text.toStdString(), box);
                        }
                    }
                    EXPECT_EQ(g_OpenMod.pictureBudget.left(), left - taken);
                    auto* name = d.findChild<QLineEdit*>(QStringLiteral("id%1").arg(c.nameField));
                    EXPECT_TRUE(name);
                    if (name) {
                        name->selectAll();
                        QTest::keyClick(name, Qt::Key_Delete);
                        QTest::keyClicks(name, QStringLiteral("Budget"));
                        EXPECT_EQ(name->text(), QStringLiteral("Budget"));
                    }
                    ScriptedUi closing;
                    closing.answerMessage(Answer::No, QStringLiteral("save your changes"));
                    d.close();
                    EXPECT_EQ(closing.pending(), 0u) << "the name edit changed the working copy";
                    if (!closing.prompts().empty()) {
                        EXPECT_EQ(closing.prompts()[0].caption.toStdString(), c.caption);
                    }
                    return d.result();
                });
                openEditor(c.editor);
                EXPECT_EQ(ui.pending(), 0u);
                if (refused && c.editor != Opens::Character) {
                    const auto& prompts = ui.prompts();
                    ASSERT_GE(prompts.size(), 2u);
                    const auto& shown = prompts[c.editor == Opens::NpcTable ? 0 : 1];
                    EXPECT_EQ(shown.caption, "Error loading file");
                    EXPECT_EQ(shown.text.toStdString(), box);
                }
            }
            EXPECT_EQ(opened, 1);
            EXPECT_EQ(g_OpenMod.pictureBudget.left(), left) << "the share comes back when the editor closes";
            held.reset();
        }
        fs::removeFile(file);
    }
}

// The sample game's mod with some of its maps open: each table editor opens with no box and
// shows its pictures, and closing gives back what it took.
TEST_F(TablePictureBudgetTest, EveryTableEditorOpensOnTheSampleModWithMapsOpen)
{
    const std::string game = openSampleModWithThreeMapsOpen();
    ASSERT_FALSE(HasFailure());
    const int64_t left = g_OpenMod.pictureBudget.left();
    for (const Opens editor : {Opens::Bullets, Opens::Weapons, Opens::NpcTable}) {
        SCOPED_TRACE(int(editor));
        int opened = 0;
        {
            console::Capture quiet;
            ScriptedUi ui;
            scriptMenu(ui, editor);
            ui.answerDialog([&](QDialog& d) {
                ++opened;
                if (auto* bullets = dynamic_cast<DlgBulletEditor*>(&d)) {
                    EXPECT_FALSE(bullets->previewPicture().isNull());
                }
                if (auto* weapons = dynamic_cast<DlgWeaponEditor*>(&d)) {
                    EXPECT_FALSE(weapons->iconPicture().isNull());
                }
                if (auto* npcs = dynamic_cast<NPCTableEditorDlg*>(&d)) {
                    EXPECT_FALSE(npcs->previewPicture().IsNull());
                    npcs->reject();
                }
                return int(QDialog::Rejected);
            });
            openEditor(editor);
            EXPECT_EQ(ui.pending(), 0u);
        }
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(g_OpenMod.pictureBudget.left(), left);
    }
}
