/*
 * Keeps, in registration order, every embedded-file generator that a ResourceRegistration adds
 * during static initialisation.
 */
#include "res/ResourceGenerator.h"

namespace tolva::res {

std::vector<RegisteredResource>& RegisteredResources()
{
    // This is built on first call, so registrations run from other files' static initialisers
    // never reach it unconstructed.
    static std::vector<RegisteredResource> all;
    return all;
}

ResourceRegistration::ResourceRegistration(std::string type, std::string name, ResourceMaker make)
{
    RegisteredResources().push_back({std::move(type), std::move(name), std::move(make)});
}

} // namespace tolva::res
