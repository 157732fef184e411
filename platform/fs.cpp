#include "platform/fs.h"

#include "platform/console.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <new>
#include <map>
#include <set>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace tolva::fs {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The guarded folders, as absolute paths (each as named and as resolved, under one id), and
// the links already reported while reading.
struct GuardedFolders {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, std::string>> folders;
    std::set<std::string> reported;
    uint64_t nextId = 1;
};

// Never destroyed: the open mod is a global of another file whose folder guard is released
// when it is destroyed at exit, which may come after this file's statics are gone.
GuardedFolders& guarded()
{
    static GuardedFolders* const g = new GuardedFolders;
    return *g;
}

// The absolute form of a path from its text: empty and "." components dropped, ".." kept
// (below a folder free of links it means what it says).
std::string absoluteForm(std::string_view path)
{
    std::string whole;
    if (path.empty() || path.front() != '/')
        whole = currentFolder() + "/";
    whole.append(path);
    std::string out;
    size_t at = 0;
    while (at < whole.size()) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos)
            end = whole.size();
        const std::string_view part(whole.data() + at, end - at);
        if (!part.empty() && part != ".") {
            out += '/';
            out.append(part);
        }
        at = end + 1;
    }
    return out.empty() ? std::string("/") : out;
}

// A size with its exact count: "600.0 MiB (629145600 bytes)".
std::string sizeText(uint64_t bytes)
{
    char text[64];
    if (bytes >= (1ull << 20))
        std::snprintf(text, sizeof text, "%.1f MiB (%llu bytes)", double(bytes) / double(1ull << 20),
                      static_cast<unsigned long long>(bytes));
    else if (bytes >= 1024)
        std::snprintf(text, sizeof text, "%.1f KiB (%llu bytes)", double(bytes) / 1024.0,
                      static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

// A read through a link finds nothing: the link is named once.
bool refusedRead(const std::string& path)
{
    const std::optional<std::string> link = linkBelowGuardedFolder(path);
    if (!link)
        return false;
    bool first;
    {
        std::lock_guard lock(guarded().mutex);
        first = guarded().reported.insert(*link).second;
    }
    if (first)
        console::printf("[ WARNING ] Skipped \"%s\": it is a symbolic link\r\n", link->c_str());
    errno = ELOOP;
    return true;
}

// A write, rename, removal or mode change through a link is refused, each time.
bool refusedWrite(const std::string& path)
{
    const std::optional<std::string> link = linkBelowGuardedFolder(path);
    if (!link)
        return false;
    console::printf("[  ERROR  ] Refused to change \"%s\": \"%s\" is a symbolic link\r\n", path.c_str(),
                    link->c_str());
    errno = ELOOP;
    return true;
}

} // namespace

GuardedFolder::GuardedFolder(const std::string& given)
{
    const std::string folder = systemPath(given);
    if (folder.empty())
        return;
    // The folder as named, and as the system names it (a path relative to a current folder
    // inside it starts from the resolved form): a link on the way to it is the user's own.
    std::string full = absoluteForm(folder);
    std::string real;
    if (char* resolved = ::realpath(full.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    std::lock_guard lock(guarded().mutex);
    m_id = guarded().nextId++;
    guarded().folders.emplace_back(m_id, std::move(full));
    if (!real.empty() && real != guarded().folders.back().second)
        guarded().folders.emplace_back(m_id, std::move(real));
    guarded().reported.clear();
}

GuardedFolder::~GuardedFolder()
{
    if (m_id == 0)
        return;
    std::lock_guard lock(guarded().mutex);
    auto& folders = guarded().folders;
    folders.erase(std::remove_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == m_id; }),
                  folders.end());
    guarded().reported.clear();
}

GuardedFolder& GuardedFolder::operator=(GuardedFolder&& other) noexcept
{
    if (this != &other) {
        GuardedFolder old(std::move(*this));
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

std::optional<std::string> linkBelowGuardedFolder(const std::string& given)
{
    const std::string path = systemPath(given);
    if (path.empty())
        return std::nullopt;
    std::vector<std::string> roots;
    {
        std::lock_guard lock(guarded().mutex);
        for (const auto& f : guarded().folders)
            roots.push_back(f.second);
    }
    if (roots.empty())
        return std::nullopt;
    const std::string full = absoluteForm(path);
    for (const std::string& root : roots) {
        const size_t start = root == "/" ? 0 : root.size();
        if (full.size() <= start || full.compare(0, start, root) != 0 || full[start] != '/')
            continue;
        // Each component below the folder, the path itself last. With no link met so far a
        // ".." means what it says; once the path climbs out of the folder, the rest is not
        // the mod's (the base game beside it, say).
        int depth = 0;
        for (size_t from = start + 1, at = full.find('/', from);; from = at + 1, at = full.find('/', from)) {
            const std::string_view part = std::string_view(full).substr(from, at == std::string::npos ? at : at - from);
            if (part == ".." && --depth < 0)
                break;
            const std::string prefix = full.substr(0, at);
            struct stat st;
            if (part != "..") {
                ++depth;
                if (::lstat(prefix.c_str(), &st) != 0)
                    break;   // nothing further exists to lead anywhere
                if (S_ISLNK(st.st_mode))
                    return prefix;
            }
            if (at == std::string::npos)
                break;
        }
    }
    return std::nullopt;
}

std::string systemPath(const std::string& path)
{
    if (text::isUtf8(path))
        return path;
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t slash = path.find('/', at);
        const std::string_view part(path.data() + at, (slash == std::string::npos ? path.size() : slash) - at);
        if (text::isUtf8(part)) {
            out.append(part);
        } else {
            // Found in the spelling of this system first, then as an older build wrote it;
            // anything new is made in the spelling of this system.
            std::string asUtf8 = out + text::utf8FromWindows1252(part);
            struct stat st;
            if (::lstat(asUtf8.c_str(), &st) == 0 || ::lstat((out + std::string(part)).c_str(), &st) != 0)
                out = std::move(asUtf8);
            else
                out.append(part);
        }
        if (slash == std::string::npos)
            return out;
        out += '/';
        at = slash + 1;
    }
}

bool isSafeName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

std::string toSlashes(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string join(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out += '/';
    while (!name.empty() && name.front() == '/' && !out.empty())
        name.remove_prefix(1);
    out.append(name);
    return out;
}

std::string fileName(std::string_view path)
{
    size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentFolder(std::string_view path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

bool exists(const std::string& given)
{
    const std::string path = systemPath(given);
    struct stat st;
    return statPath(path, st) && !refusedRead(path);
}

bool isRegularFile(const std::string& given)
{
    const std::string path = systemPath(given);
    struct stat st;
    return statPath(path, st) && S_ISREG(st.st_mode) && !refusedRead(path);
}

bool isSymbolicLink(const std::string& given)
{
    const std::string path = systemPath(given);
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isDirectory(const std::string& given)
{
    const std::string path = systemPath(given);
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode) && !refusedRead(path);
}

std::optional<uint64_t> fileSize(const std::string& given)
{
    const std::string path = systemPath(given);
    struct stat st;
    if (!statPath(path, st) || !S_ISREG(st.st_mode) || refusedRead(path))
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<FileStamp> fileStamp(const std::string& given)
{
    const std::string path = systemPath(given);
    struct stat st;
    const std::string actual = resolveCaseInsensitive(path);
    if (!statPath(actual, st) || !S_ISREG(st.st_mode) || refusedRead(actual))
        return std::nullopt;
    return FileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                     int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

File openRegular(const std::string& given, const char* mode)
{
    const std::string path = systemPath(given);
    bool reading = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    std::string actual = reading ? resolveCaseInsensitive(path) : path;
    if (reading ? refusedRead(actual) : refusedWrite(actual))
        return nullptr;
    struct stat st;
    bool found = statPath(actual, st);
    if ((found && !S_ISREG(st.st_mode)) || (reading && !found))
        return nullptr;
    File f(std::fopen(actual.c_str(), mode));
    if (!f)
        return nullptr;
    // The file could have been swapped between the check and the open.
    if (::fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return f;
}

ReadableFiles::Folder ReadableFiles::look(const std::string& folder)
{
    Folder f;
    // A folder reached through a guarded link is read only as the disk answers each name:
    // a read through it names the link.
    if (linkBelowGuardedFolder(folder))
        return f;
    struct stat st;
    if (statPath(folder, st)) {
        if (!S_ISDIR(st.st_mode))
            return f;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return f;
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            std::string low = name;
            for (char& c : low)
                c = lower(c);
            f.names.insert(std::move(name));
            f.lowered.insert(std::move(low));
        }
        ::closedir(dir);
        f.kind = Folder::Kind::Listed;
        return f;
    }
    // Nothing at all by that name, nor in another letter case: no path below it opens.
    if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT && resolveCaseInsensitive(folder) == folder)
        f.kind = Folder::Kind::Missing;
    return f;
}

bool ReadableFiles::opens(const std::string& given)
{
    const std::string path = systemPath(given);
    const std::string folder = parentFolder(path);
    const std::string name = fileName(path);
    if (folder.empty() || name.empty() || name == "." || name == "..")
        return openRegular(path, "rb") != nullptr;
    auto at = m_folders.find(folder);
    if (at == m_folders.end())
        at = m_folders.emplace(folder, look(folder)).first;
    Folder& f = at->second;
    if (f.kind == Folder::Kind::Missing)
        return false;
    std::unordered_map<std::string, bool>* answers = &f.asSpelled;
    std::string key = name;
    if (f.kind == Folder::Kind::Listed && !f.names.contains(name)) {
        for (char& c : key)
            c = lower(c);
        if (!f.lowered.contains(key))
            return false;
        answers = &f.otherSpellings;
    }
    if (const auto known = answers->find(key); known != answers->end())
        return known->second;
    const bool opened = openRegular(path, "rb") != nullptr;
    // An unlisted folder's answers are kept up to a bound: a table of names of its own in
    // every row would otherwise hold one for each row.
    constexpr size_t kUnlistedAnswers = 4096;
    if (f.kind == Folder::Kind::Listed || answers->size() < kUnlistedAnswers)
        answers->emplace(std::move(key), opened);
    return opened;
}

FileProblem readProblem(const std::string& given, uint64_t maxBytes)
{
    const std::string path = systemPath(given);
    const std::string actual = resolveCaseInsensitive(path);
    if (linkBelowGuardedFolder(actual))
        return FileProblem::Link;
    struct stat st;
    if (!statPath(actual, st))
        return errno == ENOENT || errno == ENOTDIR ? FileProblem::Missing : FileProblem::Unreadable;
    if (S_ISDIR(st.st_mode))
        return FileProblem::Folder;
    if (!S_ISREG(st.st_mode))
        return FileProblem::NotRegular;
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
        return FileProblem::TooLarge;
    if (::access(actual.c_str(), R_OK) != 0)
        return FileProblem::Unreadable;
    return FileProblem::None;
}

FileProblem writeProblem(const std::string& given, bool clearRO)
{
    const std::string path = systemPath(given);
    if (linkBelowGuardedFolder(path))
        return FileProblem::Link;
    struct stat st;
    if (statPath(path, st)) {
        if (S_ISDIR(st.st_mode))
            return FileProblem::Folder;
        if (!S_ISREG(st.st_mode))
            return FileProblem::NotRegular;
        if ((st.st_mode & S_IWUSR) == 0 && !clearRO)
            return FileProblem::ReadOnly;
    }
    const std::string folder = parentFolder(path);
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
        return FileProblem::Unwritable;
    return FileProblem::None;
}

std::string shortSizeText(uint64_t bytes)
{
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = double(bytes) / 1024;
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    if (value == double(uint64_t(value)))
        std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(value), kUnits[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string problemText(FileProblem problem, uint64_t maxBytes, std::optional<uint64_t> size)
{
    if (problem == FileProblem::TooLarge && size && maxBytes)
        return "is " + sizeText(*size) + ", larger than " + shortSizeText(maxBytes) +
               ", the most the editor reads for this kind of file";
    switch (problem) {
    case FileProblem::None: return "is usable";
    case FileProblem::Missing: return "is missing";
    case FileProblem::Folder: return "is a folder, not a file";
    case FileProblem::NotRegular: return "is not a regular file (a pipe, a device or a socket)";
    case FileProblem::Link: return "is a symbolic link, which the editor does not follow inside a mod";
    case FileProblem::TooLarge:
        return maxBytes ? "is larger than " + shortSizeText(maxBytes) + ", the most the editor reads for this kind of file"
                        : "is too large";
    case FileProblem::ReadOnly: return "is read-only";
    case FileProblem::Unreadable: return "cannot be read";
    case FileProblem::Unwritable: return "cannot be written";
    }
    return "cannot be used";
}

std::string readProblemText(const std::string& path, uint64_t maxBytes)
{
    const FileProblem problem = readProblem(path, maxBytes);
    if (problem == FileProblem::None)
        return problemText(FileProblem::Unreadable);
    return problemText(problem, maxBytes, fileSize(resolveCaseInsensitive(path)));
}

namespace {
// The last replace of this thread that failed: its target and the system's error, so that a
// refusal after it can say why (a full disk is not a read-only file).
struct WriteFailure {
    std::string path;
    int error = 0;
};
thread_local WriteFailure t_lastWriteFailure;

// Why a write failed, in words, from the system's error; empty for an error that says
// nothing a user can act on.
std::string writeErrorText(int error)
{
    switch (error) {
    case ENOSPC: return "there is no space left on the device";
    case EDQUOT: return "the disk quota is used up";
    case EROFS: return "the file system is read-only";
    case EACCES: case EPERM: return "permission is denied";
    case EFBIG: return "the file is larger than the file system or the editor's file size limit allows";
    case EIO: return "the device reported an input/output error";
    case ENAMETOOLONG: return "its name is too long";
    case ENOENT: case ENOTDIR: return "its folder does not exist";
    default: return {};
    }
}

std::string unwritableText(int error)
{
    const std::string why = writeErrorText(error);
    return problemText(FileProblem::Unwritable) + (why.empty() ? "" : ": " + why);
}

// The error of the last failed replace of the path, or of the check of its folder.
int writeErrorOf(const std::string& given)
{
    const std::string path = systemPath(given);
    if (t_lastWriteFailure.error != 0 && t_lastWriteFailure.path == path)
        return t_lastWriteFailure.error;
    const std::string folder = parentFolder(path);
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
        return errno;
    return 0;
}
} // namespace

std::string writeProblemText(const std::string& path, bool clearRO)
{
    const FileProblem problem = writeProblem(path, clearRO);
    if (problem == FileProblem::None || problem == FileProblem::Unwritable)
        return unwritableText(writeErrorOf(path));
    return problemText(problem);
}

std::string copyFailureText(const CopyFailure& failure, uint64_t maxBytes)
{
    const FileProblem problem = failure.problem == FileProblem::None ? FileProblem::Unwritable : failure.problem;
    if (problem == FileProblem::Unwritable)
        return "\"" + failure.path + "\" " + unwritableText(writeErrorOf(failure.path));
    return "\"" + failure.path + "\" " +
           problemText(problem, maxBytes, problem == FileProblem::TooLarge ? std::optional(failure.size) : std::nullopt);
}

namespace {
thread_local FileProblem t_lastFailure = FileProblem::None;
thread_local std::string t_lastRefusal;

std::optional<std::vector<uint8_t>> readFileCapped(const std::string& path, uint64_t maxBytes,
                                                   std::optional<FileKind> kind, FileProblem* why)
{
    clearLastReadFailure();
    const auto failed = [&] {
        if (why) {
            *why = readProblem(path, maxBytes);
            if (*why == FileProblem::None)
                *why = FileProblem::Unreadable;
        }
        return std::nullopt;
    };
    if (why)
        *why = FileProblem::None;
    File f = openRegular(path, "rb");
    if (!f)
        return failed();
    struct stat st;
    if (::fstat(fileno(f.get()), &st) != 0)
        return failed();
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > maxBytes) {
        if (why)
            *why = FileProblem::TooLarge;
        t_lastFailure = FileProblem::TooLarge;
        if (kind) {
            t_lastRefusal = tooLargeMessage(path, *kind, size);
            console::printf("ERROR: %s\r\n", t_lastRefusal.c_str());
        }
        return std::nullopt;
    }
    // The machine may not hold a file the limit lets through: that is a refusal too.
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        if (why)
            *why = FileProblem::Unreadable;
        t_lastFailure = FileProblem::Unreadable;
        console::printf("ERROR: \"%s\" (%llu bytes) cannot be held in memory\r\n", path.c_str(),
                        static_cast<unsigned long long>(size));
        return std::nullopt;
    }
    size_t got = size ? std::fread(bytes.data(), 1, size, f.get()) : 0;
    if (got != size) {
        if (why)
            *why = FileProblem::Unreadable;
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::string tooLargeMessage(const std::string& path, FileKind kind, uint64_t size)
{
    const SizeLimit& limit = sizeLimit(kind);
    return "The " + std::string(limit.what) + " \"" + path + "\" is too large: " + sizeText(size) + "; a " +
           limit.what + " may be at most " + sizeText(limit.maxBytes) + ".";
}

FileProblem lastReadFailure() { return t_lastFailure; }
const std::string& lastRefusalMessage() { return t_lastRefusal; }
void clearLastReadFailure()
{
    t_lastFailure = FileProblem::None;
    t_lastRefusal.clear();
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes, FileProblem* why)
{
    return readFileCapped(path, maxBytes, std::nullopt, why);
}

std::optional<std::string> readTextFile(const std::string& path, uint64_t maxBytes, FileProblem* why)
{
    auto bytes = readFile(path, maxBytes, why);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path, FileKind kind)
{
    return readFileCapped(path, sizeLimit(kind).maxBytes, kind, nullptr);
}

std::optional<std::string> readTextFile(const std::string& path, FileKind kind)
{
    auto bytes = readFile(path, kind);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool replaceFileAtomically(const std::string& path, std::span<const uint8_t> bytes, bool clearRO)
{
    return replaceFileAtomically(path, bytes, clearRO, {});
}

namespace {
SaveStepHook& saveStepHook()
{
    static SaveStepHook hook;
    return hook;
}

// Asks the test hook about a step; false (errno EIO) when it makes the step fail.
bool stepAllowed(SaveStep step, const std::string& path)
{
    const SaveStepHook& hook = saveStepHook();
    if (!hook || hook(step, path))
        return true;
    errno = EIO;
    return false;
}

// The mode the new file of a target takes; false (errno set) when the target cannot be
// replaced: a link below a guarded folder, something that is no regular file, or a
// read-only file without clearRO.
bool prepareTarget(const std::string& path, bool clearRO, mode_t& mode)
{
    // Checked before anything is looked at: the temporary goes into the target's folder,
    // and the rename would replace a link (or write through a linked folder).
    if (refusedWrite(path))
        return false;
    struct stat st;
    if (statPath(path, st)) {
        if (!S_ISREG(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if ((st.st_mode & S_IWUSR) == 0) {
            // We may run as root, where the permission check would let the write through;
            // the read-only bit is what counts. Clearing it is done on the new file only:
            // the old inode may have other names (a hard link from outside the mod), and
            // the rename needs no write permission on it.
            if (!clearRO) {
                errno = EACCES;
                return false;
            }
            st.st_mode |= S_IWUSR;
        }
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    std::string folder = parentFolder(path);
    return folder.empty() ? std::string(".") : folder;
}

// Six characters of mkstemp's alphabet after a prefix: the exact form of the names this
// editor gives its temporaries (".tolva-XXXXXX") and the records of its sets
// (".tolva-set-XXXXXX"). Only names of these forms are ever tidied away.
bool hasTemporaryForm(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix)
        return false;
    return std::all_of(name.begin() + ptrdiff_t(prefix.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}
constexpr std::string_view kTemporaryPrefix = ".tolva-";
constexpr std::string_view kRecordPrefix = ".tolva-set-";

bool sameFile(int fd, const std::string& path)
{
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary held open and locked while it is being written and until it has taken its
// target's place: a tidy (of this process or another) never removes a locked one, and the
// lock goes with the process, so a killed save's temporaries are free to be removed.
struct LockedTemporary {
    int fd = -1;
    std::string path;
    LockedTemporary() = default;
    LockedTemporary(const LockedTemporary&) = delete;
    LockedTemporary& operator=(const LockedTemporary&) = delete;
    LockedTemporary(LockedTemporary&& o) noexcept : fd(std::exchange(o.fd, -1)), path(std::move(o.path)) {}
    ~LockedTemporary() { close(); }
    // Made under a short name of fixed length, whatever the target is called: the target's
    // own name may already use the whole of the file system's limit.
    bool open(const std::string& folder, std::string_view prefix)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string pattern = join(folder, std::string(prefix) + "XXXXXX");
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            const int made = ::mkostemp(name.data(), O_CLOEXEC);
            if (made < 0)
                return false;
            // A tidy may have taken the new file between its creation and the lock: then
            // the name no longer leads to it.
            if (::flock(made, LOCK_EX) == 0 && sameFile(made, name.data())) {
                fd = made;
                path = name.data();
                return true;
            }
            ::close(made);
        }
        errno = EAGAIN;
        return false;
    }
    // Removes the file (a failed save leaves no temporary behind); errno is kept.
    void discard()
    {
        if (fd < 0)
            return;
        const int why = errno;
        ::unlink(path.c_str());
        errno = why;
        close();
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Folders tidied already, with the time their listing last changed as this editor left it:
// a reader or writer that tidies once looks again only when something else (a save of an
// earlier run, killed) has changed the folder since.
struct TidiedFolders {
    std::mutex mutex;
    std::map<std::string, std::pair<int64_t, int64_t>> folders;
};
TidiedFolders& tidiedFolders()
{
    static TidiedFolders* const t = new TidiedFolders;
    return *t;
}

std::optional<std::pair<int64_t, int64_t>> folderChanged(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return std::nullopt;
    return std::pair<int64_t, int64_t>(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

void forgetTidied(const std::string& folder)
{
    std::lock_guard lock(tidiedFolders().mutex);
    tidiedFolders().folders.erase(folder);
}

// After a change of our own to a tidied folder: it is still tidy.
void noteOwnChange(const std::string& folder)
{
    const auto changed = folderChanged(folder);
    std::lock_guard lock(tidiedFolders().mutex);
    auto it = tidiedFolders().folders.find(folder);
    if (it != tidiedFolders().folders.end() && changed)
        it->second = *changed;
}

// The one way a file is replaced: fill() writes the new content into a temporary in the
// target's folder, which then takes the target's place.
bool replaceThroughTemporary(const std::string& given, bool clearRO, const std::function<bool(int fd)>& fill)
{
    const std::string path = systemPath(given);
    mode_t mode = 0;
    if (!stepAllowed(SaveStep::Check, path) || !prepareTarget(path, clearRO, mode))
        return false;
    const std::string folder = folderOf(path);
    tidyFolderOnce(folder);
    LockedTemporary temp;
    if (!temp.open(folder, kTemporaryPrefix)) {
        t_lastWriteFailure = {path, errno};
        return false;
    }
    bool ok = stepAllowed(SaveStep::Write, path) && fill(temp.fd);
    ok = ok && ::fchmod(temp.fd, mode) == 0;
    // Renamed while still locked: an unlocked temporary is free for any tidy to remove.
    if (ok && stepAllowed(SaveStep::Rename, path) && ::rename(temp.path.c_str(), path.c_str()) == 0) {
        temp.close();
        noteOwnChange(folder);
        if (t_lastWriteFailure.path == path)
            t_lastWriteFailure = {};
        return true;
    }
    t_lastWriteFailure = {path, errno};
    temp.discard();   // callers report errno, which discard keeps
    return false;
}

// The record of a set: which temporary takes which target's place, names within the folder.
// "TOLVA-SET 1", the count, the pairs and "END", each ended by a NUL, so that a record cut
// short is told from a whole one.
std::string recordText(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string text = "TOLVA-SET 1";
    text.push_back('\0');
    text += std::to_string(pairs.size());
    text.push_back('\0');
    for (const auto& [temp, target] : pairs) {
        text += temp;
        text.push_back('\0');
        text += target;
        text.push_back('\0');
    }
    text += "END";
    text.push_back('\0');
    return text;
}

// The pairs of a whole record; nothing when it is cut short or is not one of ours (every
// temporary of our form, every target a plain name).
std::optional<std::vector<std::pair<std::string, std::string>>> parseRecord(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\0', at);
        if (end == std::string_view::npos)
            return std::nullopt;
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 3 || fields.front() != "TOLVA-SET 1" || fields.back() != "END")
        return std::nullopt;
    size_t count = 0;
    for (char c : fields[1]) {
        if (c < '0' || c > '9' || count > 1000)
            return std::nullopt;
        count = count * 10 + size_t(c - '0');
    }
    if (fields[1].empty() || fields.size() != 3 + 2 * count)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view temp = fields[2 + 2 * i], target = fields[3 + 2 * i];
        if (!hasTemporaryForm(temp, kTemporaryPrefix) || !isSafeName(target) || hasTemporaryForm(target, kTemporaryPrefix))
            return std::nullopt;
        pairs.emplace_back(temp, target);
    }
    return pairs;
}

// Completes the renames of one record whose save was cut short; false when one of them
// failed (the record stays for the next try). Targets not done go to unfinished.
bool finishRecord(const std::string& folder, const std::string& recordPath, std::vector<std::string>& unfinished)
{
    const int fd = ::open(recordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st;
    // A record still locked belongs to a save that is running.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        !sameFile(fd, recordPath)) {
        ::close(fd);
        return true;
    }
    std::string text;
    bool readWhole = st.st_size <= (64 << 10);
    if (readWhole) {
        text.resize(size_t(st.st_size));
        readWhole = ::pread(fd, text.data(), text.size(), 0) == ssize_t(text.size());
    }
    const auto pairs = readWhole ? parseRecord(text) : std::nullopt;
    bool done = true;
    if (pairs) {
        for (const auto& [temp, target] : *pairs) {
            const std::string from = join(folder, temp), to = join(folder, target);
            struct stat tst;
            // A temporary that is gone has taken its place already.
            if (::lstat(from.c_str(), &tst) != 0 || !S_ISREG(tst.st_mode))
                continue;
            if (refusedWrite(to) || ::rename(from.c_str(), to.c_str()) != 0) {
                console::printf("[  ERROR  ] Failed to finish an earlier save: \"%s\" did not take the place of "
                                "\"%s\" (%s)\r\n", from.c_str(), to.c_str(), std::strerror(errno));
                unfinished.push_back(to);
                done = false;
            }
        }
        if (done)
            console::printf("[ WARNING ] Finished an earlier save that was cut short in \"%s\"\r\n", folder.c_str());
    }
    // A record cut short was written before any file was replaced: its save left the old
    // files whole, and its temporaries go with it.
    if (done)
        ::unlink(recordPath.c_str());
    ::close(fd);
    return done;
}

// Removes one temporary of ours that no running save holds.
void removeStaleTemporary(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path))
        ::unlink(path.c_str());
    ::close(fd);
}
} // namespace

void setSaveStepHook(SaveStepHook hook) { saveStepHook() = std::move(hook); }

std::vector<std::string> tidyFolder(const std::string& given)
{
    const std::string folder = systemPath(given);
    std::vector<std::string> unfinished;
    if (folder.empty() || linkBelowGuardedFolder(folder))
        return unfinished;
    std::vector<std::string> records, temporaries;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (hasTemporaryForm(name, kRecordPrefix))
                records.emplace_back(name);
            else if (hasTemporaryForm(name, kTemporaryPrefix))
                temporaries.emplace_back(name);
        }
        ::closedir(dir);
    }
    // Records first: their temporaries are what they finish with.
    std::sort(records.begin(), records.end());
    bool allFinished = true;
    for (const std::string& name : records)
        allFinished = finishRecord(folder, join(folder, name), unfinished) && allFinished;
    // While a record cannot be finished its temporaries are still wanted.
    if (allFinished)
        for (const std::string& name : temporaries)
            removeStaleTemporary(join(folder, name));
    return unfinished;
}

std::vector<std::string> tidyFolderOnce(const std::string& given)
{
    const std::string folder = systemPath(given);
    const auto changed = folderChanged(folder);
    if (!changed)
        return {};
    {
        std::lock_guard lock(tidiedFolders().mutex);
        auto it = tidiedFolders().folders.find(folder);
        if (it != tidiedFolders().folders.end() && it->second == *changed)
            return {};
    }
    std::vector<std::string> unfinished = tidyFolder(folder);
    if (unfinished.empty()) {
        const auto after = folderChanged(folder);
        std::lock_guard lock(tidiedFolders().mutex);
        if (after)
            tidiedFolders().folders[folder] = *after;
    } else {
        forgetTidied(folder);
    }
    return unfinished;
}

bool replaceFilesTogether(std::span<const TogetherFile> given, TogetherFailure* why)
{
    std::vector<TogetherFile> named(given.begin(), given.end());
    for (TogetherFile& file : named)
        file.path = systemPath(file.path);
    const std::span<const TogetherFile> files = named;
    TogetherFailure ignored;
    TogetherFailure& failure = why ? *why : ignored;
    failure = {};
    size_t& failedAt = failure.index;
    failedAt = files.size();
    if (files.empty())
        return true;
    const std::string folder = folderOf(files.front().path);
    std::vector<mode_t> modes(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        failedAt = i;
        // The record names the files within one folder, and each target once.
        if (folderOf(files[i].path) != folder || !isSafeName(fileName(files[i].path))) {
            failure.error = errno = EXDEV;
            return false;
        }
        for (size_t j = 0; j < i; ++j)
            if (fileName(files[j].path) == fileName(files[i].path)) {
                failure.error = errno = EINVAL;
                return false;
            }
        if (!stepAllowed(SaveStep::Check, files[i].path) ||
            !prepareTarget(files[i].path, files[i].clearReadOnly, modes[i])) {
            failure.error = errno;
            return false;
        }
    }
    // What an earlier save here left is finished or removed first; a record that cannot be
    // finished still owns names of temporaries, so nothing new is started beside it.
    failedAt = files.size();
    if (!tidyFolder(folder).empty()) {
        failure.error = errno = EBUSY;
        return false;
    }
    std::vector<LockedTemporary> temps(files.size());
    auto fail = [&](size_t at) {
        failedAt = at;
        failure.error = errno;
        for (LockedTemporary& temp : temps)
            temp.discard();
        errno = failure.error;
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        if (!temps[i].open(folder, kTemporaryPrefix) || !stepAllowed(SaveStep::Write, files[i].path) ||
            !writeAll(temps[i].fd, files[i].bytes.data(), files[i].bytes.size()) || ::fchmod(temps[i].fd, modes[i]) != 0)
            return fail(i);
    }
    // The point of no return: once the record is whole, the new set is what the folder
    // holds, whether the renames below finish now or at the next tidy.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < files.size(); ++i)
        pairs.emplace_back(fileName(temps[i].path), fileName(files[i].path));
    const std::string text = recordText(pairs);
    LockedTemporary record;
    if (!record.open(folder, kRecordPrefix))
        return fail(files.size());
    if (!stepAllowed(SaveStep::Record, record.path) ||
        !writeAll(record.fd, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        record.discard();
        return fail(files.size());
    }
    bool renamed = true;
    for (size_t i = 0; i < files.size() && renamed; ++i) {
        if (!stepAllowed(SaveStep::Rename, files[i].path) || ::rename(temps[i].path.c_str(), files[i].path.c_str()) != 0) {
            failedAt = i;
            renamed = false;
        }
    }
    if (!renamed) {
        // Given one more try by the record's own finishing, as a later tidy would.
        failure.committed = true;
        failure.error = errno;
        for (LockedTemporary& temp : temps)
            temp.close();
        const std::string recordPath = record.path;
        record.close();
        std::vector<std::string> unfinished;
        if (finishRecord(folder, recordPath, unfinished)) {
            failure = {};
            return true;
        }
        // Readers that tidy once look again.
        forgetTidied(folder);
        errno = failure.error;
        return false;
    }
    stepAllowed(SaveStep::Done, record.path);   // a point to be killed at; nothing fails here
    ::unlink(record.path.c_str());
    record.close();
    for (LockedTemporary& temp : temps)
        temp.close();
    noteOwnChange(folder);
    return true;
}

bool replaceFileAtomically(const std::string& path, std::span<const uint8_t> bytes, bool clearRO,
                           const std::function<std::optional<LateBytes>()>& late)
{
    return replaceThroughTemporary(path, clearRO, [&](int fd) {
        if (!writeAll(fd, bytes.data(), bytes.size()))
            return false;
        if (!late)
            return true;
        const std::optional<LateBytes> patch = late();
        return patch && patch->offset <= bytes.size() && patch->bytes.size() <= bytes.size() - patch->offset &&
               ::lseek(fd, off_t(patch->offset), SEEK_SET) == off_t(patch->offset) &&
               writeAll(fd, patch->bytes.data(), patch->bytes.size());
    });
}

namespace {
// What a file replaced in pieces gathers before it writes.
constexpr size_t kPieceBuffer = size_t(256) << 10;
} // namespace

bool PieceWriter::append(std::span<const uint8_t> bytes)
{
    if (m_buffer.size() + bytes.size() > kPieceBuffer && !flush())
        return false;
    if (bytes.size() >= kPieceBuffer) {
        if (!writeAll(m_fd, bytes.data(), bytes.size()))
            return false;
        m_onDisk += bytes.size();
        return true;
    }
    if (m_buffer.capacity() < kPieceBuffer)
        m_buffer.reserve(kPieceBuffer);
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    return true;
}

bool PieceWriter::flush()
{
    if (m_buffer.empty())
        return true;
    if (!writeAll(m_fd, m_buffer.data(), m_buffer.size()))
        return false;
    m_onDisk += m_buffer.size();
    m_buffer.clear();
    return true;
}

bool PieceWriter::overwrite(uint64_t offset, std::span<const uint8_t> bytes)
{
    if (offset > size() || bytes.size() > size() - offset)
        return false;
    // What is still in the buffer is changed there; the rest where it lies on disk.
    size_t done = 0;
    while (done < bytes.size() && offset + done < m_onDisk) {
        const size_t n = size_t(std::min<uint64_t>(bytes.size() - done, m_onDisk - (offset + done)));
        const ssize_t wrote = ::pwrite(m_fd, bytes.data() + done, n, off_t(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    if (done < bytes.size())
        std::memcpy(m_buffer.data() + (offset + done - m_onDisk), bytes.data() + done, bytes.size() - done);
    return true;
}

bool replaceFileInPieces(const std::string& path, bool clearRO, const std::function<bool(PieceWriter&)>& fill)
{
    return replaceThroughTemporary(path, clearRO, [&](int fd) {
        PieceWriter writer(fd);
        return fill(writer) && writer.flush();
    });
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes, bool clearRO)
{
    return replaceFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        clearRO);
}

bool renameNoReplace(const std::string& fromGiven, const std::string& toGiven)
{
    const std::string from = systemPath(fromGiven), to = systemPath(toGiven);
    if (refusedWrite(from) || refusedWrite(to))
        return false;
    if (from == to)
        return exists(from);
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != ENOSYS && errno != EINVAL)
        return false;
#endif
    // A file system without renameat2: a hard link fails on an existing target.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

bool copyFile(const std::string& from, const std::string& to, bool noReplace, uint64_t maxBytes, CopyFailure* why)
{
    CopyFailure ignored;
    CopyFailure& failure = why ? *why : ignored;
    failure = {};
    const auto failedAt = [&](const std::string& path, FileProblem problem) {
        failure.path = path;
        failure.problem = problem;
        return false;
    };
    if (noReplace && exists(to))
        return failedAt(to, FileProblem::None);
    File source = openRegular(from, "rb");
    struct stat st;
    if (!source || ::fstat(fileno(source.get()), &st) != 0) {
        const FileProblem problem = readProblem(from, maxBytes);
        return failedAt(resolveCaseInsensitive(from), problem == FileProblem::None ? FileProblem::Unreadable : problem);
    }
    // A file still growing is copied as it was when it opened.
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > maxBytes) {
        failure.size = size;
        return failedAt(resolveCaseInsensitive(from), FileProblem::TooLarge);
    }
    bool readFailed = false;
    const bool copied = replaceThroughTemporary(to, false, [&](int out) {
        const int in = fileno(source.get());
        std::vector<uint8_t> buffer(size_t(256) << 10);
        for (uint64_t left = size; left > 0;) {
            const ssize_t got = ::read(in, buffer.data(), size_t(std::min<uint64_t>(left, buffer.size())));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                readFailed = true;   // the file shrank, or the disk failed
                return false;
            }
            if (!writeAll(out, buffer.data(), size_t(got)))
                return false;
            left -= uint64_t(got);
        }
        return true;
    });
    if (copied)
        return true;
    if (readFailed)
        return failedAt(resolveCaseInsensitive(from), FileProblem::Unreadable);
    return failedAt(to, writeProblem(to));
}

bool removeFile(const std::string& given)
{
    const std::string path = systemPath(given);
    return !refusedWrite(path) && ::unlink(path.c_str()) == 0;
}

bool isReadOnly(const std::string& given)
{
    const std::string path = systemPath(given);
    struct stat st;
    return statPath(path, st) && (st.st_mode & S_IWUSR) == 0 && !refusedRead(path);
}

bool setReadOnly(const std::string& given, bool readOnly)
{
    const std::string path = systemPath(given);
    // chmod follows a link: the mode of whatever it names would change.
    if (refusedWrite(path))
        return false;
    struct stat st;
    if (!statPath(path, st))
        return false;
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(path.c_str(), mode) == 0;
}

bool makeDirectories(const std::string& given)
{
    const std::string path = systemPath(given);
    if (path.empty() || refusedWrite(path))
        return false;
    if (isDirectory(path))
        return true;
    std::string parent = parentFolder(path);
    if (!parent.empty() && parent != path && !makeDirectories(parent))
        return false;
    return ::mkdir(path.c_str(), 0777) == 0 || isDirectory(path);
}

bool matchesPattern(std::string_view name, std::string_view pattern)
{
    // Iterative wildcard match with one backtrack point: linear in practice.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

namespace {
template <typename Keep>
std::vector<std::string> listEntries(const std::string& given, Keep keep)
{
    const std::string folder = systemPath(given);
    std::vector<std::string> out;
    if (!folder.empty() && refusedRead(folder))
        return out;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return out;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (keep(name))
            out.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

std::vector<std::string> listFiles(const std::string& folder, std::string_view pattern)
{
    return listEntries(folder, [&](const std::string& name) {
        return matchesPattern(name, pattern) && isRegularFile(join(folder, name));
    });
}

std::vector<std::string> listFolders(const std::string& folder)
{
    return listEntries(folder, [&](const std::string& name) { return isDirectory(join(folder, name)); });
}

std::string resolveCaseInsensitive(const std::string& given)
{
    const std::string path = systemPath(given);
    // Only the letter case is looked up here; whether the path leads through a link is
    // decided where it is read or written.
    struct stat st;
    if (path.empty() || statPath(path, st))
        return path;
    std::string parent = parentFolder(path);
    std::string name = fileName(path);
    std::string base;
    if (parent.empty())
        base.assign(1, path.front() == '/' ? '/' : '.');
    else
        base = resolveCaseInsensitive(parent);
    // Not even the names in a folder reached through a guarded link are looked at.
    if (linkBelowGuardedFolder(base))
        return path;
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return path;
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        // An entry an older build named in Windows-1252 bytes answers to its UTF-8 spelling.
        if (equalNoCase(e->d_name, name) ||
            (!text::isUtf8(e->d_name) && equalNoCase(text::utf8FromWindows1252(e->d_name), name))) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    if (found.empty())
        return path;
    return parent.empty() && path.front() != '/' ? found : join(base, found);
}

std::string currentFolder()
{
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool setCurrentFolder(const std::string& path) { return ::chdir(systemPath(path).c_str()) == 0; }

} // namespace tolva::fs
