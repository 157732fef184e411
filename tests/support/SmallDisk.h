#pragma once
// Folders on file systems of their own, for the failures a user's disk gives: a disk that is
// full (a tmpfs of a few KiB, filled to its last byte) and a folder on a read-only mount (a
// read-only bind mount, which stops root too, where a mode would not). Both need the right
// to mount (root in the test sandbox); without it available() is false and the test skips.
#include "tests/support/TempDir.h"

#include <string>

class MountedFolder {
public:
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;
    ~MountedFolder();

    bool available() const { return m_mounted; }
    const std::string& path() const { return m_mount; }
    std::string file(const std::string& name) const { return m_mount + "/" + name; }

protected:
    MountedFolder();
    TempDir m_dir;
    std::string m_mount;
    bool m_mounted = false;
};

// A tmpfs of a few KiB; fill() writes a file that takes its last free byte, so every write
// after it fails with "no space left on the device". Files written before fill() stay.
class FullDisk : public MountedFolder {
public:
    FullDisk();
    bool fill();
};

// A folder that holds what setUp() put into it beside the mount, then made read-only.
class ReadOnlyFolder : public MountedFolder {
public:
    // A new folder of its own; or, given a folder, that folder bound over itself, so that
    // what it holds becomes read-only in place.
    explicit ReadOnlyFolder(const std::string& folder = {});
    const std::string& source() const { return m_source; }
    // The folder the mount shows, writable until seal() (the given folder itself).
    // Makes the mount read-only (what was written to source() until then shows in path()).
    bool seal();

private:
    std::string m_source;
};
