// The memory the script editor holds for the largest script it accepts: the script opened
// through the editor's own open (read, decode, the text in the control, shown, coloured to
// the end), measured as the growth of the process's resident memory and of its peak, against
// the file's size. Each text kind is measured once, in a process of its own when run with
// --benchmark_filter, since a peak only grows.
//   bench_script_memory --benchmark_filter=Typical
//   bench_script_memory --benchmark_filter=ShortLines
//   bench_script_memory --benchmark_filter=IdleCpu
#include "bench/BenchScripts.h"
#include "res/Resources.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/HostileMod.h"
#include "script/ScriptEditorDlg.h"
#include "script/ScriptHighlighter.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tolva::script;
using namespace tolva::res;
using namespace tolva::model;

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
int64_t statusKiB(const char* field) { return int64_t(processStatusBytes(field) / 1024); }

uint64_t limit() { return tolva::fs::sizeLimit(tolva::fs::FileKind::Script).maxBytes; }

// A script of exactly the limit's size from repeats of a piece, padded with a message.
std::string scriptOf(const std::string& piece)
{
    std::string s;
    while (s.size() + piece.size() <= limit())
        s += piece;
    s += std::string(limit() - s.size(), 'a');
    return s;
}

void measure(benchmark::State& state, const std::string& plain)
{
    const std::string path = std::filesystem::temp_directory_path().string() + "/tolva-bench-memory.tsc";
    tolva::fs::replaceFileAtomically(path, EncodeTsc(plain));
    // As Edit Script first makes it: the editor made hidden, the script opened, then shown.
    ScriptEditorDlg dlg;
    dlg.resize(900, 700);
    for (auto _ : state) {
        const int64_t rssBefore = statusKiB("VmRSS"), peakBefore = statusKiB("VmHWM");
        if (!dlg.OpenScript(path, -1)) {
            state.SkipWithError("the script did not open");
            break;
        }
        dlg.show();
        QApplication::processEvents();
        dlg.repaint();
        dlg.highlighter()->finishColouring();
        QApplication::processEvents();
        const int64_t rssAfter = statusKiB("VmRSS"), peakAfter = statusKiB("VmHWM");
        const double fileMiB = double(limit()) / double(1 << 20);
        state.counters["file_MiB"] = fileMiB;
        state.counters["rss_growth_MiB"] = double(rssAfter - rssBefore) / 1024.0;
        state.counters["peak_growth_MiB"] = double(peakAfter - std::max(peakBefore, rssBefore)) / 1024.0;
        state.counters["rss_per_file_byte"] = double(rssAfter - rssBefore) * 1024.0 / double(limit());
        state.counters["peak_per_file_byte"] = double(peakAfter - rssBefore) * 1024.0 / double(limit());
    }
    std::filesystem::remove(path);
}

// Events as a large mod's script holds them.
void BM_LargestScriptTypical(benchmark::State& state)
{
    std::string piece = makeBenchScript().substr(0, 200);
    piece = piece.substr(0, piece.rfind('\n') + 1);
    measure(state, scriptOf(piece));
}
BENCHMARK(BM_LargestScriptTypical)->Iterations(1)->Unit(benchmark::kMillisecond);

// The dearest text for the control: a line for every few characters.
void BM_LargestScriptShortLines(benchmark::State& state) { measure(state, scriptOf("<END\n")); }
BENCHMARK(BM_LargestScriptShortLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// Nothing but line ends: a block for every byte.
void BM_LargestScriptEmptyLines(benchmark::State& state) { measure(state, std::string(limit(), '\n')); }
BENCHMARK(BM_LargestScriptEmptyLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// The script editor left alone with the caret in a script of one line of commands at the
// limit (arg 0; arg 2: the caret at the line's end) or of the typical events (arg 1): the
// share of a processor it takes while nothing happens (the caret's blink repaints; for one
// line that meant all its glyphs).
void BM_ScriptIdleCpu(benchmark::State& state)
{
    std::string plain;
    if (state.range(0) != 1) {
        plain = scriptOf("<NOD");
    } else {
        std::string piece = makeBenchScript().substr(0, 200);
        plain = scriptOf(piece.substr(0, piece.rfind('\n') + 1));
    }
    const std::string path = std::filesystem::temp_directory_path().string() + "/tolva-bench-idle.tsc";
    tolva::fs::replaceFileAtomically(path, EncodeTsc(plain));
    ScriptEditorDlg dlg;
    dlg.resize(900, 700);
    if (!dlg.OpenScript(path, -1))
        return state.SkipWithError("the script did not open");
    dlg.show();
    dlg.activateWindow();
    dlg.editor()->setFocus();
    if (state.range(0) == 2)
        dlg.editor()->moveCursor(QTextCursor::End);
    dlg.highlighter()->finishColouring();
    QApplication::processEvents();
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        const double cpuBefore = cpu();
        const auto start = std::chrono::steady_clock::now();
        QEventLoop idle;
        QTimer::singleShot(4000, &idle, &QEventLoop::quit);
        idle.exec();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["cpu_share_percent"] = 100.0 * (cpu() - cpuBefore) / wall;
        state.counters["has_focus"] = dlg.editor()->hasFocus();
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ScriptIdleCpu)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    InitEmbeddedResources();   // the built-in command catalogue
    QApplication app(argc, argv);
    tolva::console::Capture quiet;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
