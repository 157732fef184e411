// Files replaced as one set, and the tidying of what a killed save leaves behind.
#include "platform/fs.h"
#include "tests/support/CutShortSave.h"
#include "tests/support/TempDir.h"

#include <array>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

const std::array<const char*, 3> kNames = {"a.qvm", "a.qvpr", "a.qve"};

// Three files written as a set of old contents, to be replaced by the new ones.
struct SetFolder {
    TempDir dir;
    std::vector<std::string> oldBytes = {"old tiles", "old properties", "old entities"};
    std::vector<std::string> newBytes = {"new tiles!", "new properties!", "new entities!"};
    SetFolder()
    {
        for (size_t i = 0; i < kNames.size(); ++i)
            writeBytes(dir.file(kNames[i]), oldBytes[i]);
    }
    bool replace() const
    {
        std::vector<fs::TogetherFile> files;
        for (size_t i = 0; i < kNames.size(); ++i)
            files.push_back({dir.file(kNames[i]),
                             std::span(reinterpret_cast<const uint8_t*>(newBytes[i].data()), newBytes[i].size())});
        return fs::replaceFilesTogether(files);
    }
    std::vector<std::string> contents() const
    {
        std::vector<std::string> out;
        for (const char* name : kNames)
            out.push_back(readBytes(dir.file(name)));
        return out;
    }
    // Every file but the set's own three.
    std::vector<std::string> others() const
    {
        std::vector<std::string> out;
        for (const std::string& name : fs::listFiles(dir.path(), "*"))
            if (name != kNames[0] && name != kNames[1] && name != kNames[2])
                out.push_back(name);
        return out;
    }
};

} // namespace

// A step that fails before the record of the renames is whole leaves the old set; one that
// fails later (a rename) leaves the new set, finished at once. Nothing is left beside it.
TEST(FsTogether, AFailureAtEveryStepLeavesTheOldSetOrTheNewWhole)
{
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE(step);
        SetFolder f;
        FailingStep failing(step);
        const bool replaced = f.replace();
        if (!failing.reached()) {
            EXPECT_TRUE(replaced);
            EXPECT_EQ(f.contents(), f.newBytes);
            break;
        }
        // The record's removal is a point to be killed at, not one that fails.
        const bool committed = failing.step() == fs::SaveStep::Rename || failing.step() == fs::SaveStep::Done;
        EXPECT_EQ(replaced, committed);
        EXPECT_EQ(f.contents(), committed ? f.newBytes : f.oldBytes);
        EXPECT_EQ(f.others(), std::vector<std::string>{});
    }
    // Three checks, three writes, the record, three renames and its removal.
    EXPECT_EQ(step, 11);
}

// A kill at any step leaves the old set or the new one once the folder is tidied (as the
// next load or save there does), and no temporary or record behind.
TEST(FsTogether, AKillAtEveryStepLeavesTheOldSetOrTheNewWhole)
{
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE(step);
        SetFolder f;
        if (!runKilledAtStep(step, [&] { f.replace(); })) {
            EXPECT_EQ(f.contents(), f.newBytes);
            break;
        }
        EXPECT_EQ(fs::tidyFolder(f.dir.path()), std::vector<std::string>{});
        // Past the record (step 7 is the record's own write) the new set is what the folder holds.
        EXPECT_EQ(f.contents(), step > 6 ? f.newBytes : f.oldBytes);
        EXPECT_EQ(f.others(), std::vector<std::string>{});
    }
    EXPECT_EQ(step, 11);
}

// Failures of the disk itself: a read-only file stops the set before anything is written;
// a write that finds the disk full leaves the old set and no temporary.
TEST(FsTogether, AReadOnlyFileOrAFullDiskLeavesTheOldSet)
{
    {
        SetFolder f;
        ASSERT_TRUE(fs::setReadOnly(f.dir.file("a.qve"), true));
        EXPECT_FALSE(f.replace());
        EXPECT_EQ(f.contents(), f.oldBytes);
        EXPECT_EQ(f.others(), std::vector<std::string>{});
    }
    {
        SetFolder f;
        // Room for the first two new files, not the third.
        const int code = runWithFileSizeLimit(14, [&] { return f.replace() ? 0 : 1; });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(f.contents(), f.oldBytes);
        EXPECT_EQ(f.others(), std::vector<std::string>{});
    }
}

// A rename that cannot be done even on the second try leaves the record and the new files
// waiting; the map's reader is told which target, and the next tidy once the obstacle is
// gone brings the new set whole.
TEST(FsTogether, ARenameThatKeepsFailingIsFinishedByTheNextTidy)
{
    SetFolder f;
    ASSERT_TRUE(fs::removeFile(f.dir.file("a.qve")));
    // A folder in the last target's place: no rename replaces it.
    fs::setSaveStepHook([&](fs::SaveStep step, const std::string& path) {
        if (step == fs::SaveStep::Rename && path == f.dir.file("a.qve"))
            fs::makeDirectories(path);
        return true;
    });
    fs::TogetherFailure why;
    std::vector<fs::TogetherFile> files;
    for (size_t i = 0; i < kNames.size(); ++i)
        files.push_back({f.dir.file(kNames[i]),
                         std::span(reinterpret_cast<const uint8_t*>(f.newBytes[i].data()), f.newBytes[i].size())});
    EXPECT_FALSE(fs::replaceFilesTogether(files, &why));
    fs::setSaveStepHook({});
    EXPECT_TRUE(why.committed);
    EXPECT_EQ(why.index, 2u);
    EXPECT_EQ(fs::tidyFolder(f.dir.path()), std::vector<std::string>{f.dir.file("a.qve")});
    // A new set beside an unfinished one is refused, since that one still owns its names.
    const std::string other = "other";
    const fs::TogetherFile beside[] = {
        {f.dir.file("b.qvm"), std::span(reinterpret_cast<const uint8_t*>(other.data()), other.size())}};
    EXPECT_FALSE(fs::replaceFilesTogether(beside, &why));
    EXPECT_EQ(why.index, 1u);
    EXPECT_FALSE(fs::exists(f.dir.file("b.qvm")));
    ASSERT_EQ(::rmdir(f.dir.file("a.qve").c_str()), 0);
    EXPECT_EQ(fs::tidyFolder(f.dir.path()), std::vector<std::string>{});
    EXPECT_EQ(f.contents(), f.newBytes);
    EXPECT_EQ(f.others(), std::vector<std::string>{});
}

// Only the editor's own temporaries go, by their exact form, and never one that a save
// still running holds; a link or a pipe of that name stays.
TEST(FsTogether, TidyRemovesOnlyTheEditorsOwnTemporaries)
{
    TempDir dir;
    const std::vector<std::string> ours = {".tolva-abc123", ".tolva-XyZ09q", ".tolva-set-Abc123"};
    const std::vector<std::string> kept = {".tolva-abc12", ".tolva-abc1234", ".Tolva-abc123", ".tolva-abc12_",
                                           "x.tolva-abc123", ".tolva-set-abc12", "tolva-abc123", ".tolva-busy01"};
    for (const std::string& name : ours)
        writeBytes(dir.file(name), "left by a kill");
    for (const std::string& name : kept)
        writeBytes(dir.file(name), "someone's");
    ASSERT_EQ(::mkfifo(dir.file(".tolva-fifo01").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("elsewhere", dir.file(".tolva-link01").c_str()), 0);
    // A save running in another process holds its temporary locked.
    const int busy = ::open(dir.file(".tolva-busy01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::flock(busy, LOCK_EX);
        ::pause();
        ::_exit(0);
    }
    ::close(busy);
    // The holder has its lock once this one cannot get it.
    for (int fd = ::open(dir.file(".tolva-busy01").c_str(), O_RDONLY);; ::usleep(1000)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            break;
        }
        ::flock(fd, LOCK_UN);
    }
    EXPECT_EQ(fs::tidyFolder(dir.path()), std::vector<std::string>{});
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    for (const std::string& name : ours)
        EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(readBytes(dir.file(name)), "someone's") << name;
    struct stat st;
    EXPECT_EQ(::lstat(dir.file(".tolva-fifo01").c_str(), &st), 0);
    EXPECT_EQ(::lstat(dir.file(".tolva-link01").c_str(), &st), 0);
}

// A single replacement killed half way leaves its temporary; the next save into that
// folder (by a later run of the editor) takes it away.
TEST(FsTogether, TheNextSaveInAFolderRemovesWhatAKilledSaveLeft)
{
    TempDir dir;
    const std::string sound = dir.file("Sound");
    ASSERT_TRUE(fs::makeDirectories(sound));
    // Killed at its rename: the temporary is whole but not in place.
    EXPECT_TRUE(runKilledAtStep(2, [&] { fs::replaceFileAtomically(sound + "/big.wav", std::string_view("partial")); }));
    EXPECT_EQ(fs::listFiles(sound, ".tolva-*").size(), 1u);
    EXPECT_FALSE(fs::exists(sound + "/big.wav"));
    ASSERT_TRUE(fs::replaceFileAtomically(sound + "/other.wav", std::string_view("whole")));
    EXPECT_EQ(fs::listFiles(sound, "*"), std::vector<std::string>{"other.wav"});
}
