#pragma once
// The colouring of event scripts as plain data: which characters get which of the
// colouring's formats. The window applies these spans through its highlighter; tests and
// benchmarks use them directly.
#include "model/TscLanguage.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolva::script {

enum class TokenFormat : uint8_t {
    EventNumber,     // bold black: the four characters of a valid event number
    BadEventNumber,  // bold red
    Code,            // blue: a command code of the catalogue
    BadCode,         // red: "<" and three characters that are no code
    Argument,        // purple: a valid argument
    BadArgument,     // red
    Separator,       // bold grey: the one character between two arguments
};

struct ColourSpan {
    int32_t start;
    int32_t length;
    TokenFormat format;
    bool operator==(const ColourSpan&) const = default;
};

// Colours (red + green * 256 + blue * 65536) and weight of each format.
uint32_t formatColour(TokenFormat format);
bool formatBold(TokenFormat format);

// Scans the text from position from up to (not including) position to, the way the
// colouring pass does: tokens must start before to, a '#' needs five characters of the text
// and a '<' four; arguments of a known command are coloured even past to (but never past the
// text). Returns where the scan pointer stopped (at or beyond to). Spans are appended in
// order and never overlap.
int scanColourSpans(std::string_view text, int from, int to, const model::TscCommandInfo& catalogue,
                    const model::TscCodeLookup& lookup, std::vector<ColourSpan>& spans);

// The whole pass over a text.
std::vector<ColourSpan> colourSpans(std::string_view text, const model::TscCommandInfo& catalogue);

// A line longer than this is coloured in its first kColouredLineLength characters only
// (a token that starts there is coloured whole); the rest of it shows in the plain face and
// the colouring goes on at the next line. Script lines are far shorter; a line of a
// megabyte, each of its tokens a format range of the control, would make every layout of
// it slow and large.
inline constexpr int kColouredLineLength = 20000;

// The colours the editor shows: the whole pass, with the lines longer than
// kColouredLineLength cut as above. lineStarts holds the position of every line of the text
// in order (the first 0); a line ends with the character before the next line's start
// (its break) or with the text.
std::vector<ColourSpan> shownColourSpans(std::string_view text, const std::vector<int>& lineStarts,
                                         const model::TscCommandInfo& catalogue);

} // namespace tolva::script
