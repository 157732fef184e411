/*
 * Shared global helpers: printf into a reused static buffer, conversion of event numbers between
 * typed text and the "# %04d" shown form with clamping to 0..9999, and loading Qt-compiled
 * resources by name and type. Both resource loaders build their path with ResourcePath and read
 * through readResource. UnformatEventNumberText is ParseEventNumberText followed by a plain
 * decimal print.
 */
#include "model/Helpers.h"

#include "platform/console.h"
#include "platform/text.h"

#include <QFile>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

const char* FormatStatic(const char* format, ...)
{
    // The buffer is static, so the returned pointer stays valid after the return but is
    // overwritten by the next call from anywhere.
    static char buffer[2048];
    va_list args;
    va_start(args, format);
    // vsnprintf stops at 2047 characters plus the NUL, so an overlong result is cut rather than
    // overrunning the buffer.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

int ParseEventNumberText(std::string_view text)
{
    text = text.substr(0, 63);
    std::string_view digits = text;
    // Only a '#' followed by a space counts as the shown prefix; "#42" keeps its '#'.
    if (digits.size() >= 2 && digits[0] == '#' && digits[1] == ' ')
        digits.remove_prefix(2);
    int value = std::clamp(tolva::text::leadingInt(digits), 0, kMaxEventNumber);
    tolva::console::printf("Got Value \"%d\"\r\n", value);
    return value;
}

std::string FormatEventNumberText(std::string_view text)
{
    text = text.substr(0, 63);
    int raw = tolva::text::leadingInt(text);
    int value = std::clamp(raw, 0, kMaxEventNumber);
    std::string shown(text);
    tolva::console::printf("\"%s\" = \"%d\"\r\n", shown.c_str(), value);
    char out[16];
    std::snprintf(out, sizeof out, "# %04d", value);
    tolva::console::printf("  > Got \"%s\"\r\n", out);
    return out;
}

std::string UnformatEventNumberText(std::string_view text)
{
    // The round trip turns "# 0042" into "42".
    return std::to_string(ParseEventNumberText(text));
}

std::string ResourcePath(std::string_view name, std::string_view type)
{
    return ":/" + std::string(type) + "/" + std::string(name);
}

namespace {
std::optional<QByteArray> readResource(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}
} // namespace

std::unique_ptr<uint8_t[]> LoadRcData(std::string_view id, size_t& length)
{
    length = 0;
    auto bytes = readResource(ResourcePath(id, "RCDATA"));
    if (!bytes) {
        tolva::console::write("Failed to load resource.\n");
        return nullptr;
    }
    // The +2 leaves room for two zero bytes after the data; length excludes them.
    auto out = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes->size()) + 2);
    std::memcpy(out.get(), bytes->constData(), static_cast<size_t>(bytes->size()));
    out[bytes->size()] = 0;
    out[bytes->size() + 1] = 0;
    length = static_cast<size_t>(bytes->size());
    return out;
}

std::optional<std::vector<uint8_t>> CreateResourceStream(std::string_view name, std::string_view type)
{
    auto bytes = readResource(ResourcePath(name, type));
    if (!bytes)
        return std::nullopt;
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}
