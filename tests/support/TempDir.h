#pragma once
// A fresh folder below $TMPDIR for one test, removed with everything in it afterwards.
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Small file helpers for fixtures.
// The names a folder holds, sorted, as the bytes the system gives (without "." and "..").
std::vector<std::string> folderEntries(const std::string& folder);
bool writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);
