// The whole editor as a user scrolls it, measured from outside: the optimised `tolvaeditor`
// started as a child on an Xvfb of this program's own, on a game folder whose start-up mod
// holds one 999 x 999 map; the map opened by a double click on its line in the main window,
// the tab window sized for a 948 x 851 view at zoom 1, the tile picker and the main window
// moved off the view, then 5 screens down and 5 right, each screen two clicks in the
// trough of the vertical or horizontal scroll bar (a page step is half the view), all input
// through the X server (XTest, by xdotool). After each click the view's dots on the screen
// are compared with a compose of the map at the position the step reaches, so that every
// figure is of a screen shown.
//
// The figure is the editor process's CPU time (user and system, every thread: the sum of
// the threads' run time from /proc/<pid>/task/*/schedstat, to the nanosecond) per screen,
// the first screens (whose layer blocks are drawn afresh) included. Each repetition starts
// the editor twice, interleaved: with no accessibility bus, and with a session bus and
// an accessibility bus on which an assistive technology has switched accessibility on (as
// a screen reader does). The editor, the X server and this program each run on a
// processor of their own; with TOLVA_BENCH_PLACE=system they run where the system places
// them, as on a user's machine, and only the run with no bus is made.
//
// Every program a run starts (xdotool, the buses, the editor) leads a process group of its
// own, and the group goes with it: the accessibility bus launcher starts a bus daemon of its
// own, which would outlive the launcher.
#include "bench/BenchFolders.h"
#include "bench/BenchXServer.h"
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapView.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/TileTypeTable.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tools/SampleFolder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tolva;
using namespace tolva::tools;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
constexpr int kViewW = 948, kViewH = 851;
constexpr int kScreens = 5;          // down, then as many right
constexpr int kClicksPerScreen = 2;  // a page step moves half the view
const char* const kTabTitle = "Kestrune Multiplayer Map Editor";
const char* const kErrorCaption = "Error - TolvaEditor 2";

int g_editorCpu = -1, g_serverCpu = -1, g_ownCpu = -1;
bool g_withBusRun = true;
std::string g_display;

// --- child processes ------------------------------------------------------------------

// Starts a program with extra environment entries (value null: removed) in a folder,
// pinned to a processor when cpu >= 0; its stdout to outFd when >= 0, else to /dev/null.
// The program leads a process group of its own, which its own children join.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, const char*>& env,
            const std::string& folder, int cpu, int outFd = -1)
{
    const pid_t pid = ::fork();
    if (pid > 0)
        ::setpgid(pid, pid);   // here too, so that the group is there before the child runs
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (cpu >= 0)
        benchx::pinTo(cpu);
    for (const auto& [name, value] : env) {
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    if (!folder.empty() && ::chdir(folder.c_str()) != 0)
        ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(outFd >= 0 ? outFd : null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Runs a program to its end; its standard output.
std::string output(const std::vector<std::string>& argv, const std::map<std::string, const char*>& env = {})
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = spawn(argv, env, {}, g_ownCpu, fds[1]);
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

using benchx::endChild;

// Each thread's run time so far in ms, by the thread's name.
std::map<std::string, double> threadCpuMs(pid_t pid)
{
    std::map<std::string, double> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return out;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + e->d_name + "/schedstat"), comm(tasks + "/" + e->d_name + "/comm");
        double run = 0;
        std::string name;
        if (stat >> run && std::getline(comm, name))
            out[name] += run / 1e6;
    }
    ::closedir(dir);
    return out;
}

// The process's CPU time so far over all its threads, in ms: each thread's run time.
double processCpuMs(pid_t pid)
{
    double ms = 0;
    for (const auto& [name, run] : threadCpuMs(pid))
        ms += run;
    return ms;
}

// Resident memory in MB.
double residentMb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// Progress lines on stderr, with TOLVA_BENCH_SCREENS set.
void note(const std::string& what)
{
    static const auto t0 = std::chrono::steady_clock::now();
    if (std::getenv("TOLVA_BENCH_SCREENS"))
        std::fprintf(stderr, "%8.2f s  %s\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), what.c_str());
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// --- the X side: xdotool and screen grabs ------------------------------------------------

std::vector<std::string> xdo(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    std::istringstream lines(output(args, {{"DISPLAY", g_display.c_str()}}));
    std::vector<std::string> out;
    for (std::string l; std::getline(lines, l);)
        out.push_back(l);
    return out;
}

struct XWindow {
    std::string id, name;
    int x = 0, y = 0, w = 0, h = 0;
};

std::vector<XWindow> windowsOf(pid_t pid)
{
    std::vector<XWindow> found;
    for (const std::string& id : xdo({"search", "--onlyvisible", "--pid", std::to_string(pid)})) {
        XWindow w;
        w.id = id;
        const auto name = xdo({"getwindowname", id});
        w.name = name.empty() ? "" : name[0];
        for (const std::string& l : xdo({"getwindowgeometry", "--shell", id})) {
            const auto eq = l.find('=');
            if (eq == std::string::npos)
                continue;
            const int v = std::atoi(l.c_str() + eq + 1);
            const std::string k = l.substr(0, eq);
            if (k == "X") w.x = v;
            else if (k == "Y") w.y = v;
            else if (k == "WIDTH") w.w = v;
            else if (k == "HEIGHT") w.h = v;
        }
        found.push_back(w);
    }
    return found;
}

void mouseTo(int x, int y) { xdo({"mousemove", std::to_string(x), std::to_string(y)}); }
void clickAt(int x, int y) { xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }

QImage grab(int x, int y, int w, int h)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, x, y, w, h).toImage().convertToFormat(QImage::Format_RGB32);
}

// --- the sample folder and what its map shows -------------------------------------------

struct Sample {
    std::string root, modPath;
    StageRecord record = benchStageRecord("Big1");
    TolvaMap map;
    std::unique_ptr<mapedit::MapLayerStore> layers;
    bool ok = false;

    Sample()
    {
        root = makeBenchRoot("editor");
        console::Capture quiet;
        // The small base game: what the editor reads from a game folder.
        SampleFolderOptions small;
        small.full = false;
        if (!WriteSampleFolder(root, small))
            return;
        // Code beside the mod would make the start ask before running it.
        fs::removeFile(root + "/Merrowin.exe");
        modPath = root + "/BenchMod";
        g_OpenMod.Clear();
        if (!g_OpenMod.config.CreateNewMod(modPath, true, "Bench", "Bench", 1, false))
            return;
        makeBenchModFolders(modPath);
        saveBenchTileset8(modPath + "/Stage/PrtBench.png");
        std::string qva(256, '\0');
        for (int i = 0; i < 256; ++i)
            qva[size_t(i)] = char(1 + i % 2);   // back, front
        fs::replaceFileAtomically(modPath + "/Stage/Bench.qva", qva);
        gfx::Bitmap bk(320, 240, 32);
        gfx::fillRect(bk, bk.rect(), gfx::rgb(20, 40, 90));
        bk.savePng(modPath + "/bkBench.png");
        gfx::Bitmap sheet(64, 64, 32);
        sheet.savePng(modPath + "/Npc/NpcBench.png");
        if (!g_OpenMod.CreateMap(record, 999, 999))
            return;
        {
            TolvaMap made;
            if (made.load(record) != MAP_LOAD_OK)
                return;
            std::mt19937 rng(7);
            for (auto& t : made.tileLayer)
                t = uint16_t(rng() & 0xFF);
            // The tiles alone, as the view benchmarks scroll them.
            made.entities.clear();
            made.entityCount = 0;
            if (!made.save(false))
                return;
        }
        if (!g_OpenMod.Save(false))
            return;
        // The settings in the game folder open the mod at start, maps at zoom 1.
        g_StartDirectory = root;
        g_Options = EditorOptions();
        g_Options.startupModPath = modPath;
        g_Options.defaultZoom = 1;
        if (!SaveEditorSettings())
            return;
        // What the editor will show: its tile types, the mod and the map as it loads them.
        const std::string cwd = fs::currentFolder();
        fs::setCurrentFolder(root);
        LoadTileTypes();
        fs::setCurrentFolder(cwd);
        g_OpenMod.Clear();
        if (!g_OpenMod.Load(modPath) || map.load(record) != MAP_LOAD_OK)
            return;
        layers = std::make_unique<mapedit::MapLayerStore>(map);
        layers->recreate();
        ok = true;
    }
    ~Sample() { std::system(("rm -rf '" + root + "'").c_str()); }

    // The view at zoom 1 scrolled to (sx, sy), w x h dots.
    QImage view(int sx, int sy, int w, int h)
    {
        mapedit::MapViewState s;
        s.zoom = 1;
        s.scrollX = sx;
        s.scrollY = sy;
        gfx::Bitmap out(w, h, 32);
        mapedit::RenderMapView(out, map, *layers, s, nullptr, nullptr);
        return out.displayImage().convertToFormat(QImage::Format_RGB32).copy();
    }
};

Sample& sample()
{
    static Sample s;
    return s;
}

bool sameDots(const QImage& shot, int ox, int oy, const QImage& want, int x0, int y0, int w, int h)
{
    for (int y = y0; y < y0 + h; ++y) {
        if (oy + y < 0 || oy + y >= shot.height())
            return false;
        const QRgb* a = reinterpret_cast<const QRgb*>(shot.constScanLine(oy + y));
        const QRgb* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = x0; x < x0 + w; ++x)
            if (ox + x < 0 || ox + x >= shot.width() || (a[ox + x] & 0xFFFFFF) != (b[x] & 0xFFFFFF))
                return false;
    }
    return true;
}

// Where the view scrolled to the top left is on the screen, and its size; false when the
// screen does not show it.
bool findView(QRect& view)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = grab(0, 0, screen->size().width(), screen->size().height());
    const QImage want = sample().view(0, 0, 1400, 1200);
    if (const char* keep = std::getenv("TOLVA_BENCH_KEEP_SHOTS")) {
        shot.save(QString::fromLocal8Bit(keep) + "/screen.png");
        want.save(QString::fromLocal8Bit(keep) + "/view.png");
        want.copy(0, 0, 200, 60).scaled(800, 240).save(QString::fromLocal8Bit(keep) + "/view_top.png");
        shot.copy(200, 45, 200, 60).scaled(800, 240).save(QString::fromLocal8Bit(keep) + "/screen_top.png");
    }
    for (int oy = 0; oy + 16 <= shot.height(); ++oy)
        for (int ox = 0; ox + 16 <= shot.width(); ++ox) {
            if (!sameDots(shot, ox, oy, want, 0, 0, 16, 16))
                continue;
            int w = 16, h = 16;
            while (w < want.width() && sameDots(shot, ox, oy, want, w, 0, 1, 8))
                ++w;
            while (h < want.height() && sameDots(shot, ox, oy, want, 0, h, 8, 1))
                ++h;
            view = QRect(ox, oy, w, h);
            return sameDots(shot, ox, oy, want, 0, 0, w, h);
        }
    return false;
}

// Waits until the view on the screen shows the map scrolled to (sx, sy).
bool waitForView(const QRect& view, int sx, int sy)
{
    const QImage want = sample().view(sx, sy, view.width(), view.height());
    for (int i = 0; i < 400; ++i) {
        if (sameDots(grab(view.x(), view.y(), view.width(), view.height()), 0, 0, want, 0, 0, view.width(),
                     view.height()))
            return true;
        sleepMs(5);
    }
    return false;
}

// --- one run of the editor -----------------------------------------------------------------

struct RunResult {
    bool ok = false;
    std::string error;
    std::vector<double> screenCpu;   // ms, 5 down then 5 right
    double openMs = 0, shownMb = 0, afterMb = 0, idleCpu = 0;
};

// A session bus with an accessibility bus on it, accessibility switched on as an assistive
// technology does; ended with the run.
struct AccessibilityBus {
    pid_t daemon = -1, launcher = -1;
    std::string address;
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        daemon = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, {}, g_ownCpu, fds[1]);
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(fds[0]);
        if (address.empty())
            return false;
        launcher = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                         {{"DBUS_SESSION_BUS_ADDRESS", address.c_str()}, {"DISPLAY", g_display.c_str()}}, {},
                         g_ownCpu);
        const std::map<std::string, const char*> env{{"DBUS_SESSION_BUS_ADDRESS", address.c_str()}};
        for (int i = 0; i < 200; ++i) {
            const std::string reply = output({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                              "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                                             env);
            if (reply.find("unix:") != std::string::npos)
                break;
            sleepMs(10);
        }
        output({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                "variant:boolean:true"},
               env);
        return true;
    }
    ~AccessibilityBus()
    {
        endChild(launcher);
        endChild(daemon);
    }
};

RunResult runEditor(bool withBus)
{
    RunResult r;
    AccessibilityBus bus;
    if (withBus && !bus.start()) {
        r.error = "no accessibility bus";
        return r;
    }
    const std::string editor = fs::parentFolder(fs::parentFolder(benchx::ownExe())) + "/app/tolvaeditor";
    std::map<std::string, const char*> env{{"DISPLAY", g_display.c_str()},
                                           {"QT_QPA_PLATFORM", "xcb"},
                                           // No sound device here, as on this machine: no
                                           // mixer thread wakes while nothing sounds.
                                           {"SDL_AUDIODRIVER", nullptr},
                                           {"XAUTHORITY", nullptr},
                                           {"AT_SPI_BUS_ADDRESS", nullptr},
                                           {"QT_ACCESSIBILITY", nullptr},
                                           {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", nullptr},
                                           {"DBUS_SESSION_BUS_ADDRESS", withBus ? bus.address.c_str() : nullptr}};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = spawn({editor}, env, sample().root, g_editorCpu);
    struct Ender {
        pid_t& p;
        ~Ender() { endChild(p); }
    } ender{pid};
    auto fail = [&](const std::string& why) {
        r.error = why;
        return r;
    };
    // The main window. With no game program in the folder, the start says so in a box
    // over the main window once that is shown, answered as a user answers it. Both are
    // waited for until a deadline, however slow the start; a window is taken once viewable.
    XWindow main;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((main.id.empty() || !answered) && std::chrono::steady_clock::now() < deadline) {
        for (const XWindow& w : windowsOf(pid)) {
            if (w.w <= 0 || w.name.find(kTabTitle) != std::string::npos)
                continue;
            if (w.name.rfind(kErrorCaption, 0) == 0) {
                // xdotool sends the press through XTest to the focused box, and then
                // fails to send the release to the box the press closed: the key would
                // stay down on the server and repeat into the editor 25 times a second.
                xdo({"key", "--window", w.id, "Return"});
                xdo({"keyup", "Return"});
                answered = true;
            } else {
                if (main.id.empty())
                    r.openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                main = w;
            }
        }
        if (main.id.empty() || !answered)
            sleepMs(5);
    }
    if (main.id.empty())
        return fail("the main window did not show");
    if (!answered)
        note("no box about the missing game program");
    note("main window shown");
    sleepMs(300);
    r.shownMb = residentMb(pid);
    // The map's line is the first of the map list, at the main window's top left: a double
    // click a little lower each time until the map's tab window shows.
    XWindow tab;
    for (int dy = 44; dy < 110 && tab.id.empty(); dy += 6) {
        xdo({"mousemove", std::to_string(main.x + 40), std::to_string(main.y + dy), "click", "--repeat", "2",
             "--delay", "60", "1"});
        const auto asked = std::chrono::steady_clock::now();
        while (tab.id.empty() && std::chrono::steady_clock::now() - asked < std::chrono::seconds(3)) {
            const auto ids = xdo({"search", "--onlyvisible", "--name", std::string("^") + kTabTitle});
            if (!ids.empty())
                for (const XWindow& w : windowsOf(pid))
                    if (w.name.rfind(kTabTitle, 0) == 0)
                        tab = w;
            if (tab.id.empty())
                sleepMs(20);
        }
    }
    if (tab.id.empty())
        return fail("the map did not open");
    note("map opened");
    // Room for the view; the picker and the main window beside it.
    xdo({"windowmove", tab.id, "0", "0"});
    xdo({"windowsize", tab.id, "1250", "1050"});
    mouseTo(1900, 1190);
    sleepMs(300);
    for (const XWindow& w : windowsOf(pid))
        if (w.id != tab.id)
            xdo({"windowmove", w.id, "1300", w.id == main.id ? "700" : "40"});
    QRect view;
    for (int i = 0; i < 3; ++i) {
        sleepMs(300);
        if (!findView(view))
            return fail("the view does not show the map");
        if (view.size() == QSize(kViewW, kViewH))
            break;
        for (const XWindow& w : windowsOf(pid))
            if (w.id == tab.id)
                tab = w;
        xdo({"windowsize", tab.id, std::to_string(tab.w + kViewW - view.width()),
             std::to_string(tab.h + kViewH - view.height())});
    }
    if (view.size() != QSize(kViewW, kViewH))
        return fail("the view is not 948 x 851");
    note("view found");
    sleepMs(200);
    // Nothing runs while nobody touches the editor.
    const double idle0 = processCpuMs(pid);
    sleepMs(500);
    r.idleCpu = processCpuMs(pid) - idle0;

    // A profile of the scrolling, when asked for: perf record of the editor's process.
    pid_t perf = -1;
    if (const char* file = std::getenv("TOLVA_BENCH_PERF"); file && !withBus) {
        // With TOLVA_BENCH_PERF_CALLS set, with each sample's calls (unwound from the stack).
        std::vector<std::string> args{"perf", "record", "-F", "4000", "-o", file, "-p", std::to_string(pid)};
        if (std::getenv("TOLVA_BENCH_PERF_CALLS"))
            args.insert(args.begin() + 2, {"--call-graph", "dwarf,16384"});
        perf = spawn(args, {}, {}, g_ownCpu);
        sleepMs(1500);
    }
    const QPoint down(view.right() + 9, view.bottom() - 40), right(view.right() - 40, view.bottom() + 9);
    int sx = 0, sy = 0;
    double c = processCpuMs(pid);
    const std::map<std::string, double> threadsBefore = threadCpuMs(pid);
    for (int screen = 0; screen < 2 * kScreens; ++screen) {
        const bool vertical = screen < kScreens;
        for (int k = 0; k < kClicksPerScreen; ++k) {
            const QPoint at = vertical ? down : right;
            clickAt(at.x(), at.y());
            (vertical ? sy : sx) += (vertical ? view.height() : view.width()) / 2;
            if (!waitForView(view, sx, sy))
                return fail("screen " + std::to_string(screen + 1) + " was not shown");
        }
        // Whatever the editor still does for the screen (its flush) before the reading.
        sleepMs(30);
        const double now = processCpuMs(pid);
        r.screenCpu.push_back(now - c);
        note("screen " + std::to_string(screen + 1));
        c = now;
    }
    r.afterMb = residentMb(pid);
    if (std::getenv("TOLVA_BENCH_SCREENS")) {
        std::string line = withBus ? "threads, bus:" : "threads, no bus:";
        for (const auto& [name, ms] : threadCpuMs(pid)) {
            const auto before = threadsBefore.find(name);
            char figure[128];
            std::snprintf(figure, sizeof figure, " %s %.1f ms", name.c_str(),
                          ms - (before == threadsBefore.end() ? 0 : before->second));
            line += figure;
        }
        note(line);
    }
    if (perf > 0) {
        ::kill(perf, SIGINT);
        ::waitpid(perf, nullptr, 0);
    }
    r.ok = true;
    return r;
}

double mean(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0 : s / double(v.size());
}

// One repetition: a run with no accessibility bus, then one with a bus.
void BM_WholeEditorScroll(benchmark::State& state)
{
    if (g_display.empty())
        return state.SkipWithError("no X server");
    if (!sample().ok)
        return state.SkipWithError("no sample folder");
    note("sample ready");
    RunResult plain, bus;
    for (auto _ : state) {
        plain = runEditor(false);
        // A profile is of the run with no bus.
        bus = std::getenv("TOLVA_BENCH_PERF") || !g_withBusRun ? plain : runEditor(true);
    }
    if (!plain.ok)
        return state.SkipWithError(("without a bus: " + plain.error).c_str());
    if (!bus.ok)
        return state.SkipWithError(("with a bus: " + bus.error).c_str());
    state.counters["cpu_ms_per_screen"] = mean(plain.screenCpu);
    if (g_withBusRun)
        state.counters["cpu_ms_per_screen_bus"] = mean(bus.screenCpu);
    const auto& screens = plain.screenCpu;
    const double laterDown = benchx::median({screens.begin() + 1, screens.begin() + kScreens});
    const double laterRight = benchx::median({screens.begin() + kScreens + 1, screens.end()});
    state.counters["cpu_ms_first_down"] = screens[0];
    state.counters["cpu_ms_first_right"] = screens[kScreens];
    state.counters["cpu_ms_later_screens_median"] = laterDown;
    state.counters["cpu_ms_later_right_median"] = laterRight;
    state.counters["cpu_ms_idle_500ms"] = plain.idleCpu;
    state.counters["ms_to_main_window"] = plain.openMs;
    state.counters["MB_shown"] = plain.shownMb;
    state.counters["MB_after_scroll"] = plain.afterMb;
    state.counters["screens_shown"] = 1;
    if (std::getenv("TOLVA_BENCH_SCREENS")) {
        for (const RunResult* run : {&plain, &bus}) {
            if (run == &bus && !g_withBusRun)
                break;
            std::fprintf(stderr, run == &plain ? "no bus:" : "bus:   ");
            for (double v : run->screenCpu)
                std::fprintf(stderr, " %.2f", v);
            std::fprintf(stderr, "\n");
        }
    }
}
BENCHMARK(BM_WholeEditorScroll)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    // The editor on the last processor this program may use, the X server on the one
    // before it (as a desktop's server runs apart), this program and its helpers on the
    // one before that; or each where the system places it.
    // A helper's children whose parent ends come to this program, so that it can wait for them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const char* place = std::getenv("TOLVA_BENCH_PLACE");
    const bool placedBySystem = place && std::strcmp(place, "system") == 0;
    g_withBusRun = !placedBySystem;
    if (const std::vector<int> cpus = benchx::allowedCpus(); cpus.size() >= 3 && !placedBySystem) {
        g_editorCpu = cpus[cpus.size() - 1];
        g_serverCpu = cpus[cpus.size() - 2];
        g_ownCpu = cpus[cpus.size() - 3];
        benchx::pinTo(g_ownCpu);
    }
    benchx::XServer server;
    if (server.start(g_serverCpu, "1920x1200x24")) {
        g_display = server.display();
        ::setenv("DISPLAY", g_display.c_str(), 1);
        ::unsetenv("XAUTHORITY");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    {
        QGuiApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    server.stop();
    return 0;
}
