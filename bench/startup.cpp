// From process start to the main window shown with the sample mod loaded, against the same
// start of a minimal Qt program that shows one empty window. Both run on the offscreen
// platform (the editor's sound on SDL's dummy device) unless the environment says
// otherwise, and end after their first paint
// (TOLVA_QUIT_WHEN_SHOWN=1 for the editor); the time runs from the start of the process to
// the line each prints at its first paint.
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "tools/SampleFolder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolva::tools;
using namespace tolva::model;

extern char** environ;

namespace {

std::string ownFolder()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    buffer[n] = 0;
    return tolva::fs::parentFolder(buffer);
}

// The sample game folder, with a start-up mod: the sample's own, or one made from its data
// while the sample folder has none.
struct SampleGame {
    TempDir dir;
    std::string root = dir.file("game");
    bool ok = false;

    SampleGame()
    {
        tolva::console::Capture quiet;
        if (!WriteSampleFolder(root))
            return;
        // Code beside the mod (the game program, its base library, the mod's own) would make
        // the start ask before running it; without the game program nothing is asked.
        tolva::fs::removeFile(root + "/Merrowin.exe");
        if (!tolva::fs::isRegularFile(root + "/TolvaEditor.ini")) {
            ModConfigResource mod;
            if (!mod.CreateNewMod(root + "/SampleMod", false, "Sample", "Bench", 1, false) || !mod.Save(false))
                return;
            g_StartDirectory = root;
            g_Options = EditorOptions();
            g_Options.startupModPath = root + "/SampleMod";
            if (!SaveEditorSettings())
                return;
        }
        ok = true;
    }
};

SampleGame& sample()
{
    static SampleGame game;
    return game;
}

// Starts a program in a folder; the seconds until it printed its "shown" line, or a
// negative value when it did not print it or did not end with 0.
double timeToShown(const std::string& program, const std::string& folder)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string cwd = tolva::fs::currentFolder();
    tolva::fs::setCurrentFolder(folder);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    auto start = std::chrono::steady_clock::now();
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    tolva::fs::setCurrentFolder(cwd);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    std::string text;
    double shown = -1;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
        if (shown < 0 && text.find("TOLVA_SHOWN\n") != std::string::npos)
            shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return shown;
}

void measure(benchmark::State& state, const std::string& program)
{
    if (!sample().ok) {
        state.SkipWithError("no sample game folder");
        return;
    }
    setenv("TOLVA_QUIT_WHEN_SHOWN", "1", 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Without sound hardware SDL spends about 0.1 s probing for devices that are not there;
    // the dummy device keeps that out of the figure (the effects are still built).
    if (!getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        double seconds = timeToShown(program, sample().root);
        if (seconds < 0) {
            state.SkipWithError(("failed to run " + program).c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void EditorStartup(benchmark::State& state) { measure(state, ownFolder() + "/../app/tolvaeditor"); }
void BaselineEmptyWindow(benchmark::State& state) { measure(state, ownFolder() + "/bench_startup_baseline"); }

} // namespace

BENCHMARK(EditorStartup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BaselineEmptyWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK_MAIN();
