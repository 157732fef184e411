#pragma once
// Cutting a save short at each of its steps: a child process killed (SIGKILL) at a step,
// or a step made to fail as a failing disk would. A test runs the save once per step
// number until the save no longer reaches it, reading the files back after each.
#include "platform/fs.h"

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs work in a child process killed at the step-th step of the saves it makes (from 0);
// true when it was killed there, false when work ended before reaching that step.
inline bool runKilledAtStep(int step, const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int calls = 0;
        tolva::fs::setSaveStepHook([&](tolva::fs::SaveStep, const std::string&) {
            if (calls++ == step)
                ::raise(SIGKILL);
            return true;
        });
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs work in a child process whose files may grow to at most maxBytes (a write past
// that fails, as on a full disk); the child's exit code is what work gives.
inline int runWithFileSizeLimit(rlim_t maxBytes, const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{maxBytes, maxBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// While alive, the step-th step of the saves made (from 0) fails; reached() says whether
// a save got that far.
class FailingStep {
public:
    explicit FailingStep(int step)
    {
        tolva::fs::setSaveStepHook([this, step](tolva::fs::SaveStep s, const std::string& path) {
            if (m_calls++ != step)
                return true;
            m_reached = true;
            m_step = s;
            m_path = path;
            return false;
        });
    }
    ~FailingStep() { tolva::fs::setSaveStepHook({}); }
    FailingStep(const FailingStep&) = delete;
    FailingStep& operator=(const FailingStep&) = delete;
    bool reached() const { return m_reached; }
    tolva::fs::SaveStep step() const { return m_step; }
    const std::string& path() const { return m_path; }

private:
    int m_calls = 0;
    bool m_reached = false;
    tolva::fs::SaveStep m_step = tolva::fs::SaveStep::Check;
    std::string m_path;
};
