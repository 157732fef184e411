/*
 * Resolves the open mod through a replaceable source function held in a function-local static; an
 * empty function falls back to g_OpenMod's configuration, and a null result gives an empty folder.
 */
#include "model/OpenModSource.h"

#include "model/EditorMod.h"
#include "model/ModConfigResource.h"

namespace tolva::model {

namespace {
std::function<const ModConfigResource*()>& source()
{
    static std::function<const ModConfigResource*()> s;
    return s;
}
} // namespace

const ModConfigResource* openModConfig()
{
    return source() ? source()() : &g_OpenMod.config;
}

std::string openModFolder()
{
    const ModConfigResource* mod = openModConfig();
    return mod ? mod->path : std::string();
}

void setOpenModSource(std::function<const ModConfigResource*()> s)
{
    source() = std::move(s);
}

} // namespace tolva::model
