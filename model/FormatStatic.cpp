/*
 * Formats printf-style text into one static buffer and returns a pointer to it, so each call
 * overwrites the previous result.
 */
#include "model/FormatStatic.h"

#include <cstdarg>
#include <cstdio>

namespace tolva::model {

const char* FormatStatic(const char* format, ...)
{
    static char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

} // namespace tolva::model
