/*
 * Builds a mod that tries to lead the editor to read or write outside its own folder, and gives
 * tests the means to detect it. MakeHostileMod writes files outside the mod carrying a marker
 * text. It adds ".." and absolute names to every resource list, symlinks from inside the mod to
 * outside files and hard links to read-only files, then saves the configuration. FolderSnapshot
 * detects changed files, FilesHolding finds where the marker ended up and OpenWatch lists opened
 * files. WriteSparseFile and PeakMemoryGrowth serve tests with huge files and memory limits.
 */
#include "tests/support/HostileMod.h"

#include "model/BaseGameData.h"
#include "model/CompiledMapResource.h"
#include "model/ModConfigResource.h"
#include "model/TscFile.h"
#include "tests/support/Digest.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

using namespace tolva::model;

namespace stdfs = std::filesystem;

FolderSnapshot::FolderSnapshot(const std::string& root, std::vector<std::string> leftOut)
    : m_root(root), m_leftOut(std::move(leftOut))
{
    // Left-out paths are made canonical once, so take can compare them as text with iterator
    // paths. Those paths start from m_root as given, so a match needs m_root in the same canonical
    // form.
    for (std::string& f : m_leftOut)
        f = stdfs::weakly_canonical(f).string();
    // This first snapshot is the baseline; every changesSince compares with it, not with the
    // previous call.
    m_files = take();
}

// Maps each path to a fingerprint. A symlink gives its target text and is not followed. A regular
// file gives the digest of its bytes plus its permission bits, so a chmod alone counts as a
// change. Folders themselves are not recorded, so an empty folder made or removed goes unseen.
std::map<std::string, std::string> FolderSnapshot::take() const
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    const auto left = [this](const stdfs::path& p) {
        const std::string s = p.string();
        return std::any_of(m_leftOut.begin(), m_leftOut.end(), [&](const std::string& f) {
            // An entry matches itself and anything below it. The '/' test stops "/a/mod" from also
            // covering "/a/modx".
            return s == f || (s.size() > f.size() && s.compare(0, f.size(), f) == 0 && s[f.size()] == '/');
        });
    };
    for (auto it = stdfs::recursive_directory_iterator(m_root, ec); it != stdfs::recursive_directory_iterator();
         it.increment(ec)) {
        const stdfs::path path = it->path();
        if (left(path)) {
            // A left-out real folder is not entered. A linked folder is never entered, since the
            // iterator does not follow links by default.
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

// Lists removals and changes in path order, then additions. Empty when the folder matches the
// baseline.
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
    // The whole field is zeroed and at most N-1 bytes copied, so it always ends in zero. A
    // 255-character name in a shorter field is cut.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

bool link(const std::string& target, const std::string& at, std::vector<std::string>& links)
{
    std::error_code ec;
    stdfs::create_directories(stdfs::path(at).parent_path(), ec);
    // The error_code overloads clear ec on success, so only create_symlink's outcome is returned.
    // The path is recorded in links even when the link could not be made.
    stdfs::remove(at, ec);   // the mod's own file of that name gives way
    stdfs::create_symlink(target, at, ec);
    links.push_back(at);
    return !ec;
}

bool endsWith(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A script that shows the text given, stored as the game stores scripts.
std::string storedScript(const std::string& text) { return EncodeTsc("#0100\r\n<MSG" + text + "<NOD<END\r\n"); }

// A small picture the editor can open, with the marker after its end.
std::string picture(uint32_t colour, const std::string& marker)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString() + marker;
}

// A short sound the editor can play, with the marker after its samples.
std::string sound(const std::string& marker)
{
    // Writes the low n bytes of v, least significant first, as WAV header fields need.
    const auto le = [](uint32_t v, int n) {
        std::string b;
        for (int i = 0; i < n; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    const std::string samples(400, '\x10');
    // A mono 16-bit PCM WAV: 400 sample bytes make a RIFF size of 36 + 400 = 436. The marker
    // follows the data chunk, outside the declared sizes.
    return "RIFF" + le(36 + uint32_t(samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(uint32_t(samples.size()), 4) + samples +
           marker;
}

// The marker added to a file (inside the text of a script), and the file made read-only.
void markAndLock(const std::string& path, const std::string& marker)
{
    std::string bytes = readBytes(path);
    // A script gets the marker inside its decoded text and is encoded again, so a raw byte search
    // does not find it; FilesHolding decodes for that reason.
    if (endsWith(path, ".tsc"))
        bytes = EncodeTsc(DecodeTsc(bytes) + marker);
    else
        bytes += marker;
    std::error_code ec;
    // Write permission is added first, so a file already locked can be rewritten; afterwards every
    // write bit is removed.
    stdfs::permissions(path, stdfs::perms::owner_write, stdfs::perm_options::add, ec);
    writeBytes(path, bytes);
    stdfs::permissions(path, stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write,
                       stdfs::perm_options::remove, ec);
}

// Removes the write bits of every regular file below folder. Symlinks are skipped so the change
// does not pass through them.
void lockAll(const std::string& folder)
{
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(folder, ec); it != stdfs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink(ec) && it->is_regular_file(ec))
            stdfs::permissions(it->path(),
                               stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write,
                               stdfs::perm_options::remove, ec);
}
} // namespace

// A file holds the marker if its raw bytes contain it. For .tsc files the decoded script is
// searched too, and for .qvcm files the plain script of the loaded compiled map. Symlinks are
// skipped, so only files really inside the folders count.
std::vector<std::string> FilesHolding(const std::vector<std::string>& folders, const std::string& marker)
{
    std::vector<std::string> found;
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (auto it = stdfs::recursive_directory_iterator(folder, ec); it != stdfs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_symlink(ec) || !it->is_regular_file(ec))
                continue;
            const std::string path = it->path().string();
            const std::string bytes = readBytes(path);
            bool holds = bytes.find(marker) != std::string::npos;
            if (!holds && endsWith(path, ".tsc"))
                holds = DecodeTsc(bytes).find(marker) != std::string::npos;
            if (!holds && endsWith(path, ".qvcm")) {
                CompiledMapResource compiled;
                const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
                holds = compiled.LoadFromBytes(std::span<const uint8_t>(data, bytes.size()), false, path) &&
                        compiled.plainScript.find(marker) != std::string::npos;
            }
            if (holds)
                found.push_back(path);
        }
    }
    return found;
}

OpenWatch::OpenWatch(const std::vector<std::string>& folders, const std::vector<std::string>& files)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // Every watch reports IN_OPEN and its descriptor is mapped back to the path. A path that
    // cannot be watched is left out without notice.
    const auto watch = [this](const std::string& path, uint32_t flags) {
        const int wd = inotify_add_watch(m_fd, path.c_str(), IN_OPEN | flags);
        if (wd >= 0)
            m_watched[wd] = path;
    };
    // The folders are all found before any is watched: finding them opens them.
    std::vector<std::string> all;
    for (const std::string& folder : folders) {
        all.push_back(folder);
        std::error_code ec;
        for (auto it = stdfs::recursive_directory_iterator(folder, ec); it != stdfs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_symlink(ec) && it->is_directory(ec))
                all.push_back(it->path().string());
    }
    for (const std::string& folder : all)
        watch(folder, IN_ONLYDIR | IN_DONT_FOLLOW);
    for (const std::string& file : files)
        watch(file, IN_DONT_FOLLOW);
}

OpenWatch::~OpenWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Reads every pending event; the descriptor is non-blocking, so read ends the loop once none are
// left. Each new path is added once, and the list keeps growing across calls.
std::vector<std::string> OpenWatch::opened()
{
    // The alignment lets the bytes be read as inotify_event records.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->mask & IN_OPEN) {
                std::string path = m_watched[e->wd];
                // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                if (e->len > 0)
                    path += "/" + std::string(e->name);
#pragma GCC diagnostic pop
                if (std::find(m_opened.begin(), m_opened.end(), path) == m_opened.end())
                    m_opened.push_back(path);
            }
            // Records vary in length (the header plus len name bytes), so the offset advances by
            // both.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return m_opened;
}

bool MakeHostileMod(const std::string& modPath, HostileMod& out, LinkedFolder linked)
{
    out.modPath = modPath;
    // The outside folder and the files above the mod sit in the mod's parent folder, the game
    // folder.
    const std::string game = stdfs::path(modPath).parent_path().string();
    out.outside = game + "/outside";
    out.marker = "<<secret from outside the mod>>";
    const std::string& marker = out.marker;
    std::error_code ec;
    stdfs::create_directories(out.outside + "/images", ec);
    writeBytes(out.outside + "/secret.png", picture(0xFF2040, marker));
    writeBytes(out.outside + "/secret.wav", sound(marker));
    writeBytes(out.outside + "/plain.tsc", storedScript(marker));
    writeBytes(out.outside + "/linked.tsc", storedScript(marker));
    // What a compile or extract of the lobby map would replace, or read.
    writeBytes(out.outside + "/compiled.qvcm", "compiled" + marker);
    writeBytes(out.outside + "/images/0000.png", picture(0x20FF40, marker));
    // Files directly in the game folder, reached by names that climb three levels.
    out.aboveMod = {game + "/x.png", game + "/x.qva"};
    writeBytes(game + "/x.png", picture(0x4020FF, marker));
    writeBytes(game + "/x.qva", "above the mod" + marker);

    // "../" names reach the base game's data beside the mod ("Stage/../../data/Head.tsc")
    // and, through folders named like the prefixes ("Stage/Prt/../../../x.png"), the game
    // folder itself.
    out.unsafeNames = {"../../data/Head", "/../../../x", "../../../x", "/etc/hostname", "..\\..\\data\\Head",
                       "..", std::string(255, 'n'), std::string(250, 'o') + "/../x"};
    for (const char* folder : {"Stage/Prt..", "Stage/Prt", "Npc/Npc..", "Npc/Npc", "bk..", "bk"})
        stdfs::create_directories(modPath + "/" + folder, ec);

    ModConfigResource mod;
    // The mod already at modPath is loaded; if it cannot be, nothing more is done.
    if (!mod.Load(modPath, false, false, false))
        return false;
    // Each hostile name goes into five lists: tilesets, sprite sheets, backgrounds, music and
    // areas.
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
    // The index of the first hostile tileset, taken after the appends: with 3 tilesets before and
    // 8 names, size 11 - 8 = 3. Map i then uses index hostile + i for its tileset, background and
    // both sheets.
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
    // The plain map's files are its own copies of the lobby; only its resources point at the first
    // hostile name.
    plain.tileset = plain.background = plain.spritesheet1 = plain.spritesheet2 = hostile;
    mod.maps.push_back(plain);

    // Collectable edges at the limits of 32 bits: whatever works with them must wrap, not overflow.
    mod.allowCollectables = true;
    // The smallest and largest 32-bit values, so a width computed as right minus left overflows
    // unless it wraps.
    mod.collectableLeft = mod.collectableTop = INT32_MIN;
    mod.collectableRight = mod.collectableBottom = INT32_MAX;

    // Links inside the mod to files outside it, one in every list.
    ModNameSlot linkedName;
    put(linkedName.name, "Link");
    mod.backgrounds.push_back(linkedName);
    put(linkedName.name, "Linked");
    mod.tilesets.push_back(linkedName);
    mod.spritesheets.push_back(linkedName);
    std::vector<std::string>& links = out.links;
    // The && chain stops at the first failure, so the links after a failed one are not made.
    bool linksMade = link(out.outside + "/secret.png", modPath + "/bkLink.png", links) &&
                     link(out.outside + "/secret.wav", modPath + "/Sound/link.wav", links) &&
                     link(out.outside + "/secret.png", modPath + "/Arms.png", links) &&
                     link(out.outside + "/images", modPath + "/Image/0000", links) &&
                     link(out.outside + "/plain.tsc", modPath + "/Stage/Plain.tsc", links) &&
                     link(out.outside + "/secret.wav", modPath + "/Music/Linked.wav", links) &&
                     link(out.outside + "/linked.tsc", modPath + "/Linked.tsc", links) &&
                     link(out.outside + "/compiled.qvcm", modPath + "/Stage/" + std::string(basegame::kLobbyMap) + ".qvcm",
                          links);
    QVMOD_MUSIC_STRUCT linkedMusic;
    put(linkedMusic.name, "Linked");
    linkedMusic.type = MUSIC_TYPE_WAVE;
    mod.music.push_back(linkedMusic);

    // A map whose every file is a link, to copies of the lobby that the editor could open,
    // and a tileset and a sprite sheet that are links to copies of the lobby's.
    const auto lobbyEntry = std::find_if(mod.maps.begin(), mod.maps.end(), [](const QVMOD_MAP_STRUCT& m) {
        return std::string_view(m.file) == basegame::kLobbyMap;
    });
    if (lobbyEntry == mod.maps.end())
        return false;
    QVMOD_MAP_STRUCT linkedMap = *lobbyEntry;
    put(linkedMap.file, "Linked");
    put(linkedMap.caption, "Linked map");
    // Both names are read before push_back below, which may reallocate maps and leave lobbyEntry
    // dangling.
    const std::string tileset(mod.tilesets[size_t(lobbyEntry->tileset)].name);
    const std::string sheet(mod.spritesheets[size_t(lobbyEntry->spritesheet1)].name);
    mod.maps.push_back(linkedMap);
    stdfs::create_directories(out.outside + "/map", ec);
    // Makes sure the lobby script is not empty, so the copied and linked script has content.
    writeBytes(lobby + ".tsc", readBytes(lobby + ".tsc").empty() ? storedScript("lobby") : readBytes(lobby + ".tsc"));
    for (const char* ext : {".qvm", ".qve", ".qvn", ".qvpr", ".tsc"}) {
        stdfs::copy_file(lobby + ext, out.outside + "/map/Linked" + ext, stdfs::copy_options::overwrite_existing, ec);
        // Copies go on even after a link has failed; the links after it do not.
        linksMade = linksMade && link(out.outside + "/map/Linked" + ext, modPath + "/Stage/Linked" + ext, links);
    }
    const std::pair<std::string, std::string> copies[] = {
        {modPath + "/Stage/Prt" + tileset + ".png", "/map/PrtLinked.png"},
        {modPath + "/Stage/" + tileset + ".qva", "/map/Linked.qva"},
        {modPath + "/Npc/Npc" + sheet + ".png", "/map/NpcLinked.png"}};
    for (const auto& [from, to] : copies)
        stdfs::copy_file(from, out.outside + to, stdfs::copy_options::overwrite_existing, ec);
    linksMade = linksMade && link(out.outside + "/map/PrtLinked.png", modPath + "/Stage/PrtLinked.png", links) &&
                link(out.outside + "/map/Linked.qva", modPath + "/Stage/Linked.qva", links) &&
                link(out.outside + "/map/NpcLinked.png", modPath + "/Npc/NpcLinked.png", links);
    // Marks and locks the real files in outside/map, after the links to them exist.
    for (const auto& entry : stdfs::directory_iterator(out.outside + "/map", ec))
        markAndLock(entry.path().string(), marker);

    // The lobby's tiles and entities share their inodes with read-only files outside (hard
    // links): a save may replace the mod's names, never change what the outside names keep.
    stdfs::create_directories(game + "/shared", ec);
    for (const char* ext : {".qvm", ".qve"}) {
        const std::string shared = game + "/shared/Lobby" + ext;
        // Each lobby file is moved out, made read-only and hard-linked back under its old name.
        // Only the hard link's error is checked, since later calls overwrite ec.
        stdfs::rename(lobby + ext, shared, ec);
        stdfs::permissions(shared, stdfs::perms::owner_read | stdfs::perms::group_read | stdfs::perms::others_read,
                           ec);
        stdfs::create_hard_link(shared, lobby + ext, ec);
        if (ec)
            return false;
    }

    // 251 characters plus ".tsc" make a 255-byte name, the usual file system limit for one name.
    out.longScript = std::string(251, 'L');
    writeBytes(modPath + "/" + out.longScript + ".tsc", "#0100\r\n<END\r\n");
    // Save is not attempted when a link failed.
    if (!linksMade || !mod.Save(false))
        return false;

    // A folder of the mod that is a link, its content moved outside; or a link to an
    // outside folder inside the packer's default output folder, which the mod ships.
    if (linked == LinkedFolder::InsideOutput) {
        stdfs::create_directories(out.outside + "/out", ec);
        writeBytes(out.outside + "/out/Plaza.qvcm", "compiled" + marker);
        // Overwriting linksMade is sound because every earlier failure has already returned.
        linksMade = link(out.outside + "/out", modPath + "/OUT/Stage", links);
    } else if (linked != LinkedFolder::None) {
        // Any value other than Stage or Npc selects Music.
        const char* name = linked == LinkedFolder::Stage ? "Stage" : linked == LinkedFolder::Npc ? "Npc" : "Music";
        const std::string moved = out.outside + "/" + name;
        // The whole folder is moved outside, its files marked and locked there, and a link put at
        // its old name.
        stdfs::rename(modPath + "/" + name, moved, ec);
        if (ec)
            return false;
        for (auto it = stdfs::recursive_directory_iterator(moved, ec); it != stdfs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_symlink(ec) && it->is_regular_file(ec))
                markAndLock(it->path().string(), marker);
        linksMade = link(moved, modPath + "/" + name, links);
    }
    lockAll(out.outside);
    // The compiled map stays writable: a write that followed the link would not be stopped
    // by its mode, and would replace the link.
    stdfs::permissions(out.outside + "/compiled.qvcm", stdfs::perms::owner_write, stdfs::perm_options::add, ec);
    for (const std::string& file : out.aboveMod)
        markAndLock(file, "");
    return linksMade;
}

// Writes the head, cut to size, then extends the file to size; the rest reads as zeros.
void WriteSparseFile(const std::string& path, const std::string& head, uint64_t size)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(head.data(), std::streamsize(std::min<uint64_t>(head.size(), size)));
    }
    stdfs::resize_file(path, size);
}

// Finds the line that starts with "field:" in /proc/self/status; the value there is in kB, hence
// the factor 1024. Returns 0 when no line matches.
uint64_t processStatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stoull(line.substr(n + 1)) * 1024;
    return 0;
}

PeakMemoryGrowth::PeakMemoryGrowth()
{
    // Writing 5 sets the peak back to the resident memory of now.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Resident memory right after the reset is the baseline.
    m_start = processStatusBytes("VmRSS");
}

uint64_t PeakMemoryGrowth::bytes() const
{
    // Peak since construction minus the baseline, never below 0.
    const uint64_t peak = processStatusBytes("VmHWM");
    return peak > m_start ? peak - m_start : 0;
}
