#pragma once
// Every Qt warning, critical or fatal message printed while the tests run is a test failure:
// a layout Qt refused, a widget or object misused, a signal that cannot connect. A short list
// of messages that the offscreen platform prints for requests it cannot honour is let through.
#include <string_view>

namespace tolva::testing {

// Installs the message handler (the test main does this once, after making the application).
void InstallQtMessageCheck();

// While one lives, refused messages still fail the running test but are not echoed to the
// log: for the check's own test, which provokes them on purpose.
class QuietQtMessages {
public:
    QuietQtMessages();
    ~QuietQtMessages();
    QuietQtMessages(const QuietQtMessages&) = delete;
    QuietQtMessages& operator=(const QuietQtMessages&) = delete;
};

// Whether a warning is one of the few named platform messages that are let through.
bool IsAllowedQtWarning(std::string_view message);

} // namespace tolva::testing
