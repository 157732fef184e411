#pragma once
// The editor's stand-ins for the game services a loaded game program would draw from its own
// window, renderer, console, network and sound: most print the call and return a neutral
// value; the registrations fill the current host's tables (ModCodeHost::Current()).
#include <cstdint>
#include <string>

namespace tolva::modhost {

// The replacement of an export of the fixed redirection list; null for any other name.
const void* ReplacementFor(const char* exportName);

// The replacement of a game member function given by its mangled name: the font manager's
// LoadFont, the picture cache's GetNextFreeSurfaceID, and every other member of the picture
// cache (which answers 0). Null for every other name, and for the cache's constructors,
// destructors and operators.
const void* MemberReplacementFor(const std::string& mangledName);

// The editor's own sound-effect call (slot, mode: -1 loop, 0 stop, 1 play once).
void PlayEditorSound(int32_t soundNo, int32_t mode);

} // namespace tolva::modhost
