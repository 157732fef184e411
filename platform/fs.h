#pragma once
// Files and folders: the POSIX stand-in for the Windows file services the editor uses.
// Paths use '/' throughout.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolva::fs {

// A name read from a mod, map, table or script may only build a path when it is a
// single safe path component: not empty, not "." or "..", no '/', '\' or NUL.
bool isSafeName(std::string_view name);

// A path as this system names it. Names of files and folders here are UTF-8, while a name
// read from a mod file is Windows-1252 bytes: each component that is not valid UTF-8 is read
// as Windows-1252 and looked for in UTF-8 first, then as its bytes stand (as older builds
// wrote it); when neither is there, the UTF-8 spelling is the one made. Every function here
// takes its paths through it, so a name from a mod file becomes a file name in one place.
std::string systemPath(const std::string& path);

// Turns every '\' into '/'.
std::string toSlashes(std::string_view path);

// Joins a folder and a name with exactly one '/'.
std::string join(std::string_view folder, std::string_view name);

// The part after the last '/', and the part before it (empty when there is none).
std::string fileName(std::string_view path);
std::string parentFolder(std::string_view path);

bool exists(const std::string& path);
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
// The path itself is a symbolic link (the link is not followed).
bool isSymbolicLink(const std::string& path);
std::optional<uint64_t> fileSize(const std::string& path);
// What tells one state of a regular file from another without reading it.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> fileStamp(const std::string& path);

// A mod can carry symbolic links, and a link would lead a read or a write anywhere its
// author likes. Below a guarded folder (the open mod's folder, an output folder being
// filled) no link is followed, a file or a folder at any depth: every function here treats
// a path through one as missing when reading (with a WARNING line naming the link, once
// per link while the folder stays guarded) and refuses to write, rename, remove or change
// the mode of anything through one (with an ERROR line naming the link; errno is ELOOP).
// The guarded folder itself may be reached through a link of the user's own.
// While alive, the folder is guarded; it may be moved, and guards may overlap.
class GuardedFolder {
public:
    GuardedFolder() = default;
    explicit GuardedFolder(const std::string& folder);
    ~GuardedFolder();
    GuardedFolder(GuardedFolder&& other) noexcept : m_id(other.m_id) { other.m_id = 0; }
    GuardedFolder& operator=(GuardedFolder&& other) noexcept;
    GuardedFolder(const GuardedFolder&) = delete;
    GuardedFolder& operator=(const GuardedFolder&) = delete;

private:
    uint64_t m_id = 0;
};

// The one decision: the first symbolic link on the way from a guarded folder down to the
// path (the path itself included); nothing when there is none, or when the path lies below
// no guarded folder.
std::optional<std::string> linkBelowGuardedFolder(const std::string& path);

struct FileCloser {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file only: a folder or a device never "opens". Falls back to a
// case-insensitive match of the path when the exact name is missing (for reading).
File openRegular(const std::string& path, const char* mode);

// Whether openRegular(path, "rb") would open each of many paths that lie in a few folders,
// for a job that asks about thousands at once (the rows of a table, each naming pictures):
// each folder is listed once, when it is first asked about, and a name that no entry of a
// listed folder spells in any letter case, or any name in a folder that is not there, is
// missing without a look at the disk. Any other name is looked at on the disk once: once
// for a name that is an entry's own spelling, once for all the other spellings of it, which
// lead to the same entry. Whatever appears or goes on the disk while it lives is not seen,
// so one lives for one job, which creates none of the files it asks about.
class ReadableFiles {
public:
    bool opens(const std::string& path);

private:
    struct Folder {
        enum class Kind { Listed, Missing, Unlisted } kind = Kind::Unlisted;
        std::unordered_set<std::string> names;     // the entries, as spelled
        std::unordered_set<std::string> lowered;   // and with A-Z as a-z
        // The answers of the disk: by the name as spelled, and (in a listed folder) by the
        // lowered name for the spellings that are no entry's own.
        std::unordered_map<std::string, bool> asSpelled, otherSpellings;
    };
    static Folder look(const std::string& folder);
    std::unordered_map<std::string, Folder> m_folders;
};

// What stands in the way of reading or replacing a file, so that a refusal can say why in
// the box the user sees (and not only on the console). One list for every reader and
// writer; problemText gives the words.
enum class FileProblem {
    None,
    Missing,
    Folder,       // a folder where a file should be
    NotRegular,   // a pipe, a device or a socket
    Link,         // a symbolic link below a guarded folder, never followed
    TooLarge,     // larger than the reader's limit for its kind of file
    ReadOnly,
    Unreadable,
    Unwritable,
};

inline constexpr uint64_t kDefaultMaxReadBytes = 512ull * 1024 * 1024;

// Why the path cannot be read whole within maxBytes (letter case resolved as a read does);
// None when nothing stands in the way. Prints nothing.
FileProblem readProblem(const std::string& path, uint64_t maxBytes = kDefaultMaxReadBytes);
// Why the path cannot be replaced (a read-only file counts only without clearReadOnly);
// None when nothing stands in the way. Prints nothing.
FileProblem writeProblem(const std::string& path, bool clearReadOnly = false);
// The problem as the end of a sentence about the file: "is a symbolic link", "is larger
// than 64 MiB" (maxBytes gives the limit for TooLarge; with the file's size, "is 600.0 MiB
// (629145600 bytes), larger than 64 MiB").
std::string problemText(FileProblem problem, uint64_t maxBytes = 0, std::optional<uint64_t> size = std::nullopt);
// Why the path cannot be read whole within maxBytes, as the end of a sentence about it (a
// file too large with its size); "cannot be read" when nothing known stands in the way.
std::string readProblemText(const std::string& path, uint64_t maxBytes = kDefaultMaxReadBytes);
// Why the path cannot be replaced, as the end of a sentence about it; "cannot be written"
// when nothing known stands in the way, followed by the system's reason where the last
// failed replace of this path on this thread (or its folder) gives one: "cannot be
// written: there is no space left on the device".
std::string writeProblemText(const std::string& path, bool clearReadOnly = false);
// A size in the units a person reads: "512 bytes", "64 KiB", "1.5 GiB".
std::string shortSizeText(uint64_t bytes);

// Reads a whole regular file; nothing when it is missing, not a regular file or larger
// than maxBytes (why, when asked for, says which).
std::optional<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes = kDefaultMaxReadBytes,
                                             FileProblem* why = nullptr);
std::optional<std::string> readTextFile(const std::string& path, uint64_t maxBytes = kDefaultMaxReadBytes,
                                        FileProblem* why = nullptr);

// ---- size limits of a mod's files ----
// A mod is free to ship a file of any size, and a reader holding it whole (and what is
// built from it) would take the machine's memory. Every reader of a mod's files reads
// through a limit that fits its kind of file, well above the largest real file of that
// kind; a larger file is refused with a message saying what it is, its size and the limit.
enum class FileKind {
    Script,        // a '.tsc' script: loads whole in the script editor, past its typing limit
    Catalogue,     // a command catalogue or value-name list (TE_Commands.txt, ...)
    Table,         // a table of rows: npc.tbl, stage.tbl, mrmap.bin, TE_Tiles.ini, ...
    Picture,       // a PNG or BMP picture
    TileTypes,     // a tileset's '.qva' tile types
    MapLayout,     // a map's '.qvm'
    MapEntities,   // a map's '.qve'
    MapZones,      // a map's '.qvn'
    MapProperties, // a map's '.qvpr'
    CompiledMap,   // a compiled map '.qvcm'
    ModFile,       // the mod file itself
    Character,     // a player character file
    Song,          // a song of the game's own format
    Instrument,    // a synthesizer instrument text
    Music,         // a music or sound file (wav, ogg, mp3)
    PackerSettings,// ModPacker.cfg
    Settings,      // the editor's own TolvaEditor.ini in the start folder
};

struct SizeLimit {
    FileKind kind;
    const char* what;    // "script", "command catalogue", ...
    uint64_t maxBytes;
};

// The one table of limits.
inline constexpr SizeLimit kSizeLimits[] = {
    // The script editor's control takes 500,000 characters; a file over that loads whole.
    // At twice that the editor holds some 50 MiB for a script of one long line and some
    // 115 MiB for one of a million empty lines (a hundred bytes a line of the text control).
    {FileKind::Script, "script", 1ull << 20},
    // 512 commands of a few hundred bytes each, with room for comments.
    {FileKind::Catalogue, "command catalogue", 1ull << 20},
    // A full table of 500 rows is about 21 KB; the largest real table 25 KB.
    {FileKind::Table, "table", 4ull << 20},
    // A 4096 x 4096 picture of 32 bits stored plainly; PNGs of that size are far smaller.
    {FileKind::Picture, "picture", 64ull << 20 | 4096},
    {FileKind::TileTypes, "tile type file", 16ull << 20},
    // The map files of a 999 x 999-cell map with every cell, entity and zone filled.
    {FileKind::MapLayout, "map layout file", 64ull << 20},
    // A map holds at most the 65,535 entities a compiled map carries: 14 bytes each.
    {FileKind::MapEntities, "entity file", 1ull << 20},
    {FileKind::MapZones, "zone file", 96ull << 20},
    // Properties of those entities: about 256 bytes of names and values for each.
    {FileKind::MapProperties, "map property file", 16ull << 20},
    // The largest a compile writes: a 999 x 999 grid of 16-bit tiles (1.9 MiB), 512
    // entities, the properties of a property file at its limit (less than its 16 MiB), a
    // script at its limit (1 MiB) and a zone rectangle for every cell of a checkerboard of
    // zones (6.7 MiB): under 26 MiB.
    {FileKind::CompiledMap, "compiled map", 32ull << 20},
    {FileKind::ModFile, "mod file", 256ull << 20},
    {FileKind::Character, "character file", 256ull << 20},
    {FileKind::Song, "song", 64ull << 20},
    {FileKind::Instrument, "instrument file", 64ull << 10},
    {FileKind::Music, "sound file", 256ull << 20},
    {FileKind::PackerSettings, "packer settings file", 4096},
    // A handful of numbers and switches and one path of at most 259 characters.
    {FileKind::Settings, "settings file", 4096},
};

constexpr const SizeLimit& sizeLimit(FileKind kind)
{
    for (const SizeLimit& limit : kSizeLimits)
        if (limit.kind == kind)
            return limit;
    return kSizeLimits[0];   // every kind has its row (a test checks it)
}

// "The script "<path>" is too large: 500.0 MiB (524288000 bytes); a script may be at most
// 1.0 MiB (1048576 bytes)."
std::string tooLargeMessage(const std::string& path, FileKind kind, uint64_t size);

// Why the last read of this thread gave nothing, for a reader that cannot be handed a
// FileProblem of its own (the file is read further down): TooLarge when it was refused for
// its size, None otherwise.
FileProblem lastReadFailure();
// The message for the last refusal of this thread (tooLargeMessage for TooLarge); empty
// when the last read was not refused.
const std::string& lastRefusalMessage();
// Forgets the last read's failure, so that a command can tell whether a read of its own was
// refused.
void clearLastReadFailure();

// Reads a whole mod file of a kind. A file over the kind's limit gives nothing, with an
// ERROR line of tooLargeMessage and lastReadFailure() TooLarge; it is never read.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, FileKind kind);
std::optional<std::string> readTextFile(const std::string& path, FileKind kind);

// Replaces (or creates) a file atomically: the bytes go to a temporary in the same folder,
// which is then renamed over the target, so a failed write leaves the old file whole.
// A read-only target makes the save fail unless clearReadOnly is set, in which case the
// new file takes the old one's mode made writable; the old file (which other names may
// share) is never changed before it is replaced. True only when the file was written.
bool replaceFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                           bool clearReadOnly = false);
bool replaceFileAtomically(const std::string& path, std::string_view bytes,
                           bool clearReadOnly = false);
// Bytes of a file known only once the rest is written (a checksum computed meanwhile).
struct LateBytes {
    size_t offset = 0;
    std::vector<uint8_t> bytes;
};
// The same, where late() gives bytes that replace those at their offset once the others are
// written, before the file takes the target's place; the save fails when it gives none or
// they reach past the end.
bool replaceFileAtomically(const std::string& path, std::span<const uint8_t> bytes, bool clearReadOnly,
                           const std::function<std::optional<LateBytes>()>& late);

// The temporary of a file replaced in pieces: bytes go on at its end, gathered in a small
// buffer between writes, and bytes already written may be written again where they are (a
// length known only once what follows it is written).
class PieceWriter {
public:
    explicit PieceWriter(int fd) : m_fd(fd) {}
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;
    bool append(std::span<const uint8_t> bytes);
    // False, nothing written, when the bytes would reach past what was appended.
    bool overwrite(uint64_t offset, std::span<const uint8_t> bytes);
    // What was appended so far.
    uint64_t size() const { return m_onDisk + m_buffer.size(); }
    bool flush();

private:
    int m_fd;
    uint64_t m_onDisk = 0;
    std::vector<uint8_t> m_buffer;
};
// Replaces (or creates) a file as replaceFileAtomically does, its bytes written by fill a
// piece at a time, so that no whole copy of them need be held; when fill gives false the
// save fails and the old file stays whole.
bool replaceFileInPieces(const std::string& path, bool clearReadOnly, const std::function<bool(PieceWriter&)>& fill);

// One file of a set replaced together: its path and its new content.
struct TogetherFile {
    std::string path;
    std::span<const uint8_t> bytes;
    bool clearReadOnly = false;   // as for replaceFileAtomically
};
// Replaces files of one folder as one: every target is checked first, every new content is
// written to a temporary of its own, then a small record of the renames to come
// (".tolva-set-XXXXXX") is written, and only then do the temporaries take their targets'
// places. A failure before the record is whole leaves every old file as it was, with no
// temporary left; once it is whole the new set is what the folder holds: renames that a
// kill or a failure cut short are done by the next tidyFolder (the next save or load
// there). True when every file took its place.
struct TogetherFailure {
    size_t index = 0;        // the file that stood in the way; the count of files for the
                             // record, or for an earlier save here that cannot be finished
    bool committed = false;  // past the point of no return: a later tidy brings the new set
    int error = 0;           // errno of the failed step
};
bool replaceFilesTogether(std::span<const TogetherFile> files, TogetherFailure* why = nullptr);
// Finishes what a set replacement in the folder began when its renames were cut short,
// then removes the temporaries this editor left there: only names of their exact form
// (".tolva-" and six letters or digits, ".tolva-set-" and six), only regular files, and
// never one that a save still running (in any process) is writing. Gives the targets
// that an earlier save could not bring into place; its temporaries are kept for the next
// try. A replacement of a file tidies its folder as tidyFolderOnce does.
std::vector<std::string> tidyFolder(const std::string& folder);
// tidyFolder for a reader or writer that looks at many files of a folder: the folder is
// tidied again only when something other than this editor's own saves changed its list of
// files since the last tidy, or something there was left unfinished.
std::vector<std::string> tidyFolderOnce(const std::string& folder);

// The steps of a replacement, for tests that cut a save short or make a step fail.
enum class SaveStep { Check, Write, Record, Rename, Done };
// Called before each step with the file it concerns (the record's own path for Record and
// Done); false makes that step fail as a failing disk would (errno EIO), except Done, which
// removes the record and cannot fail. Empty: no hook.
using SaveStepHook = std::function<bool(SaveStep, const std::string& path)>;
void setSaveStepHook(SaveStepHook hook);

// Renames without ever replacing an existing file; false when the target exists.
bool renameNoReplace(const std::string& from, const std::string& to);

// Why a copy failed: what stood in the way, and the file it concerns (the source or the
// target); for a source too large, its size.
struct CopyFailure {
    FileProblem problem = FileProblem::None;
    std::string path;
    uint64_t size = 0;
};
// The failure as the end of a sentence about the copy: ""<path>" is read-only"; a target
// that could not be written says why as writeProblemText does.
std::string copyFailureText(const CopyFailure& failure, uint64_t maxBytes);

// Copies a regular file in pieces, never holding it whole, into a temporary beside the
// target that then takes its place, so a failed copy leaves the target as it was. The
// source is copied to the size it had when it opened; a source over maxBytes is refused.
// With noReplace an existing target is left alone and false returned.
bool copyFile(const std::string& from, const std::string& to, bool noReplace,
              uint64_t maxBytes = UINT64_MAX, CopyFailure* why = nullptr);

bool removeFile(const std::string& path);

bool isReadOnly(const std::string& path);
bool setReadOnly(const std::string& path, bool readOnly);
inline bool clearReadOnly(const std::string& path) { return setReadOnly(path, false); }

// Creates the folder and any missing parents.
bool makeDirectories(const std::string& path);

// Names (not paths) of the regular files in a folder matching a pattern with '*' and '?',
// compared without regard to letter case, sorted by name.
std::vector<std::string> listFiles(const std::string& folder, std::string_view pattern);
// Names of the sub-folders of a folder, sorted.
std::vector<std::string> listFolders(const std::string& folder);

// Mods made on Windows mix letter case: when the exact path is missing, each component is
// matched without regard to case. Returns the path found, or the path unchanged.
std::string resolveCaseInsensitive(const std::string& path);

bool matchesPattern(std::string_view name, std::string_view pattern);

std::string currentFolder();
bool setCurrentFolder(const std::string& path);

} // namespace tolva::fs
