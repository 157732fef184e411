/*
 * Points the process's standard output descriptor at a file for one scope, then restores it, so a
 * program started meanwhile writes there. waitForGameOutput polls that file until the game's final
 * line is complete.
 */
#include "tests/support/GameOutput.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

StdoutToFile::StdoutToFile(const std::string& path)
{
    // Flushes stdio first, so text buffered before the redirect does not end up in the file.
    std::fflush(stdout);
    m_saved = ::dup(1);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::close(fd);
}

StdoutToFile::~StdoutToFile()
{
    std::fflush(stdout);
    ::dup2(m_saved, 1);
    ::close(m_saved);
}

std::string waitForGameOutput(const std::string& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = readBytes(file);
        const size_t cwd = text.find("cwd = ");
        // The "cwd = " line counts only once its newline has arrived, so a half-written last line
        // is never returned.
        if (cwd != std::string::npos && text.find('\n', cwd) != std::string::npos)
            return text;
        // Polls every 20 ms for at most 60 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}
