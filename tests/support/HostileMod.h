#pragma once
// A mod that tries to lead the editor out of its folder, and a record of a folder tree for
// checking that nothing outside the places a command may write has changed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Every regular file and link below a root, with a digest of its bytes (or of the link's
// target), leaving out the given folders.
class FolderSnapshot {
public:
    FolderSnapshot(const std::string& root, std::vector<std::string> leftOut);

    // The paths added, removed or changed since this snapshot was taken; empty when none.
    std::vector<std::string> changesSince() const;

private:
    std::map<std::string, std::string> take() const;

    std::string m_root;
    std::vector<std::string> m_leftOut;
    std::map<std::string, std::string> m_files;
};

// Which folder of the hostile mod is itself a link to a folder outside it (its content
// moved there): none, one of the mod's own, or one inside the output folder it ships
// ("OUT/Stage", "OUT" being the packer's default output).
enum class LinkedFolder { None, Stage, Npc, Music, InsideOutput };

// What the hostile mod points at outside its folder.
struct HostileMod {
    std::string modPath;
    std::string outside;                  // a folder beside the mod with the files the links name
    std::vector<std::string> unsafeNames;  // the names put into every list
    std::string longScript;               // a script of the mod folder with a 255-byte file name
    std::string plainMap;                 // a map with a safe file name whose resources are hostile
    std::string marker;                   // in every file outside the mod that a link or name reaches
    std::vector<std::string> links;       // every symbolic link made below the mod
    std::vector<std::string> aboveMod;    // files of the game folder that hostile names reach
};

// Turns a saved mod below a game folder (a sibling "data" folder holds the base game) into
// a hostile one: every list of its mod file (maps, tilesets, sprite sheets, backgrounds,
// music, areas) gains "../" names, absolute names, backslash names and names cut from
// 255 bytes; one plain map uses the hostile tileset, sheets and background; symbolic links
// inside the mod name files outside it (read-only ones): a background, a sound, a fixed
// file, an image folder, a map script, the lobby's compiled map, and a linked file in every
// list (a map of linked files, a tileset, a sprite sheet, a script, a song); the folder
// given is a link too; the lobby's '.qvm' and '.qve' are hard links of read-only files in
// the game folder's "shared" folder; and a script with a 255-byte file name lies in the mod folder. Every
// outside file holds the marker; and the collectable rectangle spans the whole 32-bit range.
// The mod file is written again; false when that fails.
bool MakeHostileMod(const std::string& modPath, HostileMod& out, LinkedFolder linked = LinkedFolder::None);

// The regular files below the folders (links are not followed) that hold the marker as
// stored, in a script once decoded, or in the script of a compiled map.
std::vector<std::string> FilesHolding(const std::vector<std::string>& folders, const std::string& marker);

// While alive, notes every opening of a file or folder below the watched folders (links
// not followed) and of the watched files.
class OpenWatch {
public:
    OpenWatch(const std::vector<std::string>& folders, const std::vector<std::string>& files);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // What was opened since the watch began, each path once.
    std::vector<std::string> opened();

private:
    int m_fd = -1;
    std::map<int, std::string> m_watched;
    std::vector<std::string> m_opened;
};

// A file of the given size that takes no room on disk past its first bytes (a hole): files
// at and over the size limits, without writing them.
void WriteSparseFile(const std::string& path, const std::string& head, uint64_t size);

// A field of /proc/self/status given in KiB ("VmRSS", "VmHWM"), in bytes; 0 when absent.
uint64_t processStatusBytes(const char* field);

// The growth of the process's peak resident memory while alive, from its resident memory
// when it began (the peak is set back to it).
class PeakMemoryGrowth {
public:
    PeakMemoryGrowth();
    // In bytes, so far.
    uint64_t bytes() const;

private:
    uint64_t m_start = 0;
};
