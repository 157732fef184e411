#pragma once
// The one sink for the editor's console lines (level word, class and method, text).
// Everything goes to standard output unless a test has installed a capture.
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

namespace tolva::console {

// Writes the text exactly as given (the callers add their own "\r\n").
void write(std::string_view text);

// printf-style formatting into the sink; output longer than 64 KiB is cut.
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the values already gathered (for callers that are variadic themselves).
void vprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// While one is alive (on any thread), the lines for standard output are gathered and
// written in pieces instead of one write each: for a job that prints a line for each of
// thousands of rows. What is gathered goes out with the first line that comes a tenth of a
// second or more after the last write, once it holds 64 KiB, when a capture begins and when
// the last batch ends. Nothing is dropped or reordered.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

// While alive, every console line is appended to text() instead of standard output.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string text() const;
    bool contains(std::string_view needle) const { return text().find(needle) != std::string::npos; }
    void clear();

private:
    Capture* m_previous;
    std::string m_text;
    friend void write(std::string_view);
};

} // namespace tolva::console
