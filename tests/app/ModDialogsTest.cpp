// The create-mod and options dialogs as real widgets.
#include "app/CreateModDlg.h"
#include "app/OptionsDlg.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowInput.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace tolva::app;
using namespace tolva::model;

using tolva::ui::Answer;

namespace {
// Finds a dialog control by its object name, "id" followed by the control's number, which is how
// every control here is reached. A missing control records a non-fatal failure naming the id, and
// null is still returned. EXPECT is used rather than ASSERT because gtest's ASSERT macros can only
// stand in functions returning void.
template <class T = QWidget>
T* child(QWidget& dialog, int id)
{
    T* w = dialog.findChild<T*>(QStringLiteral("id%1").arg(id));
    EXPECT_NE(w, nullptr) << "control id" << id;
    return w;
}

// Writes the bytes as the whole file through the platform's atomic replace. A failed write records
// a fatal failure, but gtest's ASSERT returns only from the function it is in, so the calling test
// carries on.
void writeFile(const std::string& path, std::string_view bytes)
{
    ASSERT_TRUE(tolva::fs::replaceFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), false));
}
} // namespace

// Each case fills the three fields and the assets box, then presses Create (control 1) and checks
// what reached the dialog's public members. Fields are checked in order: title, then author, then
// path. Each field that passes is stored before the next is checked, so an author refusal still
// leaves the new title stored. Likewise, the "MYMOD" case stores "New" and "Who" even though the
// path fails.
TEST(CreateModDlg, CreateFiltersEachFieldAndStoresItAsItPasses)
{
    const QString kTitleError = "Please input something for the mod title!";
    const QString kAuthorError = "Please input something for the mod author!";
    const QString kPathError = "Mod data path is invalid. It can only include a-z, 0-9 and '_'.";
    struct Case {
        const char* label;
        QString title, author, path;
        bool assets;
        QString error;   // empty: the dialog closes with OK
        const char* outTitle;
        const char* outAuthor;
        const char* outPath;
        QString dropped = {};   // what the question about the dropped characters names (answered Yes)
    };
    // In "My Mod 2", the path keeps only a-z, 0-9 and '_'. Both "M"s and both spaces go, leaving
    // "yod2", and the question names each dropped character once, in the order first met. In
    // "../up", "." is named once although it occurs twice. Control characters in title and author
    // go without any question. A path filtered to nothing, or a title made only of characters
    // above '~', is an error instead.
    const Case cases[] = {
        {"the initial texts", "My Mod", "Me", "mymod", false, {}, "My Mod", "Me", "mymod"},
        {"capitals and blanks dropped from the path", "T", "A", "My Mod 2", true, {}, "T", "A", "yod2",
         "cannot keep \"M\", \" \".\n\nCreate the mod in the folder \"yod2\"?"},
        {"control characters dropped from title and author", "Big\tMod\x01", "Ann\nB", "big_mod_9", false, {},
         "BigMod", "AnnB", "big_mod_9"},
        {"a path of capitals only", "New", "Who", "MYMOD", false, kPathError, "New", "Who", "mymod"},
        {"a title above 0x7E only", QString::fromUtf8("\u00e9\u00fc\u00df"), "A", "x", false, kTitleError, "My Mod",
         "Me", "mymod"},
        {"an empty author after a good title", "Kept", "", "x", false, kAuthorError, "Kept", "Me", "mymod"},
        {"a path with slashes and dots", "T", "A", "../up", false, {}, "T", "A", "up",
         "cannot keep \".\", \"/\".\n\nCreate the mod in the folder \"up\"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh ScriptedUi per case holds only that case's answers. Each answer is registered
        // before the dialog exists and matched by part of the prompt's text.
        ScriptedUi ui;
        if (!c.dropped.isEmpty())
            ui.answerMessage(Answer::Yes, c.dropped);
        if (!c.error.isEmpty())
            ui.answerMessage(Answer::Ok, c.error);
        CCreateModDlg dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Create Mod");
        // Every case first confirms the starting texts. After a refusal, expecting "My Mod", "Me"
        // or "mymod" therefore means the old value was kept.
        EXPECT_EQ(child<QLineEdit>(dialog, 1163)->text(), "My Mod");
        EXPECT_EQ(child<QLineEdit>(dialog, 1164)->text(), "Me");
        EXPECT_EQ(child<QLineEdit>(dialog, 1165)->text(), "mymod");
        EXPECT_FALSE(child<QCheckBox>(dialog, 1056)->isChecked());
        child<QLineEdit>(dialog, 1163)->setText(c.title);
        child<QLineEdit>(dialog, 1164)->setText(c.author);
        child<QLineEdit>(dialog, 1165)->setText(c.path);
        child<QCheckBox>(dialog, 1056)->setChecked(c.assets);
        child<QPushButton>(dialog, 1)->click();
        if (c.error.isEmpty()) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.includeAssets, c.assets);
        } else {
            EXPECT_TRUE(dialog.isVisible());   // stays open
            // Exactly one prompt, the "ERROR" box. A path emptied by the filter goes straight to
            // that box without the question about dropped characters, as the "MYMOD" case shows.
            ASSERT_EQ(ui.prompts().size(), 1u);
            EXPECT_EQ(ui.prompts()[0].caption, "ERROR");
            EXPECT_FALSE(dialog.includeAssets);
        }
        EXPECT_EQ(dialog.title, c.outTitle);
        EXPECT_EQ(dialog.author, c.outAuthor);
        EXPECT_EQ(dialog.dataPath, c.outPath);
    }
}

TEST(CreateModDlg, ADataPathThatLosesCharactersAsksBeforeTheModIsMade)
{
    // Typed as a user types it: the folder the mod would get is named with what it cannot
    // keep, and No leaves the dialog open with the typed text to change.
    CCreateModDlg dialog;
    dialog.show();
    QLineEdit* path = child<QLineEdit>(dialog, 1165);
    // Selecting all first makes the typing replace the initial "mymod" rather than add to it.
    path->selectAll();
    windowinput::typeText(path, QString::fromUtf8("Mod\u00e9 \u00fc \u65e5\u672c"));
    // The field itself takes every typed character; the filtering happens only on Create.
    ASSERT_EQ(path->text(), QString::fromUtf8("Mod\u00e9 \u00fc \u65e5\u672c"));
    {
        // This scope ends its ScriptedUi before the second attempt registers its own Yes.
        ScriptedUi ui;
        ui.answerMessage(Answer::No, QString::fromUtf8("The data path can only include a-z, 0-9 and '_', so it cannot "
                                                       "keep \"M\", \"\u00e9\", \" \", \"\u00fc\", \"\u65e5\", "
                                                       "\"\u672c\".\n\nCreate the mod in the folder \"od\"?"));
        QTest::keyClick(path, Qt::Key_Return);
        ASSERT_EQ(ui.prompts().size(), 1u);
        // The question carries the dialog's own caption, unlike the "ERROR" box of an invalid
        // field.
        EXPECT_EQ(ui.prompts()[0].caption, "Create Mod");
    }
    EXPECT_TRUE(dialog.isVisible());
    // No stores nothing: dataPath keeps its initial value and the field keeps the typed text for
    // the user to change.
    EXPECT_EQ(dialog.dataPath, "mymod");
    EXPECT_EQ(path->text(), QString::fromUtf8("Mod\u00e9 \u00fc \u65e5\u672c"));
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes, "Create the mod in the folder \"od\"?");
        QTest::keyClick(path, Qt::Key_Return);
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.dataPath, "od");
}

// Worked lengths: 300 'a' keep 127, and 254 'b' then "cc" keep the first 127 'b', so the "cc"
// never counts. The path keeps 31 characters, so 31 'd' then "eee" store 31 'd'. Overlong text is
// cut, not refused, since the dialog is accepted.
TEST(CreateModDlg, FieldsAreReadUpToTheirLengths)
{
    CCreateModDlg dialog;
    dialog.show();
    child<QLineEdit>(dialog, 1163)->setText(QString(300, 'a'));
    child<QLineEdit>(dialog, 1164)->setText(QString(254, 'b') + "cc");
    child<QLineEdit>(dialog, 1165)->setText(QString(31, 'd') + "eee");
    QTest::keyClick(child(dialog, 1165), Qt::Key_Return);   // Enter is Create
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The mod file's fields keep 127 characters.
    EXPECT_EQ(dialog.title, std::string(127, 'a'));
    EXPECT_EQ(dialog.author, std::string(127, 'b'));
    EXPECT_EQ(dialog.dataPath, std::string(31, 'd'));

    CCreateModDlg other;
    other.show();
    // Escape in a field rejects the dialog without storing anything, so title keeps its initial
    // "My Mod".
    QTest::keyClick(child(other, 1163), Qt::Key_Escape);
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_EQ(other.title, "My Mod");
}

// Title and author keep the characters from space to '~'. What that leaves out of a typed
// text is named in a question before anything is stored (No keeps the dialog open and the
// old texts); what goes past the mod file's 127 characters is left out as it is typed and
// named by the note under the field. A plain text says nothing.
TEST(CreateModDlg, WhatTheModFileCannotKeepOfTitleOrAuthorIsSaid)
{
    // Builds the expected question text. %1 is the field's name in both places it appears, %2 the
    // quoted dropped characters, and %3 what would be kept.
    const auto question = [](const char* what, const char* dropped, const char* kept) {
        return QStringLiteral("The mod %1 can only include the characters from space to '~', so it cannot keep %2.\n\n"
                              "Create the mod with the %1 \"%3\"?")
            .arg(QString::fromLatin1(what), QString::fromUtf8(dropped), QString::fromUtf8(kept));
    };
    const struct Case {
        const char* what;
        int id;
        QString typed;
        QString question;   // the question on Create, or none
        Answer answer;      // its answer
        std::string stored;   // the member's bytes after Create; empty when Create is refused
        QString note;         // what the field's note says after typing
    } cases[] = {
        {"Japanese in the title, refused", 1163, QString::fromUtf8("A \u65e5\u672c"),
         question("title", "\"\u65e5\", \"\u672c\"", "A "), Answer::No, {}, {}},
        {"Japanese in the author, taken", 1164, QString::fromUtf8("A \u65e5\u672c"),
         question("author", "\"\u65e5\", \"\u672c\"", "A "), Answer::Yes, "A ", {}},
        {"a title beyond ASCII, taken", 1163, QString::fromUtf8("Caf\u00e9 \u20ac"),
         question("title", "\"\u00e9\", \"\u20ac\"", "Caf "), Answer::Yes, "Caf ", {}},
        {"an author beyond ASCII, refused", 1164, QString::fromUtf8("Ren\u00e9e"),
         question("author", "\"\u00e9\"", "Rene"), Answer::No, {}, {}},
        {"a plain title", 1163, QStringLiteral("Plain"), {}, Answer::Yes, "Plain", {}},
        {"a title past 127 characters", 1163, QString(125, u'T') + QStringLiteral("Gun!"), {}, Answer::Yes,
         std::string(125, 'T') + "Gu", QStringLiteral("Left out \"n!\": past 127 characters.")},
        {"an author past 127 characters", 1164, QString(127, u'A') + QStringLiteral("Z"), {}, Answer::Yes,
         std::string(127, 'A'), QStringLiteral("Left out \"Z\": past 127 characters.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCreateModDlg dialog;
        // Unlike show(), this is checked to succeed, because the focus and key presses below
        // depend on the window being up.
        ASSERT_TRUE(windowinput::showWindowOf(&dialog));
        QLineEdit* field = child<QLineEdit>(dialog, c.id);
        // Each field's note is its own label, named after the field's id with "-note" appended.
        QLabel* note = dialog.findChild<QLabel*>(QStringLiteral("id%1-note").arg(c.id));
        ASSERT_TRUE(field && note);
        field->setFocus();
        // Ctrl+A then Delete empties the field as a user would, so the default text plays no part
        // in the cut or the question.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        windowinput::typeText(field, c.typed);
        EXPECT_EQ(note->text(), c.note);
        // The note is hidden whenever it has no text.
        EXPECT_EQ(note->isVisible(), !c.note.isEmpty());
        ScriptedUi ui;
        if (!c.question.isEmpty())
            ui.answerMessage(c.answer, c.question);
        QTest::keyClick(field, Qt::Key_Return);   // Enter is Create
        EXPECT_EQ(ui.prompts().size(), c.question.isEmpty() ? 0u : 1u);
        if (c.stored.empty()) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // On refusal, the edited field's member keeps its initial value: "My Mod" for the
            // title (1163), "Me" for the author (1164).
            EXPECT_EQ(c.id == 1163 ? dialog.title : dialog.author, c.id == 1163 ? "My Mod" : "Me");
            continue;
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(c.id == 1163 ? dialog.title : dialog.author, c.stored);
    }
}

// The game folder is a temporary one. "data" is refused by its name alone, since no such folder is
// made. "taken" is refused because it holds a mod.qvmod. The empty "fresh" is accepted.
TEST(CreateModDlg, RefusesTheGameDataFolderAndAFolderHoldingAMod)
{
    TempDir dir;
    const std::string game = dir.path() + "/";
    ASSERT_TRUE(tolva::fs::makeDirectories(game + "taken"));
    writeFile(game + "taken/mod.qvmod", "x");
    ASSERT_TRUE(tolva::fs::makeDirectories(game + "fresh"));   // a folder without a mod is fine
    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {{"data", "game's own data folder"}, {"taken", "already holds a mod"}, {"fresh", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedUi ui;
        if (c.error)
            ui.answerMessage(Answer::Ok, c.error);
        CCreateModDlg dialog;
        dialog.gameFolder = game;
        dialog.show();
        child<QLineEdit>(dialog, 1165)->setText(c.path);
        child<QPushButton>(dialog, 1)->click();
        EXPECT_EQ(dialog.isVisible(), c.error != nullptr);
        // A refused dialog stays open, and result() still reports Rejected, the value a QDialog
        // gives before it has ever been closed.
        EXPECT_EQ(dialog.result(), c.error ? QDialog::Rejected : QDialog::Accepted);
    }
}

// Saves the two globals the options dialog reads and writes, and points the start directory at a
// fresh temporary folder. Each test then begins from default options, and TearDown restores both
// globals for later tests.
class OptionsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = g_Options;
        m_savedStart = g_StartDirectory;
        // dir is a member, so it is built before SetUp runs and its folder already exists here.
        g_StartDirectory = dir.path();
        g_Options = EditorOptions();
    }
    void TearDown() override
    {
        g_Options = m_saved;
        g_StartDirectory = m_savedStart;
    }
    TempDir dir;

private:
    EditorOptions m_saved;
    std::string m_savedStart;
};

// Each option gets a known value, so every control can be seen reading its own setting. The test
// pairs controls with options as follows: 1165/1166 is the wheel radio pair, 1205 compile on save,
// 1207 XYWH rectangles, 1208 caret sound, 1209 focus on load, 1210 maximize, and 1211 tool sync.
TEST_F(OptionsDlgTest, EveryControlShowsAndStoresItsSetting)
{
    EditorOptions& o = g_Options;
    o.defaultZoom = 3;
    o.wheelZooms = true;
    o.separateTilesetWindow = false;
    // -2 is below every step the tileset picker offers, and the dialog shows it as "1".
    o.defaultTilesetZoom = -2;
    o.tileTypeOpacity = 77;
    o.colorDepth = 16;
    o.compileReleaseOnSave = false;
    o.editRectsAsXYWH = false;
    o.playSoundOnCaret = true;
    o.startupModPath = "/games/Mod";
    o.focusMapWindowOnLoad = false;
    o.maximizeMapWindow = true;
    o.syncToolsAcrossTabs = false;
    o.clearReadOnly = true;

    OptionsDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_EQ(child<QComboBox>(dialog, 1163)->currentText(), "3");
    EXPECT_TRUE(child<QRadioButton>(dialog, 1165)->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dialog, 1166)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog, 1167)->isChecked());
    // Without a separate tileset window, its checkbox is disabled; the option stays false after
    // OK.
    EXPECT_FALSE(child(dialog, 1167)->isEnabled());
    EXPECT_EQ(child<QComboBox>(dialog, 1164)->currentText(), "1");   // the picker's zoom for it
    EXPECT_EQ(child<QSlider>(dialog, 1170)->minimum(), 0);
    EXPECT_EQ(child<QSlider>(dialog, 1170)->maximum(), 255);
    EXPECT_EQ(child<QSlider>(dialog, 1170)->value(), 77);
    EXPECT_EQ(child<QLabel>(dialog, 1169)->text(), "77");
    EXPECT_EQ(child<QLineEdit>(dialog, 1206)->text(), "16");
    // Colour depth sits in a hidden field, and OK leaves 16 unchanged.
    EXPECT_FALSE(child(dialog, 1206)->isVisible());
    EXPECT_FALSE(child<QCheckBox>(dialog, 1205)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog, 1207)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dialog, 1208)->isChecked());
    EXPECT_EQ(child<QLabel>(dialog, 1379)->text(), "/games/Mod");
    // The button reads "X" while a startup mod is set, meaning a click clears rather than picks.
    EXPECT_EQ(child<QPushButton>(dialog, 1122)->text(), "X");
    EXPECT_FALSE(child<QCheckBox>(dialog, 1209)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dialog, 1210)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog, 1211)->isChecked());

    child<QComboBox>(dialog, 1163)->setCurrentText("4");
    child<QRadioButton>(dialog, 1166)->setChecked(true);
    child<QComboBox>(dialog, 1164)->setCurrentText("2");
    child<QSlider>(dialog, 1170)->setValue(200);
    // The label beside the slider follows its value at once, before OK.
    EXPECT_EQ(child<QLabel>(dialog, 1169)->text(), "200");
    child<QCheckBox>(dialog, 1205)->setChecked(true);
    child<QCheckBox>(dialog, 1207)->setChecked(true);
    child<QCheckBox>(dialog, 1208)->setChecked(false);
    child<QCheckBox>(dialog, 1209)->setChecked(true);
    child<QCheckBox>(dialog, 1210)->setChecked(false);
    child<QCheckBox>(dialog, 1211)->setChecked(true);
    child<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    EXPECT_EQ(o.defaultZoom, 4);
    EXPECT_FALSE(o.wheelZooms);
    EXPECT_FALSE(o.separateTilesetWindow);
    EXPECT_EQ(o.defaultTilesetZoom, 2);
    EXPECT_EQ(o.tileTypeOpacity, 200);
    EXPECT_EQ(o.colorDepth, 16);
    EXPECT_TRUE(o.compileReleaseOnSave);
    EXPECT_TRUE(o.editRectsAsXYWH);
    EXPECT_FALSE(o.playSoundOnCaret);
    EXPECT_TRUE(o.focusMapWindowOnLoad);
    EXPECT_FALSE(o.maximizeMapWindow);
    EXPECT_TRUE(o.syncToolsAcrossTabs);
    // clearReadOnly has no control checked above, and OK sets it to false.
    EXPECT_FALSE(o.clearReadOnly);

    // What OK wrote is what the settings file now gives back.
    const EditorOptions stored = o;
    // Options are reset first, so only values read back from the file can make these match.
    g_Options = EditorOptions();
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_EQ(g_Options.defaultZoom, stored.defaultZoom);
    EXPECT_EQ(g_Options.tileTypeOpacity, stored.tileTypeOpacity);
    EXPECT_EQ(g_Options.startupModPath, stored.startupModPath);
    EXPECT_EQ(g_Options.syncToolsAcrossTabs, stored.syncToolsAcrossTabs);
    EXPECT_FALSE(g_Options.clearReadOnly);
}

// The zoom fields offer the steps their editors have, and only those: the map editor's whole
// zooms and the tileset picker's two. A zoom in the settings file that no editor uses shows
// as the step its editor opens at; the step chosen with the keyboard is what the settings
// file then holds and what the dialog shows again. Each is labelled by its label's text.
TEST_F(OptionsDlgTest, ZoomFieldsOfferTheZoomStepsOfTheirEditors)
{
    struct Field {
        int id;
        const char* name;
        QStringList steps;
        int32_t EditorOptions::*option;
        const char* shownFor70000;   // the step the editor opens at; 1 for 0 and below
    };
    const Field fields[] = {
        {1163, "Default Zoom:", {"1", "2", "3", "4", "5"}, &EditorOptions::defaultZoom, "5"},
        {1164, "Default Tileset Zoom:", {"1", "2"}, &EditorOptions::defaultTilesetZoom, "1"},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        for (int32_t stored : {0, 70000, -3}) {
            SCOPED_TRACE(stored);
            g_Options = EditorOptions();
            // The pointer to member writes whichever option this field edits.
            g_Options.*f.option = stored;
            {
                OptionsDlg dialog;
                dialog.show();
                auto* box = child<QComboBox>(dialog, f.id);
                QAccessibleInterface* read = QAccessible::queryAccessibleInterface(box);
                ASSERT_NE(read, nullptr);
                // On this platform a drop-down's name is its text; its label comes as the
                // relation an assistive tool reads it by.
                QStringList labels;
                // Each relation pairs the labelling element with the relation kind; only the
                // label's name is collected.
                for (const auto& [other, relation] : read->relations(QAccessible::Label))
                    labels << other->text(QAccessible::Name);
                EXPECT_TRUE(labels.contains(f.name)) << labels.join(", ").toStdString();
                QStringList offered;
                for (int i = 0; i < box->count(); ++i)
                    offered << box->itemText(i);
                EXPECT_EQ(offered, f.steps);
                // Zero and negative values show "1"; 70000 shows the field's shownFor70000.
                EXPECT_EQ(box->currentText(), stored > 0 ? f.shownFor70000 : "1");
                box->setFocus();
                // Home moves to the first step, "1" in both lists, so Down lands on "2" whatever
                // was shown.
                QTest::keyClick(box, Qt::Key_Home);
                QTest::keyClick(box, Qt::Key_Down);
                EXPECT_EQ(box->currentText(), "2");
                // Return in the drop-down presses the dialog's default button, OK.
                QTest::keyClick(box, Qt::Key_Return);
                EXPECT_EQ(dialog.result(), QDialog::Accepted);
            }
            g_Options = EditorOptions();
            g_Options.*f.option = -1;
            ASSERT_TRUE(LoadEditorSettings());
            EXPECT_EQ(g_Options.*f.option, 2);
            OptionsDlg dialog;
            // This dialog is never shown; its constructor alone fills the control from the loaded
            // options.
            EXPECT_EQ(child<QComboBox>(dialog, f.id)->currentText(), "2");
        }
    }
}

TEST_F(OptionsDlgTest, OkWithoutChangesWritesTheSettingsFileAndCancelWritesNothing)
{
    const std::string file = tolva::model::EditorSettingsPath();
    // The start directory is a fresh temporary folder, so no settings file exists yet.
    ASSERT_FALSE(tolva::fs::exists(file));
    {
        OptionsDlg dialog;
        dialog.show();
        child<QComboBox>(dialog, 1163)->setCurrentText("5");
        // Escape rejects the dialog: the "5" picked never reaches defaultZoom, which keeps its
        // default of 2, and nothing is written.
        QTest::keyClick(child(dialog, 1163), Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(g_Options.defaultZoom, 2);
    EXPECT_FALSE(tolva::fs::exists(file));

    g_Options.clearReadOnly = true;
    OptionsDlg dialog;
    dialog.show();
    QTest::keyClick(child(dialog, 1163), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK with nothing changed still clears clearReadOnly and writes the settings file, 18 bytes
    // long.
    EXPECT_FALSE(g_Options.clearReadOnly);
    std::optional<std::vector<uint8_t>> bytes = tolva::fs::readFile(file);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 18u);
}

// Picking a mod file stores its folder at once, without OK. The file name and last separator are
// cut, and backslashes become forward slashes, so "C:\Games\X\MyMod\mod.qvmod" gives
// "C:/Games/X/MyMod".
TEST_F(OptionsDlgTest, StartupModButtonPicksOrClearsAtOnce)
{
    struct Case {
        const char* picked;
        const char* stored;
    };
    const Case cases[] = {
        {"/games/X/MyMod/mod.qvmod", "/games/X/MyMod"},
        {"C:\\Games\\X\\MyMod\\mod.qvmod", "C:/Games/X/MyMod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        g_Options.startupModPath.clear();
        ScriptedUi ui;
        ui.answerOpenFile(std::string(c.picked));
        OptionsDlg dialog;
        dialog.show();
        EXPECT_EQ(child<QLabel>(dialog, 1379)->text(), "N/A");
        QPushButton* button = child<QPushButton>(dialog, 1122);
        EXPECT_EQ(button->text(), "...");
        button->click();
        // The open-file prompt records "mod.qvmod" as its text.
        EXPECT_EQ(ui.prompts().back().text, "mod.qvmod");
        EXPECT_EQ(g_Options.startupModPath, c.stored);
        EXPECT_EQ(child<QLabel>(dialog, 1379)->text(), c.stored);
        EXPECT_EQ(button->text(), "X");
        // Clearing acts at once too, and a Cancel does not take it back.
        button->click();
        EXPECT_EQ(g_Options.startupModPath, "");
        EXPECT_EQ(child<QLabel>(dialog, 1379)->text(), "N/A");
        EXPECT_EQ(button->text(), "...");
        // Control 2 is Cancel, and it leaves the cleared path cleared.
        child<QPushButton>(dialog, 2)->click();
        EXPECT_EQ(g_Options.startupModPath, "");
    }

    // A chooser cancelled changes nothing; a folder too long to store is not cut, and the
    // user is told so.
    ScriptedUi ui;
    // Answers are used in order. The first click gets a cancelled chooser. The second gets a
    // folder of 301 bytes, "/" plus 300 'm', over the 259 the settings keep, so the path stays
    // empty.
    ui.answerOpenFile(std::nullopt);
    const std::string longFolder = "/" + std::string(300, 'm');
    ui.answerOpenFile(longFolder + "/mod.qvmod");
    ui.answerMessage(Answer::Ok, QString::fromStdString("The folder \"" + longFolder +
                                                        "\" cannot be kept as the startup mod: its path takes 301 "
                                                        "bytes, and the settings keep at most 259. Nothing was changed."));
    OptionsDlg dialog;
    dialog.show();
    child<QPushButton>(dialog, 1122)->click();
    EXPECT_EQ(g_Options.startupModPath, "");
    // The capture starts before the second click, so its WARNING comes from the refused folder.
    tolva::console::Capture cap;
    child<QPushButton>(dialog, 1122)->click();
    EXPECT_EQ(g_Options.startupModPath, "");
    EXPECT_TRUE(cap.contains("WARNING")) << cap.text();
    EXPECT_EQ(child<QLabel>(dialog, 1379)->text(), "N/A");
}

TEST_F(OptionsDlgTest, OpacityPreviewVeilsTheTextWithTheSlidersAlpha)
{
    OptionsDlg dialog;
    dialog.show();
    auto* preview = child<OpacityPreview>(dialog, 1171);
    ASSERT_NE(preview, nullptr);
    preview->resize(160, 40);
    // Sets the slider and checks the preview took the same alpha. It then grabs the preview as
    // RGB32 so pixels compare as plain colours.
    auto inner = [&](int alpha) {
        child<QSlider>(dialog, 1170)->setValue(alpha);
        EXPECT_EQ(preview->opacity(), alpha);
        return preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage clear = inner(0);
    QImage black = inner(255);
    QImage half = inner(128);
    // Inside the frame: at 255 everything is black; at 0 the text shows on the window colour.
    const QRgb window = preview->palette().color(QPalette::Window).rgb();
    int textDots = 0;
    // The loops skip the one-pixel frame around the 160 by 40 preview.
    for (int y = 1; y < 39; ++y)
        for (int x = 1; x < 159; ++x) {
            EXPECT_EQ(black.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
            if (clear.pixel(x, y) != window)
                ++textDots;
            // The first bad pixel ends the scan, so a failure is reported once rather than for
            // thousands of pixels.
            if (testing::Test::HasFailure())
                return;
        }
    EXPECT_GT(textDots, 20);   // "Testing Transparency" was drawn
    // The corner near the bottom right holds no text, so at alpha 0 it shows the window colour.
    EXPECT_EQ(clear.pixel(150, 35), window);
    const int mid = qRed(half.pixel(150, 35));
    // The veil is black at the slider's alpha, so at 128 the ground keeps (255 - 128) / 255 of its
    // value. A red of 240 would become 240 * 127 / 255 = 119; the margin of 3 covers rounding.
    EXPECT_NEAR(mid, qRed(window) * 127 / 255, 3);
}

// Under a dark palette the text reads as under a light one: dark on light, and still apart
// from its ground at half the veil.
TEST_F(OptionsDlgTest, OpacityPreviewReadsUnderADarkPalette)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Mid, QColor(0x24, 0x24, 0x24));
    OptionsDlg dialog;
    dialog.setPalette(dark);
    dialog.show();
    auto* preview = child<OpacityPreview>(dialog, 1171);
    ASSERT_NE(preview, nullptr);
    preview->resize(160, 40);
    for (int alpha : {0, 128}) {
        SCOPED_TRACE(alpha);
        child<QSlider>(dialog, 1170)->setValue(alpha);
        const QImage shown = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The ground is the corner far from the text; the text, the darkest dots.
        const int ground = qGray(shown.pixel(150, 35));
        int darkest = 255;
        for (int y = 1; y < 39; ++y)
            for (int x = 1; x < 159; ++x)
                darkest = std::min(darkest, qGray(shown.pixel(x, y)));
        if (alpha == 0) {
            // At alpha 0 the corner must stay light, gray 160 or more, although this palette's
            // window colour is 0x35. The test requires the preview to keep a light ground under a
            // dark palette.
            EXPECT_GE(ground, 160) << "the text's ground is dark";
        }
        // The gap between ground and darkest dot must be at least 128 at alpha 0. It may fall to
        // 64 at alpha 128, since a black veil of about half scales ground and text alike, roughly
        // halving their gap.
        EXPECT_GE(ground - darkest, alpha == 0 ? 128 : 64) << "the text does not stand out from its ground";
    }
}
