#pragma once
// An Xvfb server for the benchmarks that run on a real display: it chooses its own display
// (-displayfd) and ends with the program that started it, however that ends.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchx {

// The middle figure of a run's figures (the mean of the two middle ones for an even count).
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// This program's own file.
inline std::string ownExe()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The processors this program may run on, in order; empty when they cannot be read.
inline std::vector<int> allowedCpus()
{
    std::vector<int> cpus;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed))
                cpus.push_back(c);
    return cpus;
}

// The calling process (or thread) runs on that processor only.
inline void pinTo(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ::sched_setaffinity(0, sizeof one, &one);
}

// Ends a program started in a process group of its own and every process of that group,
// and waits until they are gone.
inline void endChild(pid_t& pid)
{
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        while (::waitpid(-pid, nullptr, 0) > 0 || errno == EINTR) {
        }
        pid = -1;
    }
}

class XServer {
public:
    // cpu >= 0: the server runs on that processor only.
    bool start(int cpu, const std::string& screen = "1280x1024x24")
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            // The server goes with the benchmark, however the benchmark ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (cpu >= 0)
                pinTo(cpu);
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string out;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            out += c;
        ::close(fds[0]);
        if (out.empty()) {
            stop();
            return false;
        }
        m_display = ":" + out;
        return true;
    }
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    ~XServer() { stop(); }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};


} // namespace benchx
