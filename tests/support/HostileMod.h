#pragma once
// A mod that tries to lead the editor out of its folder, and a record of a folder tree for
// checking that nothing outside the places a command may write has changed.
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

// What the hostile mod points at outside its folder.
struct HostileMod {
    std::string modPath;
    std::string outside;                  // a folder beside the mod with the files the links name
    std::vector<std::string> unsafeNames;  // the names put into every list
    std::string longScript;               // a script of the mod folder with a 255-byte file name
    std::string plainMap;                 // a map with a safe file name whose resources are hostile
};

// Turns a saved mod below a game folder (a sibling "data" folder holds the base game) into
// a hostile one: every list of its mod file (maps, tilesets, sprite sheets, backgrounds,
// music, areas) gains "../" names, absolute names, backslash names and names cut from
// 255 bytes; one plain map uses the hostile tileset, sheets and background; symbolic links
// inside the mod (a background, a sound, a fixed file, an image folder, a map script) name
// files outside it; a script with a 255-byte file name lies in the mod folder; and the
// collectable rectangle spans the whole 32-bit range. The mod file is written again; false
// when that fails.
bool MakeHostileMod(const std::string& modPath, HostileMod& out);
