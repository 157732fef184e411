/*
 * Turns Qt's warning, critical and fatal messages into gtest failures and aborts on fatal ones,
 * while debug and info messages are only echoed to stderr. A message containing one of the allowed
 * platform phrases is dropped silently. A global counter, raised and lowered by QuietQtMessages
 * objects, stops only the echo of refused messages, never the failure.
 */
#include "tests/support/QtMessageCheck.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <gtest/gtest.h>

namespace tolva::testing {
namespace {

// Requests the offscreen platform cannot carry out and says so; nothing of ours is wrong.
constexpr std::string_view kAllowed[] = {
    "This plugin does not support propagateSizeHints()",
    "This plugin does not support raise()",
    "This plugin does not support grabbing the mouse",
    "This plugin does not support grabbing the keyboard",
    "This plugin does not support setting the cursor position",
};

// Count of live QuietQtMessages objects; nested ones add up, and echoing happens only at zero.
int g_quiet = 0;

void checkMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The 8-bit copy lives in `bytes` so that `message`, a view into it, stays valid for the whole
    // handler.
    const QByteArray bytes = text.toLocal8Bit();
    const std::string_view message(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (type == QtDebugMsg || type == QtInfoMsg) {
        std::fprintf(stderr, "%s\n", bytes.constData());
        return;
    }
    // Substring match, so a platform message with extra words around an allowed phrase still
    // passes.
    if (IsAllowedQtWarning(message))
        return;
    if (g_quiet == 0)
        std::fprintf(stderr, "Qt %s: %s\n", type == QtWarningMsg ? "warning" : "critical", bytes.constData());
    ADD_FAILURE() << "Qt printed a warning: " << message
                  << (context.file ? std::string(" (") + context.file + ")" : std::string());
    // The failure is recorded before the process stops.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QuietQtMessages::QuietQtMessages() { ++g_quiet; }
QuietQtMessages::~QuietQtMessages() { --g_quiet; }

bool IsAllowedQtWarning(std::string_view message)
{
    for (std::string_view allowed : kAllowed)
        if (message.find(allowed) != std::string_view::npos)
            return true;
    return false;
}

// Replaces the current handler; the previous one is neither kept nor chained to.
void InstallQtMessageCheck() { qInstallMessageHandler(checkMessage); }

} // namespace tolva::testing
