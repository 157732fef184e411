/*
 * Turns script text into coloured spans. formatColour and formatBold give each format its look,
 * and scanColourSpans walks the text token by token, appending spans. colourSpans scans the whole
 * text in one call. shownColourSpans stops each overlong line at its cut and skips the rest of
 * that line, so the scan pointer carries across short lines and a final call colours what follows.
 * Each pass builds one code lookup and reuses it for every scan.
 */
#include "script/ScriptColouring.h"

#include <algorithm>

using namespace tolva::model;

namespace tolva::script {

uint32_t formatColour(TokenFormat format)
{
    // Packed as red + green * 256 + blue * 65536: purple is half red and half blue, grey is half
    // of all three.
    constexpr uint32_t black = 0, red = 255, blue = 255u << 16, purple = 128 | 128u << 16,
                       grey = 128 | 128u << 8 | 128u << 16;
    switch (format) {
    case TokenFormat::EventNumber: return black;
    case TokenFormat::BadEventNumber: return red;
    case TokenFormat::Code: return blue;
    case TokenFormat::BadCode: return red;
    case TokenFormat::Argument: return purple;
    case TokenFormat::BadArgument: return red;
    case TokenFormat::Separator: return grey;
    }
    // Reached only by a value outside the enumerators.
    return black;
}

bool formatBold(TokenFormat format)
{
    return format == TokenFormat::EventNumber || format == TokenFormat::BadEventNumber ||
           format == TokenFormat::Separator;
}

int scanColourSpans(std::string_view text, int from, int to, const TscCommandInfo& catalogue,
                    const TscCodeLookup& lookup, std::vector<ColourSpan>& spans)
{
    const int n = static_cast<int>(text.size());
    // Only the range of token starts is clamped to to; the room checks below use n, so a token's
    // characters may run past to.
    to = std::min(to, n);
    int p = std::max(from, 0);
    auto clampedLength = [n](int start, int length) { return std::max(0, std::min(length, n - start)); };
    while (p < to) {
        const char c = text[static_cast<size_t>(p)];
        // The room test is against the whole text: a '#' too near its end falls to the plain
        // branch and is passed over.
        if (c == '#' && n - p >= 5) {
            const bool ok = ReadTscNumber(text.substr(static_cast<size_t>(p) + 1, 4)).has_value();
            // The span skips the '#' itself and covers its four digits.
            spans.push_back({p + 1, 4, ok ? TokenFormat::EventNumber : TokenFormat::BadEventNumber});
            p += 5;
        } else if (c == '<' && n - p >= 4) {
            const int index = lookup.find(text.substr(static_cast<size_t>(p), 4));
            if (index < 0) {
                spans.push_back({p, 4, TokenFormat::BadCode});
                p += 4;
                continue;
            }
            spans.push_back({p, 4, TokenFormat::Code});
            const int args = std::clamp(catalogue.entries[static_cast<size_t>(index)].argCount, 0, tolva::model::kTscMaxArgs);
            for (int i = 0; i < args; ++i) {
                // The first argument follows the code directly; each later one is five characters
                // on, four digits plus one separator.
                const int a = p + 4 + 5 * i;
                if (a >= n)
                    break;
                const bool ok = ReadTscNumber(text.substr(static_cast<size_t>(a), 4)).has_value();
                spans.push_back({a, clampedLength(a, 4), ok ? TokenFormat::Argument : TokenFormat::BadArgument});
                if (i + 1 < args && a + 4 < n)
                    spans.push_back({a + 4, 1, TokenFormat::Separator});
            }
            // Code plus arguments: with two, 4 + 4 + 1 + 4 = 13 = 3 + 5 * 2. The separator
            // characters are not checked; the pointer simply steps over them.
            p += args == 0 ? 4 : 3 + 5 * args;
        } else {
            // The first step moves past a '#' or '<' that had no room, then the scan runs to the
            // next '#' or '<', or to to.
            ++p;
            while (p < to && text[static_cast<size_t>(p)] != '#' && text[static_cast<size_t>(p)] != '<')
                ++p;
        }
    }
    return p;
}

std::vector<ColourSpan> colourSpans(std::string_view text, const TscCommandInfo& catalogue)
{
    std::vector<ColourSpan> spans;
    const TscCodeLookup lookup(catalogue);
    scanColourSpans(text, 0, static_cast<int>(text.size()), catalogue, lookup, spans);
    return spans;
}

std::vector<ColourSpan> shownColourSpans(std::string_view text, const std::vector<int>& lineStarts,
                                         const TscCommandInfo& catalogue)
{
    std::vector<ColourSpan> spans;
    const TscCodeLookup lookup(catalogue);
    const int n = static_cast<int>(text.size());
    int p = 0;
    for (size_t i = 0; i < lineStarts.size(); ++i) {
        const int start = lineStarts[i];
        // The line without its break.
        const int end = i + 1 < lineStarts.size() ? lineStarts[i + 1] - 1 : n;
        // A short line is left for a later scan; p stays where it is and carries across it.
        if (end - start <= kColouredLineLength)
            continue;
        if (p < start + kColouredLineLength)
            p = scanColourSpans(text, p, start + kColouredLineLength, catalogue, lookup, spans);
        // Moves past the line's uncoloured tail to the next line's start, unless a token coloured
        // whole has already carried p beyond it.
        p = std::max(p, end + 1);
    }
    // Colours everything after the last long line, or the whole text when no line is long.
    scanColourSpans(text, p, n, catalogue, lookup, spans);
    return spans;
}

} // namespace tolva::script
