#pragma once
// Keeps the console lines of one operation so that a failure can show its ERROR line in a
// message box too: a failure the user sees only on the terminal looks like an empty mod.
// The lines still reach the console, once the operation is over.
#include "platform/console.h"

#include <memory>
#include <string>

namespace tolva::widgets {

class ConsoleErrors {
public:
    ConsoleErrors();
    ~ConsoleErrors();   // passes the kept lines on to the console
    ConsoleErrors(const ConsoleErrors&) = delete;
    ConsoleErrors& operator=(const ConsoleErrors&) = delete;

    // The first line that starts with "ERROR", without its line end; empty when none.
    std::string firstError() const;

private:
    std::unique_ptr<tolva::console::Capture> m_capture;
};

} // namespace tolva::widgets
