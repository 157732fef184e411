// One tick of the text-box preview with a full box (three lines of text on show, a fourth
// being typed) and the repaint it asks for, against copying the 488 x 128 text-box picture
// once.
#include "widgets/SkinnedControls.h"
#include "model/TscCommandInfo.h"
#include "platform/gfx.h"
#include "res/Resources.h"
#include "script/MessageBoxPreview.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <string>

using namespace tolva::script;
using namespace tolva::res;
using namespace tolva::model;

namespace {

// One event whose message runs 400 identical lines before its end, built once and shared by every
// preview.
const std::string& script()
{
    static const std::string text = [] {
        std::string s = "#0001\n<MSG";
        for (int line = 0; line < 400; ++line)
            s += "The road north is closed, traveller.\n";
        return s + "<END";
    }();
    return text;
}

void BM_CopyTextBoxPicture(benchmark::State& state)
{
    tolva::gfx::Bitmap source(CMessageBoxPreview::kWidth, CMessageBoxPreview::kHeight, 32);
    tolva::gfx::fillRect(source, source.rect(), tolva::gfx::rgb(12, 34, 56));
    tolva::gfx::Bitmap target(CMessageBoxPreview::kWidth, CMessageBoxPreview::kHeight, 32);
    // Only the copy is timed; the source is filled with one colour beforehand.
    for (auto _ : state) {
        tolva::gfx::copy(target, 0, 0, source, source.rect());
        benchmark::DoNotOptimize(target.row32(0));
    }
}
BENCHMARK(BM_CopyTextBoxPicture);

// A preview bound to the script with its box full and fast text on.
struct FullBox {
    FullBox()
    {
        preview.setPlaySound(nullptr);
        // The preview gets the script both as a pointer and as a getter that returns the same
        // text.
        preview.setScript(&script(), []() -> const std::string& { return script(); });
        // Fast text is switched on by setting the control's checked field directly.
        preview.fastTextBox()->m_Checked = true;
        restart();
    }
    void restart()
    {
        // Jumping to event 1 and stepping 200 times brings the box to the full state the
        // benchmarks start from.
        preview.JumpToEvent(1);
        for (int i = 0; i < 200; ++i)
            preview.Step();
    }
    CMessageBoxPreview preview;
};

void BM_PreviewTickWithRepaint(benchmark::State& state)
{
    FullBox box;
    tolva::gfx::Bitmap scene(CMessageBoxPreview::kWidth, CMessageBoxPreview::kHeight, 32);
    int ticks = 0;
    for (auto _ : state) {
        box.preview.Step();
        box.preview.DrawScene(scene);
        benchmark::DoNotOptimize(scene.row32(0));
        // After every 10000 ticks the box is put back in its full state with the timer paused, so
        // the 200 refill steps are not counted.
        if (++ticks == 10000) {
            state.PauseTiming();
            box.restart();
            ticks = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PreviewTickWithRepaint);

// The same ticks without DrawScene, so the difference from the benchmark above is the cost of the
// repaint.
void BM_PreviewTickOnly(benchmark::State& state)
{
    FullBox box;
    int ticks = 0;
    for (auto _ : state) {
        box.preview.Step();
        if (++ticks == 10000) {
            state.PauseTiming();
            box.restart();
            ticks = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PreviewTickOnly);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The resources are loaded before QApplication and before any preview is built.
    InitEmbeddedResources();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
