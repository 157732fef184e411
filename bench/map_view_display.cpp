// The map view on a real X display, as users scroll it: the map tab window with a 999 x 999
// map in a 948 x 851 view at zoom 1, page steps given as clicks in the vertical scroll bar's
// trough through the top-level window, each step's paint on the window before the next. The
// process's CPU time per step (user and system, all threads) against a baseline measured in
// the same run: one blit of the view's picture to the same window (a repaint of the view
// that composes nothing), taken after each step; the step's median against the blits' median. At the end the window's dots on the screen are compared with a
// fresh compose at the position reached. The same again with entities boxed and named on
// the map.
//
// The program starts an Xvfb server of its own (a 1280 x 1024 screen of depth 24), on its
// own processor (see main), and runs on it with Qt's xcb platform; without Xvfb it uses the display it was started on, and
// without either every benchmark reports an error.
#include "bench/BenchViewMod.h"
#include "bench/BenchXServer.h"
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/MapView.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;
using benchview::benchMod;
using benchx::pinTo;
using benchx::XServer;

namespace {
constexpr int kViewW = 948, kViewH = 851;
constexpr int kStepsPerScreen = 2;   // a page step moves half the view
constexpr int kScreens = 10;

bool g_onDisplay = false;
bool g_serverApart = false;   // the X server on a processor of its own

// The process's CPU time (all threads, user and system) to the nanosecond, so that single
// steps and single blits can be timed.
double processCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Counts paint events, the view's apart from every other widget's.
class PaintCounter final : public QObject {
public:
    QWidget* view = nullptr;
    int64_t viewPaints = 0, otherPaints = 0;
    std::map<std::string, int64_t> byClass;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            if (o == view)
                ++viewPaints;
            else
                ++otherPaints;
            ++byClass[o->metaObject()->className()];
        }
        return false;
    }
};

// The map tab window with the 999 x 999 map open at zoom 1 and its view of 948 x 851 dots.
struct Window {
    std::unique_ptr<MapTabManager> tabs;
    TolvaMapEditDlg* editor = nullptr;
    PaintCounter paints;

    bool open()
    {
        const int index = benchMod().make("Big1", 999, 999);
        if (index < 0)
            return false;
        tabs = std::make_unique<MapTabManager>();
        tabs->resize(1200, 1000);
        {
            console::Capture quiet;
            if (!tabs->OpenMap(index))
                return false;
        }
        editor = tabs->currentEditor();
        editor->OnCommand(mapedit::ID_ZOOM_1);
        if (!windowinput::showWindowOf(tabs.get()))
            return false;
        for (int i = 0; i < 5 && editor->viewSize() != QSize(kViewW, kViewH); ++i) {
            const QSize v = editor->viewSize();
            tabs->resize(tabs->width() + kViewW - v.width(), tabs->height() + kViewH - v.height());
            settle();
        }
        paints.view = editor->view();
        qApp->installEventFilter(&paints);
        return editor->viewSize() == QSize(kViewW, kViewH);
    }
    // Lets every pending event run (the repaints and their flushes included).
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QScrollBar* bar() const { return editor->findChild<QScrollBar*>(QStringLiteral("id1048")); }
    // Back to the top with no layer block drawn, as right after opening.
    void toTop()
    {
        editor->OnVScroll(mapedit::ScrollCode::ThumbTrack, 0);
        editor->OnHScroll(mapedit::ScrollCode::ThumbTrack, 0);
        editor->layers().rebuild();
        editor->Redraw(false);
        settle();
    }
    // One click in the trough below the thumb; returns once the view's paint has run.
    // (Not inlined, so that an instruction count can be taken of the steps alone.)
    [[gnu::noinline]] bool pageDown()
    {
        QScrollBar* b = bar();
        const int64_t before = paints.viewPaints;
        const int y0 = editor->viewport().scrollY();
        windowinput::click(b, QPoint(b->width() / 2, b->height() - 40));
        QElapsedTimer t;
        t.start();
        while (paints.viewPaints == before && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return editor->viewport().scrollY() > y0 && paints.viewPaints > before;
    }
    // One blit of the view's picture to the window through the view's own paint (a repaint
    // that composes nothing), returned once it has run: the CPU time it took.
    double blitOnce()
    {
        QWidget* v = editor->view();
        const double c0 = processCpuMs();
        v->repaint();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return processCpuMs() - c0;
    }
    // The view's dots on the screen equal a fresh compose at the position reached.
    bool screenMatchesFreshCompose()
    {
        settle();
        QWidget* v = editor->view();
        QScreen* screen = v->screen();
        const QPoint at = v->mapToGlobal(QPoint(0, 0));
        const QImage shot = screen->grabWindow(0, at.x(), at.y(), v->width(), v->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        TolvaMap& map = editor->document().map();
        mapedit::MapLayerStore fresh(map);
        fresh.recreate();
        gfx::Bitmap expected(v->width(), v->height(), 32);
        mapedit::RenderMapView(expected, map, fresh, editor->viewState(), editor->npcNames(), editor);
        const QImage want = expected.displayImage();
        if (shot.size() != want.size())
            return false;
        for (int y = 0; y < want.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
            for (int x = 0; x < want.width(); ++x)
                if ((a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF))
                    return false;
        }
        return true;
    }
};

std::unique_ptr<Window> g_window;

// The window, opened on first use; null when it cannot be (then each benchmark reports why).
Window* window()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto made = std::make_unique<Window>();
        if (g_onDisplay && made->open())
            g_window = std::move(made);
    }
    return g_window.get();
}

// Ten screens down from the top, every block drawn afresh on the way: twenty page steps.
void BM_PageStepOnDisplay(benchmark::State& state)
{
    Window* w = window();
    if (!w)
        return state.SkipWithError(g_onDisplay ? "map window not opened" : "no X display");
    // Each step is followed by one blit of the view at the position it reached, timed apart
    // (and not counted in the step): the baseline taken under the same conditions as the
    // steps themselves, in the same window at the same size.
    double cpu = 0;
    std::vector<double> stepTimes, blitTimes;
    int64_t steps = 0, viewPaints = 0, otherPaints = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        w->toTop();
        const int64_t v0 = w->paints.viewPaints, o0 = w->paints.otherPaints;
        state.ResumeTiming();
        for (int i = 0; i < kScreens * kStepsPerScreen; ++i) {
            const double c0 = processCpuMs();
            ok = w->pageDown() && ok;
            const double c1 = processCpuMs();
            cpu += c1 - c0;
            stepTimes.push_back(c1 - c0);
            state.PauseTiming();
            const int64_t p0 = w->paints.viewPaints, q0 = w->paints.otherPaints;
            blitTimes.push_back(w->blitOnce());
            viewPaints -= w->paints.viewPaints - p0;
            otherPaints -= w->paints.otherPaints - q0;
            state.ResumeTiming();
        }
        steps += kScreens * kStepsPerScreen;
        viewPaints += w->paints.viewPaints - v0;
        otherPaints += w->paints.otherPaints - o0;
    }
    if (!ok)
        return state.SkipWithError("a page step did not reach the window");
    state.counters["cpu_ms_per_step"] = cpu / double(steps);
    state.counters["cpu_ms_per_screen"] = cpu / double(steps) * kStepsPerScreen;
    // Medians: a blit's CPU time falls in two groups (most near one value, a few far below
    // it), which a mean over few blits follows from run to run.
    const double stepMedian = benchx::median(stepTimes), blitMedian = benchx::median(blitTimes);
    state.counters["cpu_ms_step_median"] = stepMedian;
    state.counters["cpu_ms_per_blit"] = blitMedian;
    state.counters["step_per_blit"] = blitMedian > 0 ? stepMedian / blitMedian : 0;
    state.counters["x_server_apart"] = g_serverApart ? 1 : 0;
    state.counters["view_paints_per_step"] = double(viewPaints) / double(steps);
    state.counters["other_paints_per_step"] = double(otherPaints) / double(steps);
    state.counters["scroll_y"] = w->editor->viewport().scrollY();
    state.counters["screen_matches"] = w->screenMatchesFreshCompose() ? 1 : 0;
    if (std::getenv("TOLVA_BENCH_PAINTS"))
        for (const auto& [name, n] : w->paints.byClass)
            std::fprintf(stderr, "%s %lld\n", name.c_str(), static_cast<long long>(n));
}
BENCHMARK(BM_PageStepOnDisplay)->Unit(benchmark::kMillisecond);

// The same with entities on the map, boxed and named as the editor opens them: one on every
// eighth cell of every eighth row (about fifty in the view), of eight named NPC types.
void BM_PageStepOnDisplayWithEntities(benchmark::State& state)
{
    Window* w = window();
    if (!w)
        return state.SkipWithError(g_onDisplay ? "map window not opened" : "no X display");
    TolvaMap& map = w->editor->document().map();
    const auto savedNpcs = g_OpenMod.config.npcs;
    g_OpenMod.config.npcs.resize(8);
    const char* names[8][2] = {{"Crab", "Left"}, {"Bat", "Up"},   {"Door", ""},  {"Chest", "Gold"},
                               {"Save", "Disk"}, {"Mimi","ga"},   {"Toro", "ko"}, {"Sign", "Post"}};
    for (int i = 0; i < 8; ++i) {
        std::snprintf(g_OpenMod.config.npcs[size_t(i)].shortName1, 8, "%s", names[i][0]);
        std::snprintf(g_OpenMod.config.npcs[size_t(i)].shortName2, 8, "%s", names[i][1]);
    }
    w->editor->npcNames()->Refresh();
    for (int y = 3; y < map.height; y += 8)
        for (int x = 5; x < map.width; x += 8)
            map.entities.push_back(MapEntity{uint16_t(x), uint16_t(y), 0, 0, uint16_t((x / 8 + y / 8) % 8), 0});
    map.entityCount = int32_t(map.entities.size());
    double cpu = 0;
    int64_t steps = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        w->toTop();
        state.ResumeTiming();
        const double c0 = processCpuMs();
        for (int i = 0; i < kScreens * kStepsPerScreen; ++i)
            ok = w->pageDown() && ok;
        cpu += processCpuMs() - c0;
        steps += kScreens * kStepsPerScreen;
    }
    const bool matches = w->screenMatchesFreshCompose();
    map.entities.clear();
    map.entityCount = 0;
    g_OpenMod.config.npcs = savedNpcs;
    w->editor->npcNames()->Refresh();
    if (!ok)
        return state.SkipWithError("a page step did not reach the window");
    state.counters["cpu_ms_per_step"] = cpu / double(steps);
    state.counters["cpu_ms_per_screen"] = cpu / double(steps) * kStepsPerScreen;
    state.counters["screen_matches"] = matches ? 1 : 0;
}
BENCHMARK(BM_PageStepOnDisplayWithEntities)->Unit(benchmark::kMillisecond);

// The floor of a step's showing: the view's picture blitted to the same window once.
void BM_BlitViewOnDisplay(benchmark::State& state)
{
    Window* w = window();
    if (!w)
        return state.SkipWithError(g_onDisplay ? "map window not opened" : "no X display");
    double cpu = 0;
    std::vector<double> times;
    for (auto _ : state)
        for (int i = 0; i < 20; ++i) {
            times.push_back(w->blitOnce());
            cpu += times.back();
        }
    state.counters["cpu_ms_per_blit"] = cpu / double(times.size());
    state.counters["cpu_ms_blit_median"] = benchx::median(times);
}
BENCHMARK(BM_BlitViewOnDisplay)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Where the X server runs against the program decides what a blit costs. On the
    // program's own processor the server reads a flushed picture only while the program
    // waits, and the shared picture's lines stay in that processor's cache: a blit costs
    // the same from run to run (about 0.19 ms here), the least a blit can cost. On a
    // processor of its own (as a desktop's server runs) it reads each picture while the
    // program goes on, and the program's next writes wait for those lines (about 0.55 ms
    // here), or not, when the server is held up by other work on the machine (about 0.2 ms):
    // left to the scheduler the blit jumps between these from run to run. So the program
    // takes one processor and the server the same one, or another with TOLVA_BENCH_XCORE=apart;
    // with TOLVA_BENCH_XCORE=system both run where the system places them, as the whole
    // editor's benchmark runs the editor and its server so.
    const char* place = std::getenv("TOLVA_BENCH_XCORE");
    const bool apart = place && std::strcmp(place, "apart") == 0;
    const bool placed = place && std::strcmp(place, "system") == 0;
    int serverCpu = -1, mine = -1;
    if (const std::vector<int> cpus = benchx::allowedCpus(); !cpus.empty() && !placed) {
        mine = cpus.back();
        serverCpu = apart && cpus.size() >= 2 ? cpus[cpus.size() - 2] : mine;
        pinTo(mine);
    }
    g_serverApart = serverCpu >= 0 && serverCpu != mine;
    XServer server;
    if (server.start(serverCpu)) {
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::unsetenv("XAUTHORITY");
        g_onDisplay = true;
    } else {
        const char* display = std::getenv("DISPLAY");
        g_onDisplay = display && *display;
    }
    if (g_onDisplay)
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    else
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    {
        QApplication app(argc, argv);
        g_Options = EditorOptions();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_window.reset();
        g_OpenMod.Clear();
    }
    server.stop();
    return 0;
}
