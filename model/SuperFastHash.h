#pragma once
// The published SuperFastHash string hash: property names and the compiled map's checksum,
// and the names of a character's frames and sounds.
#include <cstddef>
#include <cstdint>

namespace tolva::model {

// 0 for an empty input.
uint32_t SuperFastHash(const void* data, size_t length);

} // namespace tolva::model
