// The script editor's event lookup over a script at its size limit in its worst shapes: the
// dialog opened and shown over one script of the shortest commands (arg 0) and one of event
// headers (arg 1). The time it takes and the growth of the process's resident memory and of
// its peak, against the file's size. Run each in a process of its own for the memory figures
// (a peak only grows):
//   bench_event_lookup_at_limit --benchmark_filter=EventLookupAtLimit/0
//   bench_event_lookup_at_limit --benchmark_filter=EventLookupAtLimit/1
#include "bench/BenchFolders.h"
#include "bench/MeasureAtLimit.h"
#include "model/EditorSettings.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "script/EventSelectorDlg.h"
#include "tests/support/ScriptFixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void BM_EventLookupAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("events");
    g_StartDirectory = root;
    writeFile(root + "/TE_TSC_Info.txt", scripttest::kCatalogueText);
    const size_t limit = size_t(benchlimit::limitOf(tolva::fs::FileKind::Script));
    std::string plain;
    plain.reserve(limit);
    if (state.range(0) == 0) {
        plain = "#0001";
        while (plain.size() + 4 <= limit)
            plain += "<END";
    } else {
        while (plain.size() + 5 <= limit)
            plain += "#0001";
    }
    const std::string path = root + "/Limit.tsc";
    writeFile(path, EncodeTsc(plain));
    {
        tolva::console::Capture quiet;
        benchlimit::measureOnce(state, plain.size(), [&] {
            EventSelectorDialog dialog;
            dialog.LoadEvents(path);
            dialog.FillList();
            dialog.show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(dialog.list()->currentRow());
        });
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_EventLookupAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
