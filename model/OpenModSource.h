#pragma once
// The one way the model finds the open mod: the map files, the NPC name table and the
// script command catalogue all read the mod's configuration through here. It is the
// editor's open mod (g_OpenMod) unless a test or a tool has pointed it at a configuration
// of its own. No mod is open while the source returns null or a configuration whose path
// is empty; callers then fail with their own message, or skip the mod's files.
#include <functional>
#include <string>

namespace tolva::model {

class ModConfigResource;

// The open mod's configuration, or null when the source has none.
const ModConfigResource* openModConfig();
// The open mod's folder, or empty while no mod is open.
std::string openModFolder();
// Points the model at another configuration; an empty function returns it to g_OpenMod.
void setOpenModSource(std::function<const ModConfigResource*()> source);

} // namespace tolva::model
