#pragma once
// Starting other programs (the game) without a shell and without waiting for them.
#include <string>
#include <vector>

namespace tolva::proc {

struct StartResult {
    bool started = false;
    int pid = -1;
    std::string error;   // why the start failed, for the caller's message or console line
};

// Starts program with args as its whole argument vector (args[0] included) in workingFolder,
// and returns at once. A program name without a folder is looked up in workingFolder,
// never through PATH. The child's exit is reaped in the background, so no zombie remains.
StartResult startProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingFolder);

// Waits up to timeoutMs for a child started by startProgram to end; its exit code (128 +
// signal for a child killed by a signal), or -1 when it is still running or unknown.
int waitForExit(int pid, int timeoutMs);

} // namespace tolva::proc
