// The folder rules: a lower folder never includes or links a higher one, and the model and
// the audio code use no widgets.
#include "tests/layering/LayeringCheck.h"
#include "tests/support/TempDir.h"

#include "QtWidgetsDir.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Ends every finding with a newline, so an empty list gives "" and a failed EXPECT_EQ against ""
// prints each finding on its own line; {"a", "b"} gives "a\nb\n".
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

fs::path sourceRoot()
{
    // An unset variable gives an empty path, so root / "model" becomes the relative "model",
    // looked up in the working directory.
    const char* root = std::getenv("TOLVA_SOURCE_DIR");
    return root ? fs::path(root) : fs::path();
}

// A file below the temporary tree, with its folders.
void plant(const TempDir& dir, const std::string& file, const std::string& text)
{
    // The parent folders are made first so that nested files such as modhost/abi/A.h or
    // tests/support/TempDir.h can be written into the fresh tree.
    fs::create_directories(fs::path(dir.file(file)).parent_path());
    // A failed write ends only this helper, not the calling test, as with any gtest fatal
    // assertion in a subroutine.
    ASSERT_TRUE(writeBytes(dir.file(file), text));
}

// A fixed widget header set for the temporary trees. <QtWidgets/QSlider> and <QtWidgets> are not
// in it, yet their cases expect a finding, because anything from QtWidgets counts.
const std::set<std::string> kWidgetHeaders = {"QWidget", "QDialog", "qwidget.h"};

} // namespace

TEST(Layering, TheSourceTreeKeepsTheFolderRules)
{
    const fs::path root = sourceRoot();
    ASSERT_TRUE(fs::is_directory(root / "model")) << root;
    const std::set<std::string> widgets = layering::widgetHeaderNames(TOLVA_QT_WIDGETS_DIR);
    // Without Qt's list the widget rule would pass on anything.
    ASSERT_TRUE(widgets.count("QWidget") && widgets.count("QDialog")) << TOLVA_QT_WIDGETS_DIR;
    // QImage belongs to QtGui, so its absence shows the list holds only the widget module's
    // headers.
    EXPECT_EQ(widgets.count("QImage"), 0u);

    // Comparing the joined text rather than the count makes a failure print every finding.
    EXPECT_EQ(joined(layering::includeViolations(root, widgets)), "");
    EXPECT_EQ(joined(layering::linkViolations(root)), "");
}

TEST(Layering, IncludesAgainstTheTableAreFound)
{
    struct Case {
        const char* file;
        const char* text;
        const char* finding;   // empty: allowed
    };
    // Each case runs in its own empty tree. platform may include <QDialog> because the widget rule
    // covers only model/ and audio/. A spaced "  #  include" still counts, and a commented-out
    // include does not.
    const Case cases[] = {
        {"model/A.cpp", "#include \"app/TolvaEditorDlg.h\"\n", "model may not use app"},
        {"model/A.cpp", "#include <QWidget>\n", "model may not use Qt Widgets"},
        {"audio/A.h", "#pragma once\n#include <QtWidgets/QSlider>\n", "audio may not use Qt Widgets"},
        {"model/A.cpp", "#include <QtWidgets>\n", "model may not use Qt Widgets"},
        {"model/A.cpp", "#include <QString>\n#include <QtGui/QImage>\n#include <vector>\n", ""},
        {"platform/A.cpp", "#include <QDialog>\n", ""},
        {"platform/A.cpp", "#include \"model/TolvaMap.h\"\n", "platform may not use model"},
        {"audio/A.cpp", "#include \"model/ModConfigResource.h\"\n", ""},
        {"widgets/A.cpp", "#include \"mapedit/MapView.h\"\n", "widgets may not use mapedit"},
        {"widgets/A.cpp", "#include \"audio/Mixer.h\"\n", "widgets may not use audio"},
        {"widgets/A.cpp", "#include \"app/TolvaEditorDlg.h\"\n", "widgets may not use app"},
        {"widgets/A.cpp", "#include \"script/ScriptEditorDlg.h\"\n", "widgets may not use script"},
        {"widgets/A.cpp", "#include \"res/Resources.h\"\n#include \"model/EditorMod.h\"\n", ""},
        {"script/A.cpp", "#include \"mapedit/MapView.h\"\n", "script may not use mapedit"},
        {"script/A.cpp", "#include \"widgets/ProgressMessageBox.h\"\n#include \"modhost/Host.h\"\n", ""},
        {"mapedit/A.cpp", "#include \"script/ScriptEditor.h\"\n", ""},
        {"mapedit/A.cpp", "#include \"tables/NpcEditor.h\"\n", "mapedit may not use tables"},
        {"tables/A.cpp", "#include \"mapedit/EntityPanel.h\"\n", ""},
        {"tables/A.cpp", "#include \"app/TolvaEditorDlg.h\"\n", "tables may not use app"},
        {"modhost/A.cpp", "#include \"widgets/InputBox.h\"\n", "modhost may not use widgets"},
        {"modhost/A.cpp", "#include \"audio/Mixer.h\"\n#include \"modhost/abi/ModAbi.h\"\n", ""},
        {"modhost/abi/A.h", "#include \"model/TolvaMap.h\"\n", "modhost/abi may not use model"},
        {"game/A.cpp", "#include \"modhost/abi/GameApi.h\"\n", ""},
        {"game/A.cpp", "#include \"modhost/Host.h\"\n", "game may not use modhost"},
        {"game/mod/A.cpp", "#include \"platform/fs.h\"\n", "game may not use platform"},
        {"res/A.cpp", "#include \"tools/SampleFolder.h\"\n", "res may not use tools"},
        {"tools/A.cpp", "#include \"res/BaseMod.h\"\n#include \"model/EditorMod.h\"\n", ""},
        {"tools/A.cpp", "#include \"audio/Mixer.h\"\n", "tools may not use audio"},
        {"app/A.cpp", "#include \"tables/NpcEditor.h\"\n#include \"res/Resources.h\"\n", ""},
        {"app/A.cpp", "#include \"tools/SampleFolder.h\"\n", "app may not use tools"},
        {"model/A.cpp", "  #  include   \"app/X.h\"\n", "model may not use app"},
        {"model/A.cpp", "// #include \"app/X.h\" is never wanted here\n", ""},
        {"model/A.cpp", "#include \"tests/support/TempDir.h\"\n", "may use no file outside the source folders"},
        {"model/A.cpp", "#include \"Generated.h\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        TempDir dir;
        plant(dir, c.file, c.text);
        // The tests/ case needs this file to exist: the "Generated.h" case shows that an include
        // reaching no file is not reported.
        plant(dir, "tests/support/TempDir.h", "");
        auto found = layering::includeViolations(dir.path(), kWidgetHeaders);
        // An empty finding string marks an allowed case.
        if (*c.finding == 0) {
            EXPECT_EQ(joined(found), "");
        } else {
            // Exactly one finding, so a broken rule also catches extra or doubled findings.
            ASSERT_EQ(found.size(), 1u) << joined(found);
            EXPECT_NE(found[0].find(c.finding), std::string::npos) << found[0];
            // rfind with start 0 matches only at the beginning, so this checks that the finding
            // opens with "file:".
            EXPECT_EQ(found[0].rfind(std::string(c.file) + ":", 0), 0u) << found[0];
        }
    }
}

// Quoted includes are looked up beside the including file. "Near.h" in model/A.cpp reaches
// model/Near.h and is allowed, while "../app/Window.h" from model/B.cpp reaches app/Window.h and
// breaks the rule.
TEST(Layering, RelativeIncludesCountByTheFileTheyReach)
{
    TempDir dir;
    plant(dir, "model/Near.h", "");
    plant(dir, "app/Window.h", "");
    plant(dir, "model/sub/Deep.h", "");
    plant(dir, "model/A.cpp", "#include \"Near.h\"\n#include \"sub/Deep.h\"\n");
    plant(dir, "model/B.cpp", "#include \"../app/Window.h\"\n");
    plant(dir, "model/sub/C.cpp", "#include \"../Near.h\"\n#include \"../../app/Window.h\"\n");
    // The allowed includes produce nothing: A.cpp's two and C.cpp's "../Near.h".
    auto found = layering::includeViolations(dir.path(), kWidgetHeaders);
    ASSERT_EQ(found.size(), 2u) << joined(found);
    // Findings come as "path:line: includes \"text\" (rule)", with the include text as written and
    // lines counted from 1.
    EXPECT_EQ(found[0], "model/B.cpp:1: includes \"../app/Window.h\" (model may not use app)");
    // C.cpp's offending include is its second line, hence :2, and its finding is listed after
    // B.cpp's.
    EXPECT_EQ(found[1], "model/sub/C.cpp:2: includes \"../../app/Window.h\" (model may not use app)");
}

TEST(Layering, LinksAgainstTheTableAreFound)
{
    struct Case {
        const char* file;
        const char* text;
        const char* finding;   // empty: allowed
    };
    // DEPS may come before SOURCES, and source names there are not libraries. Comment lines,
    // ${...} variables and libraries outside the tolva_ prefix, such as SDL2::SDL2, are passed
    // over. The command name matches in any case, and tolva_testsupport is a target of no source
    // folder.
    const Case cases[] = {
        {"model/CMakeLists.txt", "tolva_library(tolva_model SOURCES a.cpp DEPS tolva_platform)\n", ""},
        {"model/CMakeLists.txt", "tolva_library(tolva_model SOURCES a.cpp DEPS tolva_platform Qt6::Widgets)\n",
         "model may not use Qt Widgets"},
        {"audio/CMakeLists.txt", "tolva_library(tolva_audio SOURCES a.cpp DEPS tolva_widgets SDL2::SDL2)\n",
         "audio may not use widgets"},
        {"mapedit/CMakeLists.txt",
         "tolva_library(tolva_mapedit\n  SOURCES a.cpp b.cpp\n  DEPS tolva_script tolva_widgets)\n", ""},
        {"mapedit/CMakeLists.txt", "tolva_library(tolva_mapedit DEPS tolva_tables SOURCES a.cpp)\n",
         "mapedit may not use tables"},
        {"widgets/CMakeLists.txt",
         "# tolva_app is not wanted here\ntolva_library(tolva_widgets SOURCES a.cpp DEPS tolva_model)\n", ""},
        {"tools/CMakeLists.txt", "add_executable(x m.cpp)\ntarget_link_libraries(x PRIVATE tolva_app)\n",
         "tools may not use app"},
        {"tools/fuzz/CMakeLists.txt", "target_link_libraries(f PRIVATE tolva_tools tolva_res)\n", ""},
        {"game/CMakeLists.txt", "target_link_libraries(${target} PRIVATE tolva_game ${CMAKE_DL_LIBS})\n", ""},
        {"game/CMakeLists.txt", "target_link_libraries(${target} PRIVATE tolva_model)\n", "game may not use model"},
        {"res/CMakeLists.txt", "tolva_library(tolva_res SOURCES a.cpp DEPS tolva_testsupport)\n",
         "a target of no source folder"},
        {"modhost/CMakeLists.txt", "tolva_library(tolva_modhost SOURCES a.cpp DEPS tolva_audio ${CMAKE_DL_LIBS})\n", ""},
        {"script/CMakeLists.txt", "TARGET_LINK_LIBRARIES(tolva_script PUBLIC tolva_mapedit)\n",
         "script may not use mapedit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        TempDir dir;
        // Only the CMakeLists.txt file is planted, since the link check reads no sources.
        plant(dir, c.file, c.text);
        auto found = layering::linkViolations(dir.path());
        if (*c.finding == 0) {
            EXPECT_EQ(joined(found), "");
        } else {
            ASSERT_EQ(found.size(), 1u) << joined(found);
            // Only containment is checked here, not the "file:" prefix that the include test
            // requires.
            EXPECT_NE(found[0].find(c.finding), std::string::npos) << found[0];
        }
    }
}
