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
#include <vector>

namespace tolva::fs {

// A name read from a mod, map, table or script may only build a path when it is a
// single safe path component: not empty, not "." or "..", no '/', '\' or NUL.
bool isSafeName(std::string_view name);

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
// than 64 MiB" (maxBytes gives the limit for TooLarge).
std::string problemText(FileProblem problem, uint64_t maxBytes = 0);
// A size in the units a person reads: "512 bytes", "64 KiB", "1.5 GiB".
std::string sizeText(uint64_t bytes);

// Reads a whole regular file; nothing when it is missing, not a regular file or larger
// than maxBytes (why, when asked for, says which).
std::optional<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes = kDefaultMaxReadBytes,
                                             FileProblem* why = nullptr);
std::optional<std::string> readTextFile(const std::string& path, uint64_t maxBytes = kDefaultMaxReadBytes,
                                        FileProblem* why = nullptr);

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

// Renames without ever replacing an existing file; false when the target exists.
bool renameNoReplace(const std::string& from, const std::string& to);

// Copies a file; with noReplace an existing target is left alone and false returned.
bool copyFile(const std::string& from, const std::string& to, bool noReplace);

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
