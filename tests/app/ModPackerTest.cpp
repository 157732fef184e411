#include "app/ModPacker.h"
#include "tests/app/LogWindowWatcher.h"
#include "tests/app/MainWindowFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>

namespace {
struct ModPackerTest : MainWindowTest {
    std::string mod;
    void SetUp() override
    {
        MainWindowTest::SetUp();
        mod = makeMod();
        setStartupMod(mod);
        open();
        // ModPacker.cfg lives in the current folder.
        tolva::fs::setCurrentFolder(dir.path());
    }
    // Runs PACK with the given output path and answers, returning the log window's text.
    LogWindowWatcher pack(const std::string& out, std::optional<tolva::ui::Answer> createAnswer, bool debug = false,
                          bool uncompiled = false)
    {
        ModPackerDlg dlg(window.get());
        dlg.findChild<QLineEdit*>("id1163")->setText(QString::fromStdString(out));
        dlg.findChild<QCheckBox*>("id1381")->setChecked(debug);
        dlg.findChild<QCheckBox*>("id1380")->setChecked(uncompiled);
        ScriptedUi ui;
        if (createAnswer)
            ui.answerMessage(*createAnswer, "The output directory does not exist!");
        LogWindowWatcher watcher;
        tolva::console::Capture quiet;
        dlg.OnPack();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        return watcher;
    }
};
} // namespace

TEST_F(ModPackerTest, DefaultsAndTheSettingsFileRoundTrip)
{
    {
        ModPackerDlg dlg(window.get());
        EXPECT_EQ(dlg.findChild<QLineEdit*>("id1163")->text().toStdString(), mod + "/OUT/");
        EXPECT_FALSE(dlg.findChild<QCheckBox*>("id1381")->isChecked());
        EXPECT_FALSE(dlg.findChild<QCheckBox*>("id1380")->isChecked());
    }
    PackerSettings s{dir.file("Release"), true, false};
    ASSERT_TRUE(SavePackerSettings(s));
    const std::string bytes = readBytes(dir.file("ModPacker.cfg"));
    ASSERT_EQ(bytes.size(), 6 + s.outputPath.size() + 2);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(bytes[bytes.size() - 2], 1);
    EXPECT_EQ(bytes.back(), 0);
    PackerSettings back = LoadPackerSettings(mod);
    EXPECT_EQ(back.outputPath, s.outputPath);
    EXPECT_TRUE(back.includeDebug);
    // A stored length above 259 or past the file is not a path.
    writeBytes(dir.file("ModPacker.cfg"), std::string("\x01\0\0\0\x05\x01", 6) + std::string(300, 'x'));
    EXPECT_EQ(LoadPackerSettings(mod).outputPath, mod + "/OUT/");
    writeBytes(dir.file("ModPacker.cfg"), std::string("\x01\0\0\0\x50\0ab", 8));
    EXPECT_EQ(LoadPackerSettings(mod).outputPath, mod + "/OUT/");
}

TEST_F(ModPackerTest, PacksAReleaseFolderThatLoadsBack)
{
    std::filesystem::create_directories(mod + "/Sound");
    writeBytes(mod + "/Sound/a.TXT", "x");
    writeBytes(mod + "/Sound/b.WAV", "y");
    for (const char* f : {"Image/0000/0000.png", "Image/0000/0001.png", "Image/0002/0000.png"}) {
        std::filesystem::create_directories(std::filesystem::path(mod + "/" + f).parent_path());
        writeBytes(mod + "/" + f, "png");
    }
    writeBytes(mod + "/Arms.png", "arms");
    const std::string out = dir.file("Packed/Deep/");
    LogWindowWatcher w = pack(out, tolva::ui::Answer::Yes, true, true);
    ASSERT_TRUE(w.seen);
    EXPECT_EQ(w.title, "Export Mod");
    EXPECT_EQ(w.status, "Finished packing your mod!");
    EXPECT_EQ(w.log.find("[  ERROR  ]"), std::string::npos) << w.log;
    EXPECT_NE(w.log.find("[ WARNING ] File \"a.TXT\" has unknown file extension '.TXT'\r\n"), std::string::npos);
    const std::string packed = dir.file("Packed/Deep");
    EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Sound/b.WAV"));
    EXPECT_FALSE(tolva::fs::exists(packed + "/Sound/a.TXT"));
    EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Image/0000/0001.png"));
    EXPECT_FALSE(tolva::fs::exists(packed + "/Image/0002"));
    EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Arms.png"));
    EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/dbg-mod.qvmod"));
    for (const char* sub : {"Npc", "Stage", "Music", "Saves", "Demos"})
        EXPECT_TRUE(tolva::fs::isDirectory(packed + "/" + sub)) << sub;

    ModConfigResource release;
    ASSERT_TRUE(release.Load(packed, false, true, false));
    ModConfigResource source;
    ASSERT_TRUE(source.Load(mod, false, true, false));
    release.path = source.path;
    EXPECT_TRUE(release == source);
    for (const QVMOD_MAP_STRUCT& m : release.maps) {
        if (m.file[0] == '\0' || m.isFreeSlot())
            continue;
        EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Stage/" + m.file + ".qvcm")) << m.file;
        EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Stage/" + m.file + ".qvm")) << m.file;
    }
    for (const ModNameSlot& t : release.tilesets)
        EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Stage/Prt" + t.name + ".png")) << t.name;
    // The choices were kept for the next time.
    PackerSettings kept = LoadPackerSettings(mod);
    EXPECT_EQ(kept.outputPath, out);
    EXPECT_TRUE(kept.includeDebug && kept.includeUncompiled);
}

TEST_F(ModPackerTest, RefusingTheFolderStillFinishes)
{
    LogWindowWatcher w = pack(dir.file("Nowhere"), tolva::ui::Answer::No);
    EXPECT_NE(w.log.find("[ WARNING ] Path \"" + dir.file("Nowhere") + "\" does not exist\r\n"), std::string::npos);
    EXPECT_NE(w.log.find("[  ERROR  ] Packer operation canceled by user\r\n"), std::string::npos);
    EXPECT_EQ(w.status, "Finished packing your mod!");
    EXPECT_FALSE(tolva::fs::exists(dir.file("Nowhere")));
}

TEST_F(ModPackerTest, AnUnsafeResourceNameStopsBeforeWritingOutsideTheFolder)
{
    std::filesystem::create_directories(dir.file("Out"));
    ModNameSlot evil{};
    std::strcpy(evil.name, "../../x");
    g_OpenMod.config.backgrounds.push_back(evil);
    // The release form keeps only the backgrounds its maps use.
    g_OpenMod.config.maps[0].background = static_cast<int>(g_OpenMod.config.backgrounds.size() - 1);
    LogWindowWatcher w = pack(dir.file("Out"), std::nullopt);
    EXPECT_NE(w.log.find("[  ERROR  ] Unsafe file name \"../../x\"!\r\n"), std::string::npos) << w.log;
    EXPECT_EQ(w.status, "Finished packing your mod!");
}

TEST_F(ModPackerTest, AReleaseModCannotIncludeTheDebugFile)
{
    g_OpenMod.config.isRelease = 1;
    PackerSettings s{dir.file("Out"), true, true};
    SavePackerSettings(s);
    ModPackerDlg dlg(window.get());
    auto* debug = dlg.findChild<QCheckBox*>("id1381");
    EXPECT_FALSE(debug->isEnabled());
    EXPECT_FALSE(debug->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("id1380")->isChecked());
}
