/*
 * A uniquely named temporary folder under TMPDIR, or /tmp, that is removed with everything in it
 * when destroyed, plus helpers that write, read and list files for tests.
 */
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string_view>
#include <dirent.h>
#include <iterator>
#include <vector>

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR is treated as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tolva-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable buffer ending in a null.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        ADD_FAILURE() << "cannot create a temporary folder";
    m_path = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Read-only files left by a test must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // Also reports through ec rather than throwing.
    std::filesystem::remove_all(m_path, ec);
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // False when the file could not be opened or the write failed; an empty string written to an
    // opened file still gives true.
    return static_cast<bool>(f);
}

std::string readBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A missing file reads as an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> out;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                out.emplace_back(e->d_name);
        ::closedir(d);
    }
    // Sorted because readdir returns entries in no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}
