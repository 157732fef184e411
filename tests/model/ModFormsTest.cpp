// The mod file's two forms written as one: a kill at any step of the save leaves both old
// or both new once the mod is loaded again.
#include "model/ModFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/model/ModTestSupport.h"
#include "tests/support/CutShortSave.h"
#include "tests/support/TempDir.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

using namespace tolva::model;

namespace {

using Forms = std::pair<std::string, std::string>;

Forms formsIn(const std::string& folder)
{
    return {readBytes(folder + "/dbg-mod.qvmod"), readBytes(folder + "/mod.qvmod")};
}

// The forms a mod saves to, from a save into another folder.
Forms formsOf(ModConfigResource mod)
{
    TempDir other;
    mod.path = other.path();
    bool full = false, release = false;
    mod.SaveBothForms(full, release);
    EXPECT_TRUE(full && release);
    return formsIn(other.path());
}

} // namespace

TEST(ModForms, AKillAtEveryStepLeavesBothFormsOldOrBothNew)
{
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE(step);
        TempDir dir;
        ModConfigResource mod = modtest::smallMod(dir.path());
        bool full = false, release = false;
        mod.SaveBothForms(full, release);
        ASSERT_TRUE(full && release);
        const Forms before = formsIn(dir.path());
        mod.SetTitle("Changed");
        const Forms after = formsOf(mod);
        ASSERT_NE(before.first, after.first);
        ASSERT_NE(before.second, after.second);
        const bool killed = runKilledAtStep(step, [&] {
            bool f = false, r = false;
            mod.SaveBothForms(f, r);
        });
        ModConfigResource back;
        tolva::console::Capture quiet;
        ASSERT_TRUE(back.Load(dir.path(), false, false, true));
        const Forms now = formsIn(dir.path());
        EXPECT_TRUE(now == before || now == after) << "the two forms disagree";
        // Past the record (step 4 writes it) the new forms are what the folder holds.
        EXPECT_EQ(now, step > 4 || !killed ? after : before);
        EXPECT_EQ(tolva::fs::listFiles(dir.path(), ".tolva*"), std::vector<std::string>{});
        if (!killed)
            break;
    }
    // Two checks, two writes, the record, two renames and its removal.
    EXPECT_EQ(step, 8);
}

// A form that cannot be replaced at all is left alone and the other is written, each flag
// saying which.
TEST(ModForms, AReadOnlyReleaseFormLeavesTheFullFormToBeWrittenAlone)
{
    TempDir dir;
    ModConfigResource mod = modtest::smallMod(dir.path());
    bool full = false, release = false;
    mod.SaveBothForms(full, release);
    const Forms before = formsIn(dir.path());
    mod.SetTitle("Changed");
    const Forms after = formsOf(mod);
    ASSERT_TRUE(tolva::fs::setReadOnly(dir.file("mod.qvmod"), true));
    tolva::console::Capture quiet;
    mod.SaveBothForms(full, release);
    EXPECT_TRUE(full);
    EXPECT_FALSE(release);
    EXPECT_EQ(formsIn(dir.path()), Forms(after.first, before.second));
}
