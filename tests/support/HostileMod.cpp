#include "tests/support/HostileMod.h"

#include "model/BaseGameData.h"
#include "model/ModConfigResource.h"
#include "tests/support/Digest.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace stdfs = std::filesystem;

FolderSnapshot::FolderSnapshot(const std::string& root, std::vector<std::string> leftOut)
    : m_root(root), m_leftOut(std::move(leftOut))
{
    for (std::string& f : m_leftOut)
        f = stdfs::weakly_canonical(f).string();
    m_files = take();
}

std::map<std::string, std::string> FolderSnapshot::take() const
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    const auto left = [this](const stdfs::path& p) {
        const std::string s = p.string();
        return std::any_of(m_leftOut.begin(), m_leftOut.end(), [&](const std::string& f) {
            return s == f || (s.size() > f.size() && s.compare(0, f.size(), f) == 0 && s[f.size()] == '/');
        });
    };
    for (auto it = stdfs::recursive_directory_iterator(m_root, ec); it != stdfs::recursive_directory_iterator();
         it.increment(ec)) {
        const stdfs::path path = it->path();
        if (left(path)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink(ec)) {
            files[path.string()] = "link:" + stdfs::read_symlink(path, ec).string();
        } else if (it->is_regular_file(ec)) {
            const std::string bytes = readBytes(path.string());
            const auto perms = static_cast<unsigned>(stdfs::status(path, ec).permissions());
            files[path.string()] = digestHex(digestBytes(bytes.data(), bytes.size())) + "/" + std::to_string(perms);
        }
    }
    return files;
}

std::vector<std::string> FolderSnapshot::changesSince() const
{
    const std::map<std::string, std::string> now = take();
    std::vector<std::string> changed;
    for (const auto& [path, digest] : m_files) {
        auto found = now.find(path);
        if (found == now.end())
            changed.push_back("removed " + path);
        else if (found->second != digest)
            changed.push_back("changed " + path);
    }
    for (const auto& [path, digest] : now)
        if (!m_files.count(path))
            changed.push_back("added " + path);
    return changed;
}

namespace {
template <size_t N>
void put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

bool link(const std::string& target, const std::string& at)
{
    std::error_code ec;
    stdfs::create_directories(stdfs::path(at).parent_path(), ec);
    stdfs::create_symlink(target, at, ec);
    return !ec;
}
} // namespace

bool MakeHostileMod(const std::string& modPath, HostileMod& out)
{
    out.modPath = modPath;
    const std::string game = stdfs::path(modPath).parent_path().string();
    out.outside = game + "/outside";
    std::error_code ec;
    stdfs::create_directories(out.outside + "/images", ec);
    writeBytes(out.outside + "/secret.png", "secret picture");
    writeBytes(out.outside + "/secret.wav", "secret sound");
    writeBytes(out.outside + "/plain.tsc", "secret script");
    writeBytes(out.outside + "/images/0000.png", "secret image");
    writeBytes(game + "/x.png", "above the mod");
    writeBytes(game + "/x.qva", "above the mod");

    // "../" names reach the base game's data beside the mod ("Stage/../../data/Head.tsc")
    // and, through folders named like the prefixes ("Stage/Prt/../../../x.png"), the game
    // folder itself.
    out.unsafeNames = {"../../data/Head", "/../../../x", "../../../x", "/etc/hostname", "..\\..\\data\\Head",
                       "..", std::string(255, 'n'), std::string(250, 'o') + "/../x"};
    for (const char* folder : {"Stage/Prt..", "Stage/Prt", "Npc/Npc..", "Npc/Npc", "bk..", "bk"})
        stdfs::create_directories(modPath + "/" + folder, ec);

    ModConfigResource mod;
    if (!mod.Load(modPath, false, false, false))
        return false;
    for (const std::string& name : out.unsafeNames) {
        ModNameSlot slot;
        put(slot.name, name);
        mod.tilesets.push_back(slot);
        mod.spritesheets.push_back(slot);
        mod.backgrounds.push_back(slot);
        QVMOD_MUSIC_STRUCT music;
        put(music.name, name);
        music.type = MUSIC_TYPE_WAVE;
        mod.music.push_back(music);
        QVMOD_AREA_STRUCT area;
        put(area.name, name);
        mod.areas.push_back(area);
    }
    const int hostile = static_cast<int>(mod.tilesets.size() - out.unsafeNames.size());
    for (size_t i = 0; i < out.unsafeNames.size(); ++i) {
        QVMOD_MAP_STRUCT map;
        put(map.file, out.unsafeNames[i]);
        put(map.caption, "Hostile " + std::to_string(i));
        map.tileset = map.background = map.spritesheet1 = map.spritesheet2 = hostile + static_cast<int>(i);
        mod.maps.push_back(map);
    }

    // A map of its own files whose tileset, sheets and background are hostile names.
    out.plainMap = "Plain";
    const std::string lobby = modPath + "/Stage/" + std::string(basegame::kLobbyMap);
    for (const char* ext : {".qvm", ".qve", ".qvn", ".qvpr"})
        stdfs::copy_file(lobby + ext, modPath + "/Stage/Plain" + ext, stdfs::copy_options::overwrite_existing, ec);
    QVMOD_MAP_STRUCT plain;
    put(plain.file, out.plainMap);
    put(plain.caption, "Plain");
    plain.tileset = plain.background = plain.spritesheet1 = plain.spritesheet2 = hostile;
    mod.maps.push_back(plain);

    // Collectable edges at the limits of 32 bits: whatever works with them must wrap, not overflow.
    mod.allowCollectables = true;
    mod.collectableLeft = mod.collectableTop = INT32_MIN;
    mod.collectableRight = mod.collectableBottom = INT32_MAX;

    // Links inside the mod to files outside it.
    ModNameSlot linked;
    put(linked.name, "Link");
    mod.backgrounds.push_back(linked);
    bool linksMade = link(out.outside + "/secret.png", modPath + "/bkLink.png") &&
                     link(out.outside + "/secret.wav", modPath + "/Sound/link.wav") &&
                     link(out.outside + "/secret.png", modPath + "/Arms.png") &&
                     link(out.outside + "/images", modPath + "/Image/0000") &&
                     link(out.outside + "/plain.tsc", modPath + "/Stage/Plain.tsc") &&
                     link(out.outside + "/secret.wav", modPath + "/Music/Linked.wav");
    QVMOD_MUSIC_STRUCT linkedMusic;
    put(linkedMusic.name, "Linked");
    linkedMusic.type = MUSIC_TYPE_WAVE;
    mod.music.push_back(linkedMusic);

    out.longScript = std::string(251, 'L');
    writeBytes(modPath + "/" + out.longScript + ".tsc", "#0100\r\n<END\r\n");
    return linksMade && mod.Save(false);
}
