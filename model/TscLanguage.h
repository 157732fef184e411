#pragma once
// The event-script language as the editor understands it: event headers "#nnnn", commands
// "<XXX" with their catalogue's arguments at fixed places, and message text. The syntax
// check, the number rule shared with the colouring, and the event search that finds where
// an event leads (through jumps and calls).
#include "model/TscCommandInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolva::model {

// The first fault the syntax check finds. The script editor throws it; the model returns it.
struct ScriptError {
    int32_t position = 0;   // where the faulty span starts in the text under test
    int32_t length = 0;     // 5 for an event header with its '#', 4 for a code or an argument
    std::string message;    // one of the four messages and the zero-based line number
};

// The number rule of event headers and arguments: up to four characters that read as one
// decimal integer and nothing else (blanks around it and a sign allowed), from 0 to 9999.
// Only the characters given are read: a field cut short by the end of the text is judged on
// what exists, and an empty field is no number.
std::optional<int> ReadTscNumber(std::string_view field);

// The decimal value of the first n characters of the text, read as atoi reads text.
int ParseFixedNumber(std::string_view text, int n);

// Finds catalogue entries by their four-character code quickly; the first entry of a code
// wins, as FindCommand does. Built from a catalogue's entries 0..count-1.
class TscCodeLookup {
public:
    explicit TscCodeLookup(const TscCommandInfo& catalogue);
    // The index of the entry whose code is exactly these characters, or -1 (a shorter read at
    // the end of a text is never a code).
    int find(std::string_view code) const;

private:
    std::vector<std::pair<uint32_t, int>> m_keys;   // sorted by key
};

// Checks the text from start (the order rule is applied against the last well-formed event
// number before start). Returns the first fault, or nothing when the rest of the text is clean.
std::optional<ScriptError> FindScriptError(std::string_view text, int start, const TscCommandInfo& catalogue);
std::optional<ScriptError> FindScriptError(std::string_view text, int start, const TscCommandInfo& catalogue,
                                           const TscCodeLookup& lookup);

// The zero-based line of a position: the line breaks before it (a position past the end
// counts the whole text).
int TscLineOfPosition(std::string_view text, int position);

// The text of event n, from the first "#%04d" of n up to the next '#' after it or the end;
// false when the script has no such header.
bool GetEventText(std::string_view text, int n, std::string& result);

} // namespace tolva::model
