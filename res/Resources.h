#pragma once

namespace tolva::res {

// Makes the embedded resources reachable; call once at start-up (a static library's
// resources are otherwise dropped by the linker).
void InitEmbeddedResources();

} // namespace tolva::res
