#pragma once
// Text: strings inside files are bytes and stay bytes in the model; the user interface
// converts them with Windows-1252 here, in one place. Numbers are parsed without regard
// to the locale.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolva::text {

QString fromBytes(std::string_view bytes);   // Windows-1252 to Unicode
std::string toBytes(const QString& text);    // Unicode to Windows-1252; '?' for the rest
// The characters of a text that Windows-1252 cannot hold (each once, in the order first
// met); empty when toBytes keeps every one.
QString notWindows1252(const QString& text);

// Names of files and folders on this system are UTF-8, while a name inside a game file is
// Windows-1252 bytes. A path is shown as the system names it: each component is read as
// UTF-8, and one that is not valid UTF-8 (a name taken from a mod file, not yet turned into
// a file name) as Windows-1252. A message of plain words naming paths reads right through
// it too.
QString fromPath(std::string_view path);
// A path typed or picked by the user as the system names it.
std::string toPath(const QString& path);
bool isUtf8(std::string_view bytes);
// Windows-1252 bytes as UTF-8.
std::string utf8FromWindows1252(std::string_view bytes);

// Whole-string parses: optional leading/trailing blanks, no other characters.
std::optional<int64_t> parseInt(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

// Like C's atoi/strtol: the leading number of the text (after blanks and a sign), 0 when
// there is none; values beyond 32 bits are clamped.
int32_t leadingInt(std::string_view text);
// The same leading number, clamped to +-2^62 instead.
int64_t leadingNumber(std::string_view text);

std::string_view trim(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string toLower(std::string_view text);

// Copies at most size - 1 bytes into a fixed field and terminates it.
void copyToField(char* field, size_t size, std::string_view text);
// The same into a field zero-filled first, so that equal texts give equal records.
void copyToZeroedField(char* field, size_t size, std::string_view text);
// The text of a fixed field: up to its first zero byte, or the whole field when it is full
// to the brim (a field filled by other code need not hold a terminator).
inline std::string_view fieldText(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return std::string_view(field, n);
}
template <size_t N>
std::string_view fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

} // namespace tolva::text
