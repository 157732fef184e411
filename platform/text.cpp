/*
 * Converts between Windows-1252 bytes and Qt's UTF-16 strings through a 32-entry table for the
 * bytes 0x80..0x9F, with every other byte below 0x100 mapping to the code point of the same value.
 * The same table drives the reverse mapping, the list of characters that cannot be encoded, and
 * the byte-to-UTF-8 conversion. fromPath pairs this with a UTF-8 validator, so each path component
 * is shown by the right reading. The rest are locale-free helpers: whole-string and leading-number
 * parsing, ASCII trimming and case folding, and copying into fixed-size zero-terminated char
 * fields.
 */
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstring>
#include <limits>

namespace tolva::text {
namespace {
// Windows-1252 positions 0x80..0x9F; 0 marks the five unassigned ones (kept as C1 controls).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString fromBytes(std::string_view bytes)
{
    QString out;
    // Each byte yields exactly one UTF-16 unit, so the byte count is the final length.
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) {
        // Bytes 0x80..0x9F with a table entry become that character; every other byte, the
        // unassigned ones included, keeps its own value as the code point.
        if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80])
            out.append(QChar(kHigh[c - 0x80]));
        else
            out.append(QChar(c));
    }
    return out;
}

std::string toBytes(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar qc : text) {
        char16_t u = qc.unicode();
        // These are exactly the code points fromBytes yields for their own byte value, so they go
        // back unchanged.
        if (u < 0x80 || (u >= 0xA0 && u < 0x100) || (u >= 0x80 && u < 0xA0 && !kHigh[u - 0x80])) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        out.push_back(mapped);
    }
    return out;
}

QString notWindows1252(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Skipped characters are those toBytes writes back as themselves or through the table;
        // everything else is collected.
        if (u < 0x80 || (u >= 0xA0 && u < 0x100) || (u < 0xA0 && !kHigh[u - 0x80]) ||
            std::find(std::begin(kHigh), std::end(kHigh), u) != std::end(kHigh))
            continue;
        // A character beyond the first plane is one character, in two halves.
        const qsizetype n = QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView one = QStringView(text).mid(i, n);
        // The containment test on the output keeps each character once, in first-seen order.
        if (!out.contains(one))
            out.append(one);
        // Steps over the low half of a surrogate pair so it is not examined on its own.
        i += n - 1;
    }
    return out;
}

bool isUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        char32_t least;
        // The lead byte's high bits give n, the count of continuation bytes, and the smallest code
        // point allowed for that length.
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            least = 0x10000;
        } else {
            return false;
        }
        // Bytes i+1..i+n must exist, that is i + n < size.
        if (i + n >= bytes.size())
            return false;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for n = 1, 2 or 3. For
        // C3 A9: 0x03, then (0x03 << 6) | 0x29 = 0xE9, at least 0x80 and so valid.
        char32_t code = c & (0x3F >> n);
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, under 0x80), values past the Unicode range,
        // and encoded surrogate halves.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string utf8FromWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (unsigned char c : bytes) {
        char16_t u = c;
        if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80])
            u = kHigh[c - 0x80];
        // u is a char16_t, so one to three output bytes always suffice; byte 0xE9, with no table
        // entry involved, gives C3 A9.
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

QString fromPath(std::string_view path)
{
    QString out;
    size_t at = 0;
    for (;;) {
        const size_t slash = path.find('/', at);
        // Each component is tested on its own, so a UTF-8 folder and a Windows-1252 file name in
        // one path both read right; a trailing slash yields an empty last part, which isUtf8
        // accepts.
        const std::string_view part = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        out += isUtf8(part) ? QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())) : fromBytes(part);
        if (slash == std::string_view::npos)
            return out;
        out += QLatin1Char('/');
        at = slash + 1;
    }
}

// QString::toStdString encodes as UTF-8, the form the system names use.
std::string toPath(const QString& path) { return path.toStdString(); }

std::string_view trim(std::string_view text)
{
    const char* blanks = " \t\r\n\v\f";
    size_t b = text.find_first_not_of(blanks);
    // Empty or all-blank text gives an empty view.
    if (b == std::string_view::npos)
        return {};
    size_t e = text.find_last_not_of(blanks);
    return text.substr(b, e - b + 1);
}

std::optional<int64_t> parseInt(std::string_view text)
{
    text = trim(text);
    // std::from_chars accepts '-' but not '+', so one plus sign is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Trailing characters, out-of-range values and empty or sign-only text all give nullopt; "12x"
    // and "99999999999999999999" both fail.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

std::optional<double> parseDouble(std::string_view text)
{
    text = trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    // from_chars for double ignores the locale, so the decimal point is '.'.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

int64_t leadingNumber(std::string_view text)
{
    constexpr int64_t kLimit = int64_t(1) << 62;
    size_t i = 0;
    // Skips space and '\t' through '\r', the set isspace has in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v >= kLimit / 10 ? kLimit : v * 10 + (text[i] - '0');
    return negative ? -v : v;
}

int32_t leadingInt(std::string_view text)
{
    // Clamping keeps large inputs at the int32 bounds instead of wrapping: "9999999999" gives
    // 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(leadingNumber(text), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded; bytes 0x80 and above must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void copyToField(char* field, size_t size, std::string_view text)
{
    // There is no room even for the terminator, so the field is left untouched.
    if (size == 0)
        return;
    // Leaves room for the terminator: size 4 and "hello" store "hel" and a zero byte.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

void copyToZeroedField(char* field, size_t size, std::string_view text)
{
    if (size == 0)
        return;
    // Clears the bytes past the terminator, which copyToField alone leaves as they were.
    std::memset(field, 0, size);
    copyToField(field, size, text);
}

} // namespace tolva::text
