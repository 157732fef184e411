// A mod naming 65,535 maps with an assistive tool listening on a real accessibility bus:
// Save, Reorder Maplist (opened and saved unchanged) and Add Map (the 65,535th map) in the
// main window on an Xvfb of this program's own, each from the command to the window idle
// again, against the same commands with no bus. The editor's window runs in a child of
// this program (accessibility is switched on per process, at its start); with the bus, a
// second child is the tool: it registers for the object, window and focus events, as a
// screen reader does, so that the editor's bridge sends them, and it reads each one.
//
// Every program a run starts (the buses, the tool, the editor's window) leads a process
// group of its own, and the group goes with the run.
#include "app/TolvaEditorDlg.h"
#include "bench/BenchXServer.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/ModConfigResource.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tools/SampleFolder.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tolva::app;
using namespace tolva::tools;
using namespace tolva::model;

namespace {

const char* const kRole = "TOLVA_BENCH_LIST_BUS_ROLE";
std::string g_display;

// --- child processes ----------------------------------------------------------------------

// Starts a program with extra environment entries (value null: removed); its stdout to
// outFd when >= 0, else to /dev/null. The program leads a process group of its own.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, const char*>& env, int outFd = -1)
{
    const pid_t pid = ::fork();
    if (pid > 0)
        ::setpgid(pid, pid);
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const auto& [name, value] : env) {
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(outFd >= 0 ? outFd : null, 1);
    if (!std::getenv("TOLVA_BENCH_VERBOSE"))
        ::dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Reads a child's standard output up to its end, or up to the first line when firstLine.
std::string readAll(int fd, bool firstLine = false)
{
    std::string text;
    char c;
    while (::read(fd, &c, 1) == 1) {
        if (firstLine && c == '\n')
            break;
        text += c;
    }
    return text;
}

std::string output(const std::vector<std::string>& argv, const std::map<std::string, const char*>& env)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = spawn(argv, env, fds[1]);
    ::close(fds[1]);
    std::string text = readAll(fds[0]);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

using benchx::endChild;

// A session bus with an accessibility bus on it, accessibility switched on as an assistive
// technology does, and a tool listening for the events; ended with the run.
struct AccessibilityBus {
    pid_t daemon = -1, launcher = -1, tool = -1;
    int toolOut = -1;
    std::string address;
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        daemon = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, fds[1]);
        ::close(fds[1]);
        address = readAll(fds[0], true);
        ::close(fds[0]);
        if (address.empty())
            return false;
        launcher = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                         {{"DBUS_SESSION_BUS_ADDRESS", address.c_str()}, {"DISPLAY", g_display.c_str()}});
        const std::map<std::string, const char*> env{{"DBUS_SESSION_BUS_ADDRESS", address.c_str()}};
        bool up = false;
        for (int i = 0; i < 500 && !up; ++i) {
            up = output({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                         "org.a11y.Bus.GetAddress"},
                        env)
                     .find("unix:") != std::string::npos;
            if (!up)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!up)
            return false;
        output({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                "variant:boolean:true"},
               env);
        // The tool: it says "listening" once registered for the events.
        if (::pipe(fds) != 0)
            return false;
        tool = spawn({benchx::ownExe()}, {{kRole, "tool"}, {"DBUS_SESSION_BUS_ADDRESS", address.c_str()}}, fds[1]);
        ::close(fds[1]);
        toolOut = fds[0];
        return readAll(toolOut, true) == "listening";
    }
    // The events the tool has read and the calls it made, once it is told to end.
    bool events(long& count, long& calls)
    {
        if (tool <= 0)
            return false;
        ::kill(tool, SIGTERM);
        const std::string said = readAll(toolOut);
        return std::sscanf(said.c_str(), "%ld %ld", &count, &calls) == 2;
    }
    ~AccessibilityBus()
    {
        endChild(tool);
        if (toolOut >= 0)
            ::close(toolOut);
        endChild(launcher);
        endChild(daemon);
    }
};

struct Figures {
    bool ok = false;
    double saveMs = 0, reorderMs = 0, addMs = 0;
    long events = -1, calls = -1;
};

Figures runWindow(bool withBus)
{
    Figures f;
    AccessibilityBus bus;
    if (withBus && !bus.start())
        return f;
    int fds[2];
    if (::pipe(fds) != 0)
        return f;
    pid_t pid = spawn({benchx::ownExe()},
                      {{kRole, "window"},
                       {"DISPLAY", g_display.c_str()},
                       {"QT_QPA_PLATFORM", "xcb"},
                       {"XAUTHORITY", nullptr},
                       {"AT_SPI_BUS_ADDRESS", nullptr},
                       {"QT_ACCESSIBILITY", nullptr},
                       {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", withBus ? "1" : nullptr},
                       {"DBUS_SESSION_BUS_ADDRESS", withBus ? bus.address.c_str() : nullptr}},
                      fds[1]);
    ::close(fds[1]);
    const std::string line = readAll(fds[0]);
    ::close(fds[0]);
    endChild(pid);
    f.ok = std::sscanf(line.c_str(), "%lf %lf %lf", &f.saveMs, &f.reorderMs, &f.addMs) == 3;
    if (withBus)
        bus.events(f.events, f.calls);
    return f;
}

// One repetition: the commands with no bus, then with a bus and a tool on it.
void BM_ManyMapsListCommands(benchmark::State& state)
{
    if (g_display.empty())
        return state.SkipWithError("no X server");
    Figures plain, bus;
    for (auto _ : state) {
        plain = runWindow(false);
        bus = runWindow(true);
    }
    if (!plain.ok)
        return state.SkipWithError("the window without a bus did not run");
    if (!bus.ok)
        return state.SkipWithError("the window with a bus did not run");
    state.counters["save_ms"] = plain.saveMs;
    state.counters["reorder_ms"] = plain.reorderMs;
    state.counters["add_map_ms"] = plain.addMs;
    state.counters["save_ms_bus"] = bus.saveMs;
    state.counters["reorder_ms_bus"] = bus.reorderMs;
    state.counters["add_map_ms_bus"] = bus.addMs;
    state.counters["events_read_by_tool"] = double(bus.events);
    state.counters["calls_by_tool"] = double(bus.calls);
}
BENCHMARK(BM_ManyMapsListCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- the tool ---------------------------------------------------------------------------------

// The tool reads what an event names, as a screen reader does: the children of what comes
// on screen (an object's state "showing"), gains or loses a child, or changes its selection.
class Tool : public QObject {
    Q_OBJECT
public:
    explicit Tool(QDBusConnection bus) : m_bus(std::move(bus)) {}
    long count = 0, read = 0;

public slots:
    void event(const QDBusMessage& message)
    {
        ++count;
        const QString member = message.member();
        const QString detail = message.arguments().isEmpty() ? QString() : message.arguments().at(0).toString();
        if ((member == QStringLiteral("StateChanged") && detail == QStringLiteral("showing")) ||
            member == QStringLiteral("ChildrenChanged") || member == QStringLiteral("SelectionChanged"))
            children(message.service(), message.path());
    }

private:
    std::vector<QString> children(const QString& service, const QString& path)
    {
        std::vector<QString> out;
        QDBusMessage ask = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.a11y.atspi.Accessible"),
                                                          QStringLiteral("GetChildren"));
        const QDBusMessage reply = m_bus.call(ask);
        ++read;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString name;
            QDBusObjectPath child;
            list.beginStructure();
            list >> name >> child;
            list.endStructure();
            // The children of an object are of the same application.
            (void)name;
            out.push_back(child.path());
        }
        list.endArray();
        return out;
    }

    QDBusConnection m_bus;
};

int g_termPipe[2];

int runTool(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask);
    if (!address.isValid())
        return 1;
    QDBusConnection a11y = QDBusConnection::connectToBus(address.value(), QStringLiteral("tool"));
    Tool tool(a11y);
    for (const char* iface : {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window", "org.a11y.atspi.Event.Focus"})
        a11y.connect(QString(), QString(), QString::fromLatin1(iface), QString(), &tool, SLOT(event(QDBusMessage)));
    for (const char* what : {"object:", "window:", "focus:"}) {
        QDBusMessage reg = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        reg << QString::fromLatin1(what);
        if (a11y.call(reg).type() == QDBusMessage::ErrorMessage)
            return 1;
    }
    if (::pipe(g_termPipe) != 0)
        return 1;
    std::signal(SIGTERM, [](int) { (void)!::write(g_termPipe[1], "x", 1); });
    QSocketNotifier term(g_termPipe[0], QSocketNotifier::Read);
    QObject::connect(&term, &QSocketNotifier::activated, &app, [&] {
        std::printf("%ld %ld\n", tool.count, tool.read);
        std::fflush(stdout);
        app.quit();
    });
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}

// --- the editor's window ----------------------------------------------------------------------

double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Whatever the command left to do done, the tool's reading of it included: the window runs
// until it has been idle for 200 ms (under 5 ms of processor time). The time to the start of
// that quiet.
template <class F>
double timed(F&& command)
{
    QElapsedTimer t;
    t.start();
    command();
    double quietFrom = double(t.nsecsElapsed()) / 1e6;
    for (;;) {
        const double c0 = cpuMs();
        QEventLoop slice;
        QTimer::singleShot(200, &slice, &QEventLoop::quit);
        slice.exec();
        if (cpuMs() - c0 < 5)
            return quietFrom;
        quietFrom = double(t.nsecsElapsed()) / 1e6;
    }
}

int runWindowChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    TempDir dir;
    g_StartDirectory = dir.path();
    g_Options = EditorOptions();
    MainWindowServices services;
    SetMainWindowServices(&services);
    const std::string game = dir.file("game"), modPath = game + "/ManyMaps";
    {
        tolva::console::Capture quiet;
        SampleFolderOptions small;
        small.full = false;
        ModConfigResource mod;
        if (!WriteSampleFolder(game, small) || !mod.CreateNewMod(modPath, false, "Title", "Author", 1, false) ||
            !mod.Save(false))
            return 1;
    }
    g_Options.startupModPath = modPath;
    if (!SaveEditorSettings())
        return 1;
    double save = 0, reorder = 0, add = 0;
    {
        tolva::console::Capture quiet;
        ScriptedUi ui;
        CTolvaEditorDlg window;
        // One short of the most a mod holds, so that Add Map makes the last.
        auto& maps = g_OpenMod.config.maps;
        maps.resize(ModConfigResource::kMaxMaps - 1);
        for (size_t i = 0; i < maps.size(); ++i) {
            std::snprintf(maps[i].file, sizeof maps[i].file, "Map%zu", i);
            std::snprintf(maps[i].caption, sizeof maps[i].caption, "Caption %zu", i);
        }
        window.RefreshLists();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        timed([] {});
        ui.answerMessage(tolva::ui::Answer::Ok);
        std::fprintf(stderr, "window shown\n");
        save = timed([&] { window.OnCommand(mainwnd::ID_FILE_SAVE); });
        std::fprintf(stderr, "saved: %.0f ms\n", save);
        ui.answerDialog([](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
            d.hide();
            return d.result();
        });
        reorder = timed([&] { window.OnCommand(mainwnd::ID_DATA_REORDER_MAPS); });
        std::fprintf(stderr, "reordered: %.0f ms\n", reorder);
        ui.answerDialog([](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            d.findChild<QLineEdit*>(QStringLiteral("id1070"))->setText(QStringLiteral("Added"));
            d.findChild<QLineEdit*>(QStringLiteral("id1071"))->setText(QStringLiteral("Added map"));
            d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
            const int result = d.result();
            d.hide();
            return result;
        });
        add = timed([&] { window.OnCommand(mainwnd::IDC_ADD_MAP); });
        if (g_OpenMod.config.maps.size() != ModConfigResource::kMaxMaps || ui.pending() != 0)
            return 1;
    }
    std::printf("%.3f %.3f %.3f\n", save, reorder, add);
    std::fflush(stdout);
    SetMainWindowServices(nullptr);
    g_OpenMod.Clear();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* role = std::getenv(kRole)) {
        if (std::strcmp(role, "tool") == 0)
            return runTool(argc, argv);
        return runWindowChild(argc, argv);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    benchx::XServer server;
    if (server.start(-1, "1280x1024x24"))
        g_display = server.display();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.stop();
    return 0;
}

#include "list_bus.moc"
