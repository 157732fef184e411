/*
 * Launches a program directly through posix_spawn, after resolving its path and checking that it
 * is an executable regular file, and returns without waiting for it. Each successful start hands
 * the child's pid to a detached thread, which blocks in waitpid and records the exit code in a
 * process-wide map guarded by a mutex. waitForExit reads that map under the same mutex and sleeps
 * on the condition variable that each reaper signals, so it can be called any time after
 * startProgram returned the pid.
 */
#include "platform/proc.h"

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tolva::proc {

namespace {
std::mutex g_exitMutex;
std::condition_variable g_exitChanged;
// Filled only by the reaper threads, and entries are never removed, so an exit code stays readable
// after any number of waits.
std::map<int, int> g_exitCodes;   // reaped children and their exit codes
} // namespace

StartResult startProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingFolder)
{
    StartResult result;
    std::string path = program;
    // A bare name is joined to workingFolder, or to "." when none is given, so "game" becomes
    // "./game"; posix_spawn, unlike posix_spawnp, does no PATH search.
    if (path.find('/') == std::string::npos) {
        std::string folder = workingFolder.empty() ? std::string(".") : workingFolder;
        if (folder.back() != '/')
            folder += '/';
        path = folder + program;
    }
    // The child changes to the working folder before it starts the program: a relative path
    // must be made whole against the editor's own folder first.
    if (path.front() != '/') {
        std::error_code error;
        const std::filesystem::path whole = std::filesystem::absolute(path, error);
        if (error) {
            result.error = path + ": " + error.message();
            return result;
        }
        path = whole.lexically_normal().string();
    }
    // Checking up front gives a message that names the path; stat follows symbolic links, so a
    // link to a program passes.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = path + ": not a program file";
        return result;
    }
    if (::access(path.c_str(), X_OK) != 0) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }

    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // With no args the resolved path serves as argv[0], so the child still sees a program name.
    if (argv.empty())
        argv.push_back(const_cast<char*>(path.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.error = path + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    result.pid = pid;
    // The editor never waits for the game; a detached reaper keeps it from lingering as a
    // zombie once it exits.
    std::thread([pid] {
        int status = 0;
        int code = -1;
        pid_t r;
        // Retried only when a signal interrupts the wait; any other failure leaves code at -1.
        while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (r == pid)
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        std::lock_guard lock(g_exitMutex);
        g_exitCodes[pid] = code;
        g_exitChanged.notify_all();
    }).detach();
    return result;
}

int waitForExit(int pid, int timeoutMs)
{
    std::unique_lock lock(g_exitMutex);
    // The predicate is tested before any sleep, so a child already reaped returns at once, and a
    // timeout of 0 is a single check.
    if (!g_exitChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [pid] { return g_exitCodes.count(pid) != 0; }))
        return -1;
    return g_exitCodes[pid];
}

} // namespace tolva::proc
