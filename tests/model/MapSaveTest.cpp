// A map's four files go to disk as one, and the editor never writes what it would not read
// back: failures and kills at every step of a save, files at their limits, and loads that
// drop part of a map.
#include "model/CompiledMapResource.h"
#include "model/EditorSettings.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "tests/support/CutShortSave.h"
#include "tests/support/MapFixture.h"
#include "tests/support/ScriptedUi.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace tolva::model;

namespace {

const std::array<const char*, 4> kExtensions = {".qvm", ".qvpr", ".qvn", ".qve"};

// "Plaza": three entities, property rows for entities 1 and 2. The edit deletes entity 0,
// so that the new rows (for entities 0 and 1) would pair with the wrong entities beside
// the old entity file.
struct PlazaFixture {
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    std::vector<std::string> oldSet, newSet;

    PlazaFixture()
    {
        tolva::console::Capture quiet;
        EXPECT_TRUE(map.createEmpty(f.record("Plaza"), 6, 4));
        map.appendEntity({1, 1, 0, 10, 1, 0});
        map.appendEntity({2, 2, 0, 20, 2, 0});
        for (int entity : {1, 2}) {
            EntityProperty p;
            p.entity = entity;
            p.setName("name");
            p.setValue("entity " + std::to_string(entity));
            map.properties.push_back(p);
        }
        map.setTile(3, 2, 5);
        EXPECT_TRUE(map.save(false));
        oldSet = files();
        map.deleteEntity(0);
        map.setTile(3, 2, 6);
        map.findOrAddZone("Yard");
        newSet = expectedNewSet();
        // The other fixture took the open mod with it.
        tolva::model::setOpenModSource([this] { return &f.mod; });
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        for (const char* extension : kExtensions)
            out.push_back(f.read(std::string("Plaza") + extension));
        return out;
    }
    // The bytes the edited map saves to, from a save of a copy in another mod folder.
    std::vector<std::string> expectedNewSet()
    {
        MapFixture other;
        tolva::console::Capture quiet;
        EXPECT_TRUE(map.saveAs("Plaza", false, other.mod.path));
        std::vector<std::string> out;
        for (const char* extension : kExtensions)
            out.push_back(other.read(std::string("Plaza") + extension));
        return out;
    }
    // What is in the Stage folder besides the map's own files and the fixture's tileset.
    std::vector<std::string> leftovers() const { return tolva::fs::listFiles(f.mod.path + "/Stage", ".tolva*"); }
    // The map as a load finds it; the properties go with the entities they were saved with.
    void expectLoadsAs(const std::vector<std::string>& set)
    {
        TolvaMap loaded;
        tolva::console::Capture quiet;
        ASSERT_EQ(loaded.load(f.record("Plaza")), MAP_LOAD_OK);
        EXPECT_EQ(files(), set);
        const bool isNew = set == newSet;
        ASSERT_EQ(loaded.entities.size(), isNew ? 2u : 3u);
        ASSERT_EQ(loaded.properties.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const int32_t entity = loaded.properties.entity(i);
            // Each row names the entity it was written for: its event says which.
            EXPECT_EQ(std::string(loaded.properties.value(i)),
                      "entity " + std::to_string(loaded.entities[size_t(entity)].event / 10));
        }
    }
};

} // namespace

// The issue's own case: a read-only entity file stops the save before anything is
// replaced, and the box says why.
TEST(MapSave, AReadOnlyEntityFileLeavesTheOldSetAndSaysWhy)
{
    PlazaFixture p;
    g_Options.clearReadOnly = false;
    ASSERT_TRUE(tolva::fs::setReadOnly(p.f.stage("Plaza.qve"), true));
    tolva::console::Capture cap;
    EXPECT_FALSE(p.map.save(false));
    EXPECT_EQ(p.map.saveFailure(), "\"" + p.f.stage("Plaza.qve") + "\" is read-only.");
    EXPECT_EQ(p.files(), p.oldSet);
    EXPECT_EQ(p.leftovers(), std::vector<std::string>{});
    p.expectLoadsAs(p.oldSet);
    tolva::fs::setReadOnly(p.f.stage("Plaza.qve"), false);
}

// A step that fails (a write as on a full disk, a rename) leaves the old set whole, or,
// once past the point of no return, the new set; nothing is left beside them.
TEST(MapSave, AFailureAtEveryStepLeavesTheOldSetOrTheNew)
{
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE(step);
        PlazaFixture p;
        bool saved;
        bool reached;
        {
            FailingStep failing(step);
            tolva::console::Capture quiet;
            saved = p.map.save(false);
            reached = failing.reached();
        }
        if (!reached) {
            EXPECT_TRUE(saved);
            p.expectLoadsAs(p.newSet);
            break;
        }
        EXPECT_EQ(p.files(), saved ? p.newSet : p.oldSet);
        if (!saved) {
            EXPECT_FALSE(p.map.saveFailure().empty());
        }
        EXPECT_EQ(p.leftovers(), std::vector<std::string>{});
        p.expectLoadsAs(saved ? p.newSet : p.oldSet);
    }
    EXPECT_GE(step, 14);   // four checks, four writes, the record, four renames, its removal
}

// A kill at every step: the next load finds the old set or the new one, never a mix, and
// takes away what the killed save left.
TEST(MapSave, AKillAtEveryStepLeavesTheOldSetOrTheNew)
{
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE(step);
        PlazaFixture p;
        const bool killed = runKilledAtStep(step, [&] {
            tolva::console::Capture quiet;
            p.map.save(false);
        });
        if (!killed) {
            p.expectLoadsAs(p.newSet);
            break;
        }
        // Killed before its record was whole (step 8 writes it), the save replaced nothing.
        if (step <= 8) {
            EXPECT_EQ(p.files(), p.oldSet);
        }
        // Once the record is written (step 8 writes it) the load finishes the new set.
        p.expectLoadsAs(step > 8 ? p.newSet : p.oldSet);
        EXPECT_EQ(p.leftovers(), std::vector<std::string>{});
    }
    EXPECT_GE(step, 14);
}

// A disk that fills up while the files are written (room for the tile and property files,
// not the zone file): nothing is replaced.
TEST(MapSave, AFullDiskLeavesTheOldSet)
{
    PlazaFixture p;
    const int code = runWithFileSizeLimit(60, [&] {
        tolva::console::Capture quiet;
        return p.map.save(false) ? 0 : 1;
    });
    EXPECT_EQ(code, 1);
    p.expectLoadsAs(p.oldSet);
    EXPECT_EQ(p.leftovers(), std::vector<std::string>{});
}

// A property file past the size its reader takes is never written: the save is refused
// before any file is touched, and says why.
TEST(MapSave, AFileTheEditorWouldNotReadBackIsNeverWritten)
{
    PlazaFixture p;
    // Rows of 514 bytes each (names and values at their 254 characters): just past 16 MiB.
    const size_t rows = (16u << 20) / 514 + 1;
    EntityProperty big;
    big.setName(std::string(254, 'n'));
    big.setValue(std::string(254, 'v'));
    p.map.properties.reserve(p.map.properties.size() + rows);
    for (size_t i = 0; i < rows; ++i)
        p.map.properties.push_back(big);
    tolva::console::Capture cap;
    EXPECT_FALSE(p.map.save(false));
    EXPECT_NE(p.map.saveFailure().find("\"" + p.f.stage("Plaza.qvpr") + "\" would be 16.0 MiB"), std::string::npos)
        << p.map.saveFailure();
    EXPECT_NE(p.map.saveFailure().find("larger than the 16 MiB the editor reads back"), std::string::npos)
        << p.map.saveFailure();
    EXPECT_EQ(p.files(), p.oldSet);
    EXPECT_EQ(p.leftovers(), std::vector<std::string>{});
}

// A load that could not take a file that is there says which and why, and the save does not
// write over that file until the user agrees; a save under another name is free.
TEST(MapSave, ALoadThatDropsPartOfTheMapNeverSavesOverItSilently)
{
    struct Case {
        const char* what;
        const char* extension;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"a property file over its limit", ".qvpr", std::string((16u << 20) + 1, 'x'), "its entity properties, because"},
        {"a property file cut short", ".qvpr", std::string("QVPR\x01\x00\x05\x00\x00\x00", 10),
         "is truncated (5 properties announced)"},
        {"a zone file cut short", ".qvn", std::string("QVN\x02\x01\x00\x00\x00", 8), "its zones, because"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlazaFixture p;
        const std::string file = std::string("Plaza") + c.extension;
        p.f.write(file, c.bytes);
        TolvaMap map;
        tolva::console::Capture quiet;
        ASSERT_EQ(map.load(p.f.record("Plaza")), MAP_LOAD_OK);
        ASSERT_EQ(map.droppedParts().size(), 1u);
        EXPECT_NE(map.droppedParts()[0].what.find("\"" + p.f.stage(file) + "\""), std::string::npos);
        EXPECT_NE(map.droppedParts()[0].what.find(c.why), std::string::npos) << map.droppedParts()[0].what;
        const std::vector<std::string> before = p.files();
        EXPECT_FALSE(map.save(false));
        EXPECT_NE(map.saveFailure().find("Part of the map was not loaded"), std::string::npos);
        EXPECT_EQ(p.files(), before);
        EXPECT_TRUE(map.saveAs("Elsewhere", false));
        map.loadedName = "Plaza";
        EXPECT_EQ(p.f.read(file), c.bytes);
        map.acceptDroppedParts();
        EXPECT_TRUE(map.saveAs("Plaza", false));
        EXPECT_NE(p.f.read(file), c.bytes);
    }
}

// A rename that keeps failing past the point of no return: the save says the new files are
// ready, a load refuses the map rather than read a mix, and once the obstacle is gone the
// next load finishes the new set.
TEST(MapSave, ASaveThatCannotBeFinishedIsRefusedByTheLoadUntilItIs)
{
    PlazaFixture p;
    const std::string qve = p.f.stage("Plaza.qve");
    tolva::fs::setSaveStepHook([&](tolva::fs::SaveStep step, const std::string& path) {
        if (step == tolva::fs::SaveStep::Rename && path == qve) {
            tolva::fs::removeFile(qve);
            tolva::fs::makeDirectories(qve);   // no rename replaces a folder
        }
        return true;
    });
    tolva::console::Capture quiet;
    EXPECT_FALSE(p.map.save(false));
    tolva::fs::setSaveStepHook({});
    EXPECT_EQ(p.map.saveFailure(), "\"" + qve + "\" could not take its place. The new files are ready; the save is "
                                   "finished the next time the map is loaded or saved.");
    TolvaMap loaded;
    EXPECT_EQ(loaded.load(p.f.record("Plaza")), MAP_LOAD_NO_QVM);
    EXPECT_NE(loaded.loadRefusal().find("an earlier save of it was cut short"), std::string::npos)
        << loaded.loadRefusal();
    ASSERT_EQ(::rmdir(qve.c_str()), 0);
    p.expectLoadsAs(p.newSet);
    EXPECT_EQ(p.leftovers(), std::vector<std::string>{});
}

// An extract writes the map's four files from its compiled form as one set too: a kill at
// any step leaves the old four or the extracted four once the map is loaded.
TEST(MapSave, AnExtractKilledAtEveryStepLeavesTheOldSetOrTheNew)
{
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE(step);
        PlazaFixture p;
        // The edited map, compiled from a save in a folder of its own.
        CompiledMapResource compiled;
        std::vector<std::string> extracted;
        {
            MapFixture other;
            tolva::console::Capture quiet;
            ASSERT_TRUE(p.map.saveAs("Plaza", false, other.mod.path));
            other.write("Plaza.tsc", "");
            ASSERT_TRUE(compiled.CompileMap(other.mod.path, "Plaza"));
            ASSERT_TRUE(compiled.ExportMapFiles(other.stage("Plaza")));
            for (const char* extension : kExtensions)
                extracted.push_back(other.read(std::string("Plaza") + extension));
        }
        tolva::model::setOpenModSource([&] { return &p.f.mod; });
        ASSERT_NE(extracted, p.oldSet);
        const bool killed = runKilledAtStep(step, [&] {
            tolva::console::Capture quiet;
            compiled.ExportMapFiles(p.f.stage("Plaza"));
        });
        TolvaMap loaded;
        tolva::console::Capture quiet;
        ASSERT_EQ(loaded.load(p.f.record("Plaza")), MAP_LOAD_OK);
        EXPECT_EQ(p.files(), step > 8 || !killed ? extracted : p.oldSet);
        EXPECT_EQ(p.leftovers(), std::vector<std::string>{});
        if (!killed)
            break;
    }
    EXPECT_GE(step, 14);
}
