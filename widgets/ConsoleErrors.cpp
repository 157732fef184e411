/*
 * Captures the console output from construction to destruction. firstError scans what has been
 * captured so far, line by line. The destructor ends the capture and then writes the captured text
 * on to the console.
 */
#include "widgets/ConsoleErrors.h"

namespace tolva::widgets {

ConsoleErrors::ConsoleErrors() : m_capture(std::make_unique<tolva::console::Capture>()) {}

ConsoleErrors::~ConsoleErrors()
{
    std::string text = m_capture->text();
    // The capture is ended before the write so that the text goes to the console rather than into
    // this capture.
    m_capture.reset();
    if (!text.empty())
        tolva::console::write(text);
}

std::string ConsoleErrors::firstError() const
{
    const std::string text = m_capture->text();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Strips a trailing carriage return, so CRLF lines match and come back without it.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // rfind from position 0 is a prefix test.
        if (line.rfind("ERROR", 0) == 0)
            return line;
        start = end + 1;
    }
    return {};
}

} // namespace tolva::widgets
