#pragma once
// What the benchmarks of files at their size limits share: the time a job takes once and
// the growth of the process's resident memory and of its peak beside the file's size, a
// kind's limit, and a new mod of the small sample data to open the files in.
#include "bench/BenchFolders.h"
#include "model/ModConfigResource.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/HostileMod.h"
#include "tools/SampleFolder.h"
#include "tools/fuzz/QuietUi.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace benchlimits {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline int64_t statusKiB(const char* field) { return int64_t(processStatusBytes(field) / 1024); }

// Times the job once and puts the memory it added beside the file's size.
template <class Job>
void measureOnce(benchmark::State& state, uint64_t fileBytes, Job&& job)
{
    for (auto _ : state) {
        const int64_t rssBefore = statusKiB("VmRSS"), peakBefore = statusKiB("VmHWM");
        const auto start = std::chrono::steady_clock::now();
        job();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int64_t rssAfter = statusKiB("VmRSS"), peakAfter = statusKiB("VmHWM");
        state.SetIterationTime(seconds);
        state.counters["file_MiB"] = double(fileBytes) / double(1 << 20);
        state.counters["seconds"] = seconds;
        state.counters["rss_growth_MiB"] = double(rssAfter - rssBefore) / 1024.0;
        state.counters["peak_growth_MiB"] = double(peakAfter - std::max(peakBefore, rssBefore)) / 1024.0;
    }
}

// Runs make in a child process, so that what it builds (a large file's contents) does not
// raise this process's peak; true when it succeeded.
inline bool inChild(const std::function<bool()>& make)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(make() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline uint64_t limitOf(tolva::fs::FileKind kind) { return tolva::fs::sizeLimit(kind).maxBytes; }

// A new mod below a fresh game folder of the small sample data; its folder.
inline std::string makeMod(const std::string& tag)
{
    const std::string root = makeBenchRoot(tag);
    tolva::console::Capture quiet;
    tolva::tools::SampleFolderOptions small;
    small.full = false;
    tolva::tools::WriteSampleFolder(root, small);
    tolva::model::ModConfigResource mod;
    mod.CreateNewMod(root + "/Mod", false, "Title", "Author", 1, false);
    mod.Save(false);
    return root + "/Mod";
}

// Boxes answered quietly; a dialog is shown, drawn and closed, as by a user who opens it and
// closes it again.
class ShowingUi : public tolva::tools::fuzz::QuietUi {
public:
    int execDialog(QDialog& dialog) override
    {
        ++dialogs;
        dialog.show();
        QApplication::processEvents();
        close(dialog);
        return dialog.result();
    }
    int runModeless(QDialog& dialog) override { return execDialog(dialog); }

    int dialogs = 0;

protected:
    // How the dialog is closed: the way its own close box closes it, unless it has its own.
    virtual void close(QDialog& dialog) { dialog.reject(); }
};

} // namespace benchlimits
