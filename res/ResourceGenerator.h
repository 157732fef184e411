#pragma once
// A generator source registers each embedded file it makes:
//   static const ResourceRegistration reg("PNG", "TE_Tiles.png", &drawTileIcons);
// The file is compiled in as ":/PNG/TE_Tiles.png" (see ResourcePath in model/EmbeddedResources.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolva::res {

using ResourceMaker = std::function<std::vector<uint8_t>()>;

struct ResourceRegistration {
    ResourceRegistration(std::string type, std::string name, ResourceMaker make);
};

struct RegisteredResource {
    std::string type, name;
    ResourceMaker make;
};
std::vector<RegisteredResource>& RegisteredResources();

} // namespace tolva::res
