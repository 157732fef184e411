#pragma once
// The game's default NPC behaviours, registered by TE_RegisterDefaults.
#include "modhost/abi/ModAbi.h"

namespace tolva::game {

void gameActWalker(NpChar* npc);
void gameActFaller(NpChar* npc);
void gameActSpawner(NpChar* npc);

} // namespace tolva::game
