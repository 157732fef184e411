// Opening a 500 KB script in the script editor until its first frame is painted, against
// Qt's own open of the same file's text in the same control without any colouring (read,
// decode, set the text, paint), in the same run.
#include "bench/BenchScripts.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "res/Resources.h"
#include "script/ScriptEditorDlg.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace tolva::script;
using namespace tolva::res;
using namespace tolva::model;

namespace {

const std::string& scriptPath()
{
    static const std::string path = [] {
        const std::string s = makeBenchScript();
        const std::string p = std::filesystem::temp_directory_path().string() + "/tolva-bench-open.tsc";
        const std::string encoded = EncodeTsc(s);
        tolva::fs::replaceFileAtomically(p, encoded);
        return p;
    }();
    return path;
}

// The editor's open: the file read and decoded, the text put in the control and coloured
// as the editor colours it, and the window's first frame painted.
void BM_OpenScriptToFirstFrame(benchmark::State& state)
{
    ScriptEditorDlg dlg;
    dlg.resize(900, 700);
    dlg.show();
    QApplication::processEvents();
    const std::string& path = scriptPath();
    for (auto _ : state) {
        dlg.OpenScript(path, -1);
        dlg.repaint();
        state.PauseTiming();
        // The rest of the colouring, done in the idle time after the frame, is not part of it.
        QApplication::processEvents();
        QApplication::sendPostedEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenScriptToFirstFrame)->Unit(benchmark::kMillisecond);

// Qt's own open of the same text in the same control, with no colouring.
void BM_QtOpenSameTextNoColouring(benchmark::State& state)
{
    QWidget window;
    window.resize(900, 700);
    auto* edit = new tolva::script::ScriptTextEdit(&window);
    edit->setGeometry(8, 8, 600, 600);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    edit->setFont(font);
    window.show();
    QApplication::processEvents();
    const std::string& path = scriptPath();
    for (auto _ : state) {
        std::optional<std::vector<uint8_t>> bytes = tolva::fs::readFile(path);
        std::string decoded(bytes->begin(), bytes->end());
        DecodeTscInPlace(decoded);
        std::string normal;
        normal.reserve(decoded.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n')
                continue;
            normal.push_back(decoded[i]);
        }
        edit->setPlainText(tolva::text::fromBytes(normal));
        edit->moveCursor(QTextCursor::Start);
        window.repaint();
    }
}
BENCHMARK(BM_QtOpenSameTextNoColouring)->Unit(benchmark::kMillisecond);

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
