// The embedded base mod (a version-22 mod file, full form), written as the game's
// data/dbg-mod.qvmod when that is missing.
#include "res/ResourceGenerator.h"

#include "model/ModFile.h"
#include "model/SharedBitStream.h"
#include "res/BaseMod.h"

using namespace tolva::res;
using namespace tolva::model;

static const ResourceRegistration kBaseMod("RCDATA", "5", [] {
    ModConfigResource base = MakeBaseMod(true);
    SharedBitStream s;
    tolva::model::WriteModFile(base, false, s);
    auto bytes = s.GetBytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
});
