// libFuzzer target: any bytes through the mod file reader. A file that reads must write,
// and what is written must read back to the very model that was written, every field and
// every record of every list: a field the writer drops or the reader mistakes shows on the
// first input that holds it (of a release form, which keeps only part of a mod, the model
// its first save gives). Written again, the model gives the same bytes.
#include "model/ModFile.h"
#include "model/SharedBitStream.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tolva::model;

// The sample mod's full form is about 60 KB; room for a mod of several times its lists.
TOLVA_FUZZ_MAX_LEN(256u << 10)

namespace {
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The first part of the model in which two mods differ, for the report.
template <typename T>
void firstDifference(const char* name, const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size()) {
        std::fprintf(stderr, "%s: %zu records written, %zu read back\n", name, a.size(), b.size());
        return;
    }
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) {
            std::fprintf(stderr, "%s: record %zu reads back otherwise\n", name, i);
            return;
        }
}

// The mod as its file must hold it: a map's position outside its list (the past-the-end
// value a file may hold) is written as 0, as the format has it; the title and menu music and
// the start and intro maps are stored in the range 0..their list's size (the default
// music of an old version lies past a short list).
ModConfigResource asStored(ModConfigResource mod)
{
    for (int32_t* music : {&mod.titleMusic, &mod.netMenuMusic})
        *music = std::clamp<int32_t>(*music, 0, int32_t(mod.music.size()));
    for (int32_t* map : {&mod.startMap, &mod.introMap})
        *map = std::clamp<int32_t>(*map, 0, int32_t(mod.maps.size()));
    auto inside = [](int32_t& position, size_t count) {
        if (position < 0 || size_t(position) >= count)
            position = 0;
    };
    for (QVMOD_MAP_STRUCT& map : mod.maps) {
        inside(map.background, mod.backgrounds.size());
        inside(map.spritesheet1, mod.spritesheets.size());
        inside(map.spritesheet2, mod.spritesheets.size());
        inside(map.tileset, mod.tilesets.size());
        inside(map.area, mod.areas.size());
    }
    return mod;
}

void reportDifference(const ModConfigResource& a, const ModConfigResource& b)
{
    firstDifference("backgrounds", a.backgrounds, b.backgrounds);
    firstDifference("sprite sheets", a.spritesheets, b.spritesheets);
    firstDifference("tilesets", a.tilesets, b.tilesets);
    firstDifference("maps", a.maps, b.maps);
    firstDifference("areas", a.areas, b.areas);
    firstDifference("music", a.music, b.music);
    firstDifference("weapons", a.weapons, b.weapons);
    firstDifference("bullets", a.bullets, b.bullets);
    firstDifference("NPC types", a.npcs, b.npcs);
    ModConfigResource headerA = a, headerB = b;
    for (ModConfigResource* m : {&headerA, &headerB}) {
        m->backgrounds.clear(), m->spritesheets.clear(), m->tilesets.clear(), m->maps.clear();
        m->areas.clear(), m->music.clear(), m->weapons.clear(), m->bullets.clear(), m->npcs.clear();
    }
    if (headerA == headerB)
        return;
#define TOLVA_FIELD(f)                                                                              \
    if (!(a.f == b.f))                                                                              \
        std::fprintf(stderr, "the header field " #f " reads back otherwise\n");
    TOLVA_FIELD(path) TOLVA_FIELD(version) TOLVA_FIELD(isRelease) TOLVA_FIELD(saveSlotCount)
    TOLVA_FIELD(allowCarryingPlayers) TOLVA_FIELD(allowSpecialMove) TOLVA_FIELD(allowFishing)
    TOLVA_FIELD(drawHealthBar) TOLVA_FIELD(drawHealth) TOLVA_FIELD(drawWeapons) TOLVA_FIELD(drawAmmo)
    TOLVA_FIELD(drawExpBar) TOLVA_FIELD(drawLevel) TOLVA_FIELD(allowCollectables) TOLVA_FIELD(collectableSurface)
    TOLVA_FIELD(collectableLeft) TOLVA_FIELD(collectableTop) TOLVA_FIELD(collectableRight)
    TOLVA_FIELD(collectableBottom) TOLVA_FIELD(coreDrownFlag) TOLVA_FIELD(coreDrownEvent)
    TOLVA_FIELD(everyoneDiedEvent) TOLVA_FIELD(drownEvent) TOLVA_FIELD(deathEvent) TOLVA_FIELD(titleMusic)
    TOLVA_FIELD(netMenuMusic) TOLVA_FIELD(startMap) TOLVA_FIELD(startX) TOLVA_FIELD(startY)
    TOLVA_FIELD(startEvent) TOLVA_FIELD(startHp) TOLVA_FIELD(startMaxHp) TOLVA_FIELD(startFacing)
    TOLVA_FIELD(startFlags) TOLVA_FIELD(introMap) TOLVA_FIELD(introEvent) TOLVA_FIELD(introX) TOLVA_FIELD(introY)
#undef TOLVA_FIELD
    if (std::memcmp(a.title, b.title, sizeof a.title) != 0 || std::memcmp(a.author, b.author, sizeof a.author) != 0)
        std::fprintf(stderr, "the title or author reads back otherwise\n");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    // A folder that does not exist: music type detection finds no files.
    const std::string path = "/nonexistent-tolva-fuzz";
    ModConfigResource mod;
    if (tolva::model::ParseModFile({data, size}, path, mod) != tolva::model::ModFileStatus::Ok)
        return 0;
    // The write takes the music types afresh, into the model: the model written is the one
    // compared.
    SharedBitStream first;
    tolva::model::WriteModFile(mod, false, first);
    ModConfigResource again;
    std::string problem;
    if (tolva::model::ParseModFile(first.GetBytes(), path, again, &problem) != tolva::model::ModFileStatus::Ok) {
        std::fprintf(stderr, "a written mod file does not read: %s\n", problem.c_str());
        std::abort();
    }
    SharedBitStream second;
    tolva::model::WriteModFile(again, false, second);
    // The release form keeps only what the game needs of the kept areas: the model read
    // from it is the one its next save must give back whole.
    ModConfigResource third;
    const bool release = mod.isRelease == 1;
    if (release && tolva::model::ParseModFile(second.GetBytes(), path, third, &problem) != tolva::model::ModFileStatus::Ok) {
        std::fprintf(stderr, "a release form written twice does not read: %s\n", problem.c_str());
        std::abort();
    }
    const ModConfigResource written = asStored(release ? again : mod);
    const ModConfigResource& read = release ? third : again;
    if (!(read == written)) {
        reportDifference(written, read);
        fail("a mod written and read back is not the mod that was written");
    }
    const auto a = first.GetBytes(), b = second.GetBytes();
    if (a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin())) {
        std::fprintf(stderr, "a written mod file, read and written again, gives other bytes (%zu, %zu)\n",
                     a.size(), b.size());
        std::abort();
    }
    return 0;
}
