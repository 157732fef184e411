#pragma once
// The pieces of the NPC preview that need no host: the collision of one NPC with a map's
// tile attributes and the screen rectangle of its sprite. ModCodeHost ticks and draws its
// 640 slots with them (NpcPreview.cpp).
#include "modhost/abi/ModAbi.h"
#include "platform/gfx.h"

#include <cstdint>
#include <span>

namespace tolva::modhost {

// Hit boxes come from hosted code: the collision window is at most this many tiles a side
// (the NPC records' byte boxes give at most 33).
inline constexpr int64_t kMaxCollisionTiles = 64;
// Largest tile-attribute grid, in cells (far beyond the largest map the editor can show).
inline constexpr int64_t kMaxTileCells = int64_t(1) << 24;

// The attribute of tile (tx, ty): the grid cell inside the grid, 0 up to six tiles around
// it, 0x41 (solid) farther out.
uint16_t TileAttributeAt(std::span<const uint16_t> grid, int32_t width, int32_t height, int64_t tx, int64_t ty);

// Collides the NPC with the grid: rebuilds its hit flags and pushes it out of walls,
// ceilings, floors and slopes. Positions are in 1/512 pixel.
void CollideNpcWithMap(NpChar& npc, std::span<const uint16_t> grid, int32_t width, int32_t height);

// What the map view tells the host before it asks for rectangles or drawing.
struct NpcView {
    int32_t originX = 0, originY = 0;  // view dots of the map's tile (0, 0) centre
    int32_t scrollX = 0, scrollY = 0;  // scroll position in 1/512 pixel
    int32_t magnification = 0;         // view dots per map pixel
};

// The sprite's rectangle on the view when the NPC stands at (x, y). Every division by 512
// rounds toward zero; results beyond the 32-bit range are held at its ends.
tolva::gfx::Rect NpcScreenRect(const NpChar& npc, int32_t x, int32_t y, const NpcView& view);

} // namespace tolva::modhost
