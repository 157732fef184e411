#pragma once
// One run of a job that opens (or refuses) a file at its size limit: the time it takes and
// the growth of the process's resident memory and of its peak, beside the file's size. A
// peak only grows: each job runs in a process of its own for its memory figures.
#include "platform/fs.h"
#include "tests/support/HostileMod.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdint>

namespace benchlimit {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline int64_t statusKiB(const char* field) { return int64_t(processStatusBytes(field) / 1024); }

inline uint64_t limitOf(tolva::fs::FileKind kind) { return tolva::fs::sizeLimit(kind).maxBytes; }

// Times the job once and puts the memory it added beside the file's size (counters
// file_MiB, seconds, rss_growth_MiB, peak_growth_MiB).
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

} // namespace benchlimit
