#include "model/EditorMod.h"

#include "model/OpenModHooks.h"
#include "model/StageRecord.h"
#include "model/TolvaMap.h"
#include "model/TscFile.h"
#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tolva::model {

EditorMod g_OpenMod;

const std::array<SurfaceFile, 21> g_SurfaceFiles = {{
    {SURFACE_ID_NEMRA, "SURFACE_ID_NEMRA", "Resource/BITMAP/nemra"},
    {SURFACE_ID_TITLE, "SURFACE_ID_TITLE", "Title"},
    {SURFACE_ID_ARMS_IMAGE, "SURFACE_ID_ARMS_IMAGE", "ArmsImage"},
    {SURFACE_ID_ARMS, "SURFACE_ID_ARMS", "Arms"},
    {SURFACE_ID_ITEM_IMAGE, "SURFACE_ID_ITEM_IMAGE", "ItemImage"},
    {SURFACE_ID_STAGE_ITEM, "SURFACE_ID_STAGE_ITEM", "StageImage"},
    {SURFACE_ID_MY_CHAR, "SURFACE_ID_MY_CHAR", "MyChar"},
    {SURFACE_ID_NPC_SYM, "SURFACE_ID_NPC_SYM", "Npc/NpcSym"},
    {SURFACE_ID_NPC_REGU, "SURFACE_ID_NPC_REGU", "Npc/NpcRegu"},
    {SURFACE_ID_TEXT_BOX, "SURFACE_ID_TEXT_BOX", "TextBox"},
    {SURFACE_ID_CARET, "SURFACE_ID_CARET", "Caret"},
    {SURFACE_ID_BULLET, "SURFACE_ID_BULLET", "Bullet"},
    {SURFACE_ID_FACE, "SURFACE_ID_FACE", "Face"},
    {SURFACE_ID_FACE_COLOR_MASK, "SURFACE_ID_FACE_COLOR_MASK", "FaceMask"},
    {SURFACE_ID_FADE, "SURFACE_ID_FADE", "Fade"},
    {SURFACE_ID_CREDITS_IMAGE, "SURFACE_ID_CREDITS_IMAGE", "Resource/BITMAP/Credit01"},
    {SURFACE_ID_GUI, "SURFACE_ID_GUI", "GUI"},
    {SURFACE_ID_CHAT_TOPICS, "SURFACE_ID_CHAT_TOPICS", "ChatTopics"},
    {SURFACE_ID_CONTROLS, "SURFACE_ID_CONTROLS", "Controls"},
    {SURFACE_ID_DEMO_EDITOR, "SURFACE_ID_DEMO_EDITOR", "DemoEditor"},
    {SURFACE_ID_HELP_IMAGES, "SURFACE_ID_HELP_IMAGES", "HelpImages"},
}};

const char* const g_DefaultMapScript = "\n#0090\n<MNA<CMU0001<FAI0000<END\n#0091\n<MNA<CMU0001<FAI0001<END\n"
                                       "#0092\n<MNA<CMU0001<FAI0002<END\n#0093\n<MNA<CMU0001<FAI0003<END\n\n";

TolvaBitMap* EditorMod::Surface(int id)
{
    if (id < 0 || id >= SURFACE_ID_COUNT)
        return nullptr;
    return &surfaces[static_cast<size_t>(id)];
}

bool EditorMod::Load(const std::string& modPath)
{
    using namespace tolva;
    // The mod file itself is read under the new folder's guard; a failed load keeps the
    // old mod and its guard.
    fs::GuardedFolder incoming(modPath);
    if (!config.Load(modPath, false, false, true))
        return false;
    m_folderGuard = fs::GuardedFolder(config.path);

    if (ModCodeLoader* code = GetModCodeLoader())
        code->LoadModCode(config.path, true, ModCodeConsent::AskFirst);

    // Each picture comes from the mod folder, else from the base data folder beside it.
    // A mod path without a folder part lies in the current folder.
    std::string parent = fs::parentFolder(config.path);
    if (parent.empty())
        parent.push_back('.');
    // The pictures are decoded on worker threads, into pictures of their own, and replace
    // the mod's once all are read; the console lines come out in list order. The workers
    // are done before the sound system starts: its start may fork (the session bus), and
    // a fork while other threads allocate can leave the child on a held lock.
    enum class Source { Own, Default, None };
    constexpr size_t kCount = std::tuple_size_v<decltype(g_SurfaceFiles)>;
    std::array<Source, kCount> source{};
    std::array<TolvaBitMap, kCount> read;
    // What the mod's own pictures decode to comes out of its one budget, taken in list
    // order from the files' headers before anything is decoded (a small file can stand for
    // a huge picture): a picture over what is left is refused, and the game's own picture
    // stands in for it, as for a picture the mod does not have.
    struct Plan {
        std::string path;
        std::optional<PictureBudget::Share> share;
    };
    std::array<Plan, kCount> plans;
    std::string refusals;
    // The pictures of the mod before give their shares back: every one is replaced.
    for (TolvaBitMap& surface : surfaces)
        surface = TolvaBitMap();
    for (size_t k = 0; k < kCount; ++k) {
        const std::string own = config.path + "/" + g_SurfaceFiles[k].file + ".png";
        if (!fs::isRegularFile(fs::resolveCaseInsensitive(own)))
            continue;
        const std::optional<int64_t> bytes = gfx::pictureFileBytes(fs::resolveCaseInsensitive(own));
        if (!bytes)
            continue;   // no picture: the decode would fail on it too
        plans[k].path = own;
        plans[k].share = pictureBudget.take(*bytes);
        if (!plans[k].share)
            refusals += PictureBudget::notLoadedText(own, pictureBudget.overText(*bytes)) + "\n";
    }
    std::atomic<size_t> next{0};
    auto loadPictures = [&] {
        for (size_t k = next++; k < kCount; k = next++) {
            Plan& plan = plans[k];
            TolvaBitMap& picture = read[k];
            if (plan.share && picture.Load(plan.path, plan.share->bytes())) {
                picture.keepShare(std::move(*plan.share));
                source[k] = Source::Own;
                continue;
            }
            plan.share.reset();   // a picture that did not decode after all gives it back
            source[k] = picture.Load(parent + "/data/" + g_SurfaceFiles[k].file + ".png") ? Source::Default
                                                                                            : Source::None;
        }
    };
    std::vector<std::thread> workers;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back(loadPictures);
    for (std::thread& w : workers)
        w.join();
    for (size_t k = 0; k < kCount; ++k) {
        surfaces[g_SurfaceFiles[k].id] = std::move(read[k]);
        if (source[k] == Source::Own)
            console::printf("Loaded custom surface \"%s\"\r\n", g_SurfaceFiles[k].name);
        else if (source[k] == Source::None)
            console::printf("Failed to load default surface for \"%s\"", g_SurfaceFiles[k].name);
    }
    if (!refusals.empty()) {
        refusals.pop_back();
        console::printf("ERROR: EditorMod::Load() - %s\r\n", refusals.c_str());
        ui::messageBox(nullptr, text::fromPath(refusals), ui::caption(), ui::Buttons::Ok,
                       ui::Icon::Warning);
    }

    if (SoundSystem* sound = GetSoundSystem(); sound && !sound->IsInitialised())
        sound->Init(parent + "/data");

    ReparseAllTscCommandInfo();
    return true;
}

bool EditorMod::CopyMap(int position, const std::string& newFileName)
{
    if (position < 0 || position >= static_cast<int>(config.maps.size()))
        return false;
    if (newFileName.empty() || newFileName.size() >= 32)
        return false;
    for (const QVMOD_MAP_STRUCT& m : config.maps)
        if (newFileName == m.file)
            return false;
    // The entry is copied by value first: AddMap may grow the list under a reference.
    QVMOD_MAP_STRUCT source = config.maps[static_cast<size_t>(position)];
    auto name = [](const char* n) { return std::string_view(n ? n : ""); };
    int added = config.AddMap(newFileName, source.caption, name(config.tilesetName(source.tileset)),
                              name(config.spritesheetName(source.spritesheet1)),
                              name(config.spritesheetName(source.spritesheet2)),
                              name(config.backgroundName(source.background)), source.scrollType, source.bossFightId, -1);
    return added >= 0;
}

bool EditorMod::DeleteMap(int position)
{
    if (position < 0 || position >= static_cast<int>(config.maps.size()))
        return false;
    // The entry at the chosen position goes, even when an earlier entry has the same name.
    return config.RemoveMapAt(position);
}

bool EditorMod::CreateMap(const StageRecord& record, int width, int height)
{
    if (!tolva::fs::isSafeName(record.file)) {
        tolva::console::printf("ERROR: EditorMod::CreateMap() - \"%s\" is not a plain file name\r\n", record.file);
        return false;
    }
    {
        TolvaMap map;
        if (!map.createEmpty(record, width, height) || !map.save(false))
            return false;
    }
    // A script that cannot be written is skipped; the map is made all the same.
    SaveTscFile(config.path + "/Stage/" + record.file + ".tsc", g_DefaultMapScript, false);
    return config.AddMap(record.file, record.caption, record.tileset, record.spritesheet1, record.spritesheet2,
                         record.background, record.scrollType, record.bossFightId, -1) >= 0;
}

bool EditorMod::CreateDefaultMap(const std::string& fileName, int width, int height)
{
    StageRecord record;
    record.setFile(fileName);
    record.setCaption(fileName);
    record.setBackground("bk0");
    record.setSpritesheet1("0");
    record.setSpritesheet2("0");
    record.setTileset("");
    return CreateMap(record, width, height);
}

} // namespace tolva::model
