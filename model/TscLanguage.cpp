/*
 * Checks event script text against the command catalogue and searches its events. TscCodeLookup
 * packs each four-character code into a 32-bit key and keeps (key, index) pairs sorted for binary
 * search. FindScriptError uses that lookup while walking the text from a start position: it checks
 * that "#" headers hold numbers 0..9999 in non-decreasing order, that every command is known, and
 * that each argument sits in its fixed five-character slot as a number. FindCommandOfKind cuts
 * events out with GetEventText and follows event-kind commands depth first on an explicit stack.
 */
#include "model/TscLanguage.h"

#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace tolva::model {

namespace {

bool isCBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Needs at least four characters; callers only pass codes of length 4. Equal keys mean equal
// codes, since each byte keeps its own eight bits.
uint32_t codeKey(std::string_view code)
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// At most four characters from pos; fewer near the end, none past it.
std::string_view field4(std::string_view text, size_t pos)
{
    if (pos >= text.size())
        return {};
    return text.substr(pos, 4);
}

// Entries not filled by the catalogue parser may hold any count; clamping keeps argument walks
// within the 32 argTypes slots.
int clampedArgCount(const TscCommandEntry& entry) { return std::clamp(entry.argCount, 0, kTscMaxArgs); }

ScriptError makeError(std::string_view text, const char* what, size_t position, int length)
{
    ScriptError error;
    error.position = static_cast<int32_t>(position);
    error.length = length;
    // The number appended is zero-based, because TscLineOfPosition counts LFs before the position:
    // an error on the first line reports 0.
    error.message = what + std::to_string(TscLineOfPosition(text, static_cast<int>(position)));
    return error;
}

// The scan "%d%s" converting exactly one item: blanks, an optional sign, digits, and nothing
// but blanks after them. No range test: "-001" is a number here.
std::optional<int> readTscNumberFormat(std::string_view field)
{
    size_t i = 0;
    while (i < field.size() && isCBlank(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        negative = field[i++] == '-';
    if (i >= field.size() || !isDigit(field[i]))
        return std::nullopt;
    int value = 0;
    while (i < field.size() && isDigit(field[i]))
        value = value * 10 + (field[i++] - '0');
    while (i < field.size() && isCBlank(field[i]))
        ++i;
    if (i != field.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<int> ReadTscNumber(std::string_view field)
{
    std::optional<int> value = readTscNumberFormat(field);
    // The range test rejects signs that survive the format scan: "-001" parses as -1 and is
    // refused here, while "0012" gives 12.
    if (!value || *value < 0 || *value > 9999)
        return std::nullopt;
    return value;
}

int ParseFixedNumber(std::string_view text, int n)
{
    // The clamp keeps the count within 0..127.
    n = std::clamp(n, 0, 127);
    return tolva::text::leadingInt(text.substr(0, std::min(text.size(), static_cast<size_t>(n))));
}

TscCodeLookup::TscCodeLookup(const TscCommandInfo& catalogue)
{
    // The min keeps a count above the vector's size from reading past it.
    const int count = std::min<int>(catalogue.count, static_cast<int>(catalogue.entries.size()));
    m_keys.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const char* code = catalogue.entries[static_cast<size_t>(i)].code;
        // Only codes of exactly four characters are keyed, so any other entry can never be found
        // through this lookup.
        if (strnlen(code, sizeof catalogue.entries[0].code) == 4)
            m_keys.emplace_back(codeKey(code), i);
    }
    // Stable, so that the first entry of a code stays in front.
    std::stable_sort(m_keys.begin(), m_keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

int TscCodeLookup::find(std::string_view code) const
{
    if (code.size() != 4)
        return -1;
    const uint32_t key = codeKey(code);
    // lower_bound lands on the first pair with the key. After the stable sort this is the lowest
    // index, matching FindCommand's first-entry rule.
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key,
                               [](const std::pair<uint32_t, int>& a, uint32_t k) { return a.first < k; });
    return it != m_keys.end() && it->first == key ? it->second : -1;
}

int TscLineOfPosition(std::string_view text, int position)
{
    // A negative position counts nothing; one past the end counts every LF in the text.
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max(position, 0)));
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

std::optional<ScriptError> FindScriptError(std::string_view text, int start, const TscCommandInfo& catalogue)
{
    return FindScriptError(text, start, catalogue, TscCodeLookup(catalogue));
}

std::optional<ScriptError> FindScriptError(std::string_view text, int start, const TscCommandInfo& catalogue,
                                           const TscCodeLookup& lookup)
{
    const size_t n = text.size();
    const size_t from = static_cast<size_t>(std::max(start, 0));
    int last = 0;
    // Headers before the start set the ordering base, so checking from the middle still compares
    // with earlier events. For "#0010 … #0005" checked from after the first header, last becomes
    // 10 and #0005 fails.
    if (from > 0) {
        for (size_t p = text.find('#'); p != std::string_view::npos && p < std::min(from, n);
             p = text.find('#', p + 1)) {
            // Only the format counts before the start: a "#-001" sets the order's base to -1.
            if (std::optional<int> v = readTscNumberFormat(field4(text, p + 1)))
                last = *v;
        }
    }
    size_t p = from;
    while (p < n) {
        const char c = text[p];
        if (c == '#') {
            std::optional<int> v = ReadTscNumber(field4(text, p + 1));
            if (!v)
                return makeError(text, "Invalid Event Number @ Line # ", p, 5);
            if (*v < last)
                return makeError(text, "Events should be ordered from least to greatest @ Line # ", p, 5);
            last = *v;
            // This skips the '#' and its four digits.
            p += 5;
        } else if (c == '<') {
            const int index = lookup.find(field4(text, p));
            if (index < 0)
                return makeError(text, "Unknown Script Command @ Line # ", p, 4);
            const int args = clampedArgCount(catalogue.entries[static_cast<size_t>(index)]);
            for (int i = 0; i < args; ++i) {
                // Arguments sit at p+4, p+9, p+14, …: four digits, then one separator character.
                const size_t a = p + 4 + 5 * static_cast<size_t>(i);
                if (!ReadTscNumber(field4(text, a)))
                    return makeError(text, "Invalid Command Parameter @ Line # ", a, 4);
            }
            // For two arguments this advances 13, landing just after the second argument's digits
            // at p+9..p+12.
            p += args == 0 ? 4 : 3 + 5 * static_cast<size_t>(args);
        } else {
            // Any other character jumps to the next '#' or '<', so text between commands is never
            // checked.
            p = static_cast<size_t>(std::find_if(text.begin() + static_cast<std::ptrdiff_t>(p) + 1, text.end(),
                                                 [](char ch) { return ch == '#' || ch == '<'; }) -
                                    text.begin());
        }
    }
    return std::nullopt;
}

bool GetEventText(std::string_view text, int n, std::string& result)
{
    char header[16];
    // For n = 5 the header is "#0005". The first occurrence anywhere counts, and the event runs up
    // to, but not including, the next '#'.
    std::snprintf(header, sizeof header, "#%04d", n);
    const size_t at = text.find(header);
    if (at == std::string_view::npos)
        return false;
    const size_t next = text.find('#', at + 1);
    result.assign(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    return true;
}

bool TscCommandInfo::FindCommandOfKind(const TscCommandInfo& catalogue, std::string_view script, int n, int kind,
                                       std::string& result)
{
    const TscCodeLookup lookup(catalogue);
    // The recursion of the search, kept on a stack of its own so that a long chain of calls
    // cannot exhaust the program's stack: each frame is one event's queue of jump targets.
    struct Frame {
        std::vector<int> targets;
        size_t next = 0;
    };
    // Each event enters searched before it is scanned, so a cycle of jumps ends instead of
    // looping.
    std::set<int> searched;
    std::vector<Frame> stack;
    std::string eventText;

    // Looks at every command of one event; true when one of the wanted kind is there,
    // otherwise pushes the event's frame of jump targets.
    auto searchEvent = [&](int event) -> bool {
        searched.insert(event);
        if (!GetEventText(script, event, eventText))
            return false;
        Frame frame;
        const std::string_view ev = eventText;
        size_t s = ev.find('<');
        while (s != std::string_view::npos) {
            size_t end = ev.find('<', s + 1);
            const bool endIsCommand = end != std::string_view::npos;
            // The last command of the event ends at the first CR after it, else LF, else VT, else
            // the event's end; result receives that span.
            if (!endIsCommand) {
                end = ev.find('\r', s + 1);
                if (end == std::string_view::npos)
                    end = ev.find('\n', s + 1);
                if (end == std::string_view::npos)
                    end = ev.find('\v', s + 1);
                if (end == std::string_view::npos)
                    end = ev.size();
            }
            const int index = lookup.find(field4(ev, s));
            if (index >= 0) {
                const TscCommandEntry& entry = catalogue.entries[static_cast<size_t>(index)];
                if (entry.kind == kind) {
                    result.assign(ev.substr(s, end - s));
                    return true;
                }
                if (entry.kind == TSC_KIND_EVENT) {
                    // Only the first four arguments are looked at, and only the first event-typed
                    // one among them counts; a target of 0 is not followed.
                    const int args = std::min(4, clampedArgCount(entry));
                    for (int i = 0; i < args; ++i) {
                        if (entry.argTypes[i] != TSC_ARG_EVENT)
                            continue;
                        const size_t at = s + 4 + 5 * static_cast<size_t>(i);
                        const int target = at < ev.size() ? ParseFixedNumber(ev.substr(at), 4) : 0;
                        if (target != 0)
                            frame.targets.push_back(target);
                        break;
                    }
                }
            }
            // After the last command, scanning resumes at the next '<' past its end.
            s = endIsCommand ? end : ev.find('<', end);
        }
        stack.push_back(std::move(frame));
        return false;
    };

    if (!GetEventText(script, n, eventText))
        return false;
    if (searchEvent(n))
        return true;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.targets.size()) {
            stack.pop_back();
            continue;
        }
        // Targets are taken in order. The frame that searchEvent pushes goes on top, so its
        // targets are searched before this frame's remaining ones.
        const int target = top.targets[top.next++];
        if (searched.count(target))
            continue;
        if (searchEvent(target))   // may grow the stack: top is not used after this
            return true;
    }
    return false;
}

} // namespace tolva::model
