// Merrowin.exe started as a program. The game is a shared object (so the editor's mod code
// host can load it) with a program interpreter and an entry point of its own: started, it
// prints its command line and its working folder to standard output and exits, which is all
// the editor's tests need to see what was started and where.
//
// The entry point is reached straight from the dynamic loader: no argc/argv (the command
// line comes from /proc/self/cmdline), no constructors of ours have run, and the stack is
// aligned for a jump rather than a call. It must never return.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Makes the kernel hand the file to the dynamic loader when it is started as a program.
[[gnu::used, gnu::section(".interp")]] static const char kProgramInterpreter[] =
    "/lib64/ld-linux-x86-64.so.2";

namespace {

void writeAll(const char* text, size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(STDOUT_FILENO, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void writeText(const char* text) { writeAll(text, std::strlen(text)); }

void writeNumber(unsigned long value)
{
    char digits[24];
    int i = sizeof digits;
    do {
        digits[--i] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    writeAll(digits + i, sizeof digits - size_t(i));
}

// The whole of /proc/self/cmdline: the arguments, each ended by a NUL.
char* readCommandLine(size_t& length)
{
    length = 0;
    int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    size_t capacity = 4096;
    char* buffer = static_cast<char*>(std::malloc(capacity));
    while (buffer) {
        if (length == capacity) {
            char* bigger = static_cast<char*>(std::realloc(buffer, capacity * 2));
            if (!bigger)
                break;
            buffer = bigger;
            capacity *= 2;
        }
        ssize_t n = ::read(fd, buffer + length, capacity - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += size_t(n);
    }
    ::close(fd);
    return buffer;
}

} // namespace

extern "C" [[noreturn, gnu::force_align_arg_pointer, gnu::used]] void MerrowinProgramEntry()
{
    size_t length = 0;
    char* commandLine = readCommandLine(length);

    // "argc = N", then "argv[i] = <argument>" per argument, then "cwd = <folder>".
    unsigned long count = 0;
    for (size_t i = 0; i < length; ++i)
        count += commandLine[i] == '\0';
    if (length > 0 && commandLine[length - 1] != '\0')
        ++count;  // cut short: the last argument lacks its NUL
    writeText("argc = ");
    writeNumber(count);
    writeText("\n");
    size_t start = 0;
    for (unsigned long arg = 0; arg < count; ++arg) {
        size_t end = start;
        while (end < length && commandLine[end] != '\0')
            ++end;
        writeText("argv[");
        writeNumber(arg);
        writeText("] = ");
        writeAll(commandLine + start, end - start);
        writeText("\n");
        start = end + 1;
    }
    std::free(commandLine);

    char* folder = ::getcwd(nullptr, 0);
    writeText("cwd = ");
    if (folder)
        writeText(folder);
    writeText("\n");
    std::free(folder);
    ::_exit(0);
}
