/*
 * Sends all console text through one lock-guarded write. The text goes to the innermost live
 * Capture, or straight to standard output when no Batch is alive, or otherwise into a shared
 * gathered string that is flushed by size or by time. Batches are only counted: the first one
 * starts the clock, and the last one flushes and frees the gathered text. Captures form a stack
 * through m_previous.
 */
#include "platform/console.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace tolva::console {
namespace {
// The audio thread prints too, so every write takes this lock.
std::recursive_mutex g_lock;
// Innermost live capture; each one keeps the one it replaced in m_previous.
Capture* g_capture = nullptr;

// What the live batches have gathered for standard output (under the lock).
int g_batches = 0;
std::string g_gathered;
std::chrono::steady_clock::time_point g_lastWrite;
constexpr size_t kGatheredBytes = 64 * 1024;
constexpr auto kBatchInterval = std::chrono::milliseconds(100);

void writeOut(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void writeGathered()
{
    if (!g_gathered.empty()) {
        writeOut(g_gathered);
        g_gathered.clear();
    }
    g_lastWrite = std::chrono::steady_clock::now();
}
} // namespace

void write(std::string_view text)
{
    std::lock_guard guard(g_lock);
    if (g_capture) {
        g_capture->m_text.append(text);
        return;
    }
    if (g_batches == 0) {
        writeOut(text);
        return;
    }
    g_gathered.append(text);
    if (g_gathered.size() >= kGatheredBytes || std::chrono::steady_clock::now() - g_lastWrite >= kBatchInterval)
        writeGathered();
}

Batch::Batch()
{
    std::lock_guard guard(g_lock);
    // Only the outermost batch starts the clock, so a nested batch does not put off a write that
    // is due.
    if (g_batches++ == 0)
        g_lastWrite = std::chrono::steady_clock::now();
}

Batch::~Batch()
{
    std::lock_guard guard(g_lock);
    if (--g_batches == 0) {
        writeGathered();
        // Swapping with an empty string releases the capacity, which can reach 64 KiB, that the
        // batches used.
        std::string().swap(g_gathered);
    }
}

void printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void vprintf(const char* format, va_list args)
{
    char small[512];
    va_list copy;
    // The first vsnprintf consumes args, so the second pass formats from this copy.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, args);
    if (needed < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(needed) < sizeof small) {
        va_end(copy);
        write(std::string_view(small, static_cast<size_t>(needed)));
        return;
    }
    // Example: needed 70000 gives size 65536 and a buffer of 65537, so the NUL fits; the text is
    // cut at 64 KiB.
    size_t size = std::min<size_t>(static_cast<size_t>(needed), 64 * 1024);
    std::vector<char> big(size + 1);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    write(std::string_view(big.data(), size));
}

Capture::Capture()
{
    std::lock_guard guard(g_lock);
    // What was gathered for standard output before the capture goes there first.
    if (!g_capture && !g_gathered.empty())
        writeGathered();
    m_previous = g_capture;
    g_capture = this;
}

Capture::~Capture()
{
    std::lock_guard guard(g_lock);
    // Restores the capture this one replaced, so captures must end in reverse order of creation.
    g_capture = m_previous;
}

std::string Capture::text() const
{
    std::lock_guard guard(g_lock);
    return m_text;
}

void Capture::clear()
{
    std::lock_guard guard(g_lock);
    m_text.clear();
}

} // namespace tolva::console
