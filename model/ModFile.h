#pragma once
// The mod file: one bit-packed file in the mod folder, in a full form ("dbg-mod.qvmod",
// everything, editor-only texts included) and a release form ("mod.qvmod", what the game
// needs, limited to the areas kept in the release and the maps and names they use).
// ModConfigResource::Load and ModConfigResource::Save are built on the functions here.
#include "model/ModConfigResource.h"
#include "platform/fs.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tolva::model {

class SharedBitStream;

inline constexpr int kModFileVersion = 22;
inline constexpr const char* kModFullFileName = "dbg-mod.qvmod";
inline constexpr const char* kModReleaseFileName = "mod.qvmod";
// Larger files are refused before they are read.
inline constexpr uint64_t kMaxModFileBytes = tolva::fs::sizeLimit(tolva::fs::FileKind::ModFile).maxBytes;

// A mod path as the model keeps it: '\' turned into '/', trailing separators dropped.
std::string NormaliseModPath(std::string_view path);

enum class ModFileStatus {
    Ok,
    BadMagic,     // not a mod file
    Damaged,      // truncated, or a count or length beyond the data
    OverLimit,    // a list longer than its limit, or records taking more memory than a mod may
};

// What the records read from a mod file may take in memory: as much as the file itself, and
// never less than 128 MiB, which holds every list at the most a map or an entity can name
// (65,535 of each and 65,536 NPC types take about 120 MiB), far more than any real mod (400
// NPC types take half a megabyte). The fixed fields of a record (an NPC type's 1.3 KB, its
// four option texts most of it) take up to 500 times the bits an empty one is stored in, so
// without a budget a file of empty records at its limit asks for more memory than a
// machine has; with it, the file and what is read from it stay within about twice its size.
inline constexpr uint64_t kModRecordBudgetFloor = 128ull << 20;
constexpr uint64_t ModRecordBudget(uint64_t fileBytes)
{
    return fileBytes > kModRecordBudgetFloor ? fileBytes : kModRecordBudgetFloor;
}

// Parses a whole mod file into out, which is cleared first and takes modPath as its path.
// On failure out holds a partial result: parse into a temporary and keep the caller's
// object until this returns Ok. problem (when given) names what was wrong. Its records may
// take ModRecordBudget of the file's size (else OverLimit).
ModFileStatus ParseModFile(std::span<const uint8_t> bytes, const std::string& modPath, ModConfigResource& out,
                           std::string* problem = nullptr);

// Writes the full form, or the release form when release is set or the mod was read from
// a release-form file. Music types are taken afresh from the music files that exist and
// stored back into the mod.
void WriteModFile(ModConfigResource& mod, bool release, SharedBitStream& out);
// True when the save would write the release form.
inline bool IsReleaseSave(const ModConfigResource& mod, bool release) { return release || mod.isRelease == 1; }
// The name of the file such a save writes in the mod's folder.
inline const char* ModSaveFileName(const ModConfigResource& mod, bool release)
{
    return IsReleaseSave(mod, release) ? kModReleaseFileName : kModFullFileName;
}

// The first list of the mod longer than a mod file may hold ("maps", "areas", ...); null
// when none is.
const char* OverfullList(const ModConfigResource& mod);

// Why a save of the mod that failed did not write, as a sentence naming the file: "\"<mod
// folder>/mod.qvmod\" is read-only."
std::string ModSaveFailureReason(const ModConfigResource& mod, bool release);

// A new mod must not be created over an existing mod (a folder holding either mod file)
// or into the game's own "data" folder; prints why when it is refused.
bool IsFolderFreeForNewMod(const std::string& modPath);

} // namespace tolva::model
