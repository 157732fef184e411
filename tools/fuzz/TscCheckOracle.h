#pragma once
// What must hold for any text through the syntax check, the colouring and the event search:
// the check agrees with a plainly written second checker, its faults are well formed, the
// Check Syntax loop's starts rise, the colour spans stay in the text without overlapping,
// and the event search ends. Shared by the fuzz target and the corpus test; returns the
// first broken rule, or an empty text.
#include "model/TscLanguage.h"
#include "script/ScriptColouring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tolva::tools::tscoracle {

// The command catalogue both use: every argument count and kind, one code with many
// arguments and one with none.
inline constexpr const char* kCatalogue =
    "<MSG\t0\t0\t0\t----\tm\t\n<WAI\t0\t0\t1\t.---\tw\t\n<EVE\t1\t0\t1\te---\te\t\n"
    "<FLJ\t1\t0\t2\tFe--\tf\t\n<CMP\t0\t0\t3\txyt-\tc\t\n<TRA\t2\t1\t4\tmexy\tt\t\n"
    "<BIG\t0\t0\t32\t################################\tb\t\n<ODD\t1\t0\t1\t-e--\to\t\n";

// The number rule read the C way: strtol on the field, then nothing but blanks; withRange
// also asks for 0..9999.
inline bool naiveNumber(std::string_view field, bool withRange = true)
{
    if (field.empty())
        return false;
    char buffer[8] = {};
    std::memcpy(buffer, field.data(), field.size() < 4 ? field.size() : 4);
    if (std::strlen(buffer) != (field.size() < 4 ? field.size() : 4))
        return false;   // a NUL ends the C string: the digits after it are not read
    char* end = nullptr;
    const long v = std::strtol(buffer, &end, 10);
    if (end == buffer)
        return false;
    const char* first = buffer;
    while (*first == ' ' || (*first >= '\t' && *first <= '\r'))
        ++first;
    if (*first == '+' || *first == '-')
        ++first;
    if (*first < '0' || *first > '9')
        return false;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r'))
        ++end;
    return *end == '\0' && (!withRange || (v >= 0 && v <= 9999));
}

inline std::optional<int> naiveValue(std::string_view field, bool withRange = true)
{
    if (!naiveNumber(field, withRange))
        return std::nullopt;
    char buffer[8] = {};
    std::memcpy(buffer, field.data(), field.size() < 4 ? field.size() : 4);
    return static_cast<int>(std::strtol(buffer, nullptr, 10));
}

inline std::string_view naiveField(std::string_view text, int at)
{
    return at >= static_cast<int>(text.size()) ? std::string_view() : text.substr(static_cast<size_t>(at), 4);
}

// The event number a check from start takes as the last one: that of the last '#' before
// start whose field reads as a number (the format only). Goes on from an earlier start.
struct LastEventBefore {
    int scanned = 0;
    int last = 0;
    int at(std::string_view text, int start)
    {
        for (; scanned < start && scanned < static_cast<int>(text.size()); ++scanned)
            if (text[static_cast<size_t>(scanned)] == '#')
                if (auto v = naiveValue(naiveField(text, scanned + 1), false))
                    last = *v;
        return last;
    }
};

// The first fault from start by the plain reading of the rules, given the event number
// before start: (position, length), or (-1, 0).
inline std::pair<int, int> naiveCheck(std::string_view text, int start, int last, const model::TscCommandInfo& catalogue)
{
    const int n = static_cast<int>(text.size());
    auto field = [&](int at) { return naiveField(text, at); };
    int p = start;
    while (p < n) {
        const char c = text[static_cast<size_t>(p)];
        if (c == '#') {
            auto v = naiveValue(field(p + 1));
            if (!v || *v < last)
                return {p, 5};
            last = *v;
            p += 5;
        } else if (c == '<') {
            // A read cut short by the text's end is never a code, even where the catalogue
            // holds one that short.
            const int index = field(p).size() < 4 ? -1 : catalogue.FindCommand(field(p));
            if (index < 0)
                return {p, 4};
            const int count = catalogue.entries[static_cast<size_t>(index)].argCount;
            for (int i = 0; i < count; ++i)
                if (!naiveNumber(field(p + 4 + 5 * i)))
                    return {p + 4 + 5 * i, 4};
            p += count == 0 ? 4 : 3 + 5 * count;
        } else {
            ++p;
        }
    }
    return {-1, 0};
}

inline bool messageWellFormed(const std::string& message, int line)
{
    for (const char* head : {"Invalid Event Number @ Line # ", "Events should be ordered from least to greatest @ Line # ",
                             "Unknown Script Command @ Line # ", "Invalid Command Parameter @ Line # "})
        if (message == head + std::to_string(line))
            return true;
    return false;
}

inline constexpr int kFaultsWalked = 128;

inline std::string checkAll(std::string_view text, const model::TscCommandInfo& catalogue)
{
    const int n = static_cast<int>(text.size());
    const model::TscCodeLookup lookup(catalogue);
    int start = 0;
    LastEventBefore before;   // the starts rise, so the scan before them goes on
    for (int round = 0; round <= n + 1; ++round) {
        std::optional<model::ScriptError> error = model::FindScriptError(text, start, catalogue, lookup);
        const auto [position, length] = naiveCheck(text, start, before.at(text, start), catalogue);
        if (!error) {
            if (position != -1)
                return "the check missed a fault";
            break;
        }
        if (error->position != position || error->length != length)
            return "the two checkers disagree: " + std::to_string(error->position) + "+" +
                   std::to_string(error->length) + ", plainly " + std::to_string(position) + "+" +
                   std::to_string(length) + ", from " + std::to_string(start);
        if (error->position < start || error->position > n + 4 || (error->length != 4 && error->length != 5))
            return "a fault outside the text";
        if (!messageWellFormed(error->message, model::TscLineOfPosition(text, error->position)))
            return "a malformed message";
        const int next = error->position + error->length;
        if (next <= start)
            return "the check loop does not move on";
        // Each fault's message counts the lines before it, so walking every fault of a long
        // text of thousands takes minutes: the first faults are walked one by one as the
        // Check Syntax loop walks them, then the starts leap on by an eighth of what
        // remains (a check from any start must agree), a few dozen more checks.
        start = round < kFaultsWalked ? next : std::max(next, start + (n - start) / 8);
    }

    const std::vector<tolva::script::ColourSpan> spans = tolva::script::colourSpans(text, catalogue);
    int end = 0;
    for (const tolva::script::ColourSpan& s : spans) {
        if (s.start < end || s.length <= 0 || s.start + s.length > n)
            return "a colour span overlaps or leaves the text";
        end = s.start + s.length;
    }

    std::string found;
    for (int event : {0, 1, 2, 100, 9999})
        model::TscCommandInfo::FindCommandOfKind(catalogue, text, event, model::TSC_KIND_TRANSFER, found);
    return {};
}

} // namespace tolva::tools::tscoracle
