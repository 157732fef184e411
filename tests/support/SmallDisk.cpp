/*
 * Linux mounts behind test folders. MountedFolder makes a mount point inside its TempDir and
 * detaches whatever got mounted there when it is destroyed; FullDisk mounts a 64 KiB tmpfs and
 * fill() writes until the disk runs out; ReadOnlyFolder bind-mounts a source and seal() remounts
 * it read-only. m_mounted records whether mounting succeeded and gates fill, seal and the unmount.
 */
#include "tests/support/SmallDisk.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// m_dir is declared before m_mount, so its path exists when m_mount is built from it.
MountedFolder::MountedFolder() : m_mount(m_dir.path() + "/mount")
{
    ::mkdir(m_mount.c_str(), 0755);
}

MountedFolder::~MountedFolder()
{
    if (m_mounted)
        ::umount2(m_mount.c_str(), MNT_DETACH);
}

FullDisk::FullDisk()
{
    // No set-user-id programs and no device files on the small disk.
    m_mounted = ::mount("tolva-full", m_mount.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
}

bool FullDisk::fill()
{
    if (!m_mounted)
        return false;
    const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    char block[4096] = {};
    // Blocks, then single bytes for what a block no longer fits into.
    for (size_t size = sizeof block; size > 0; size /= 2)
        while (::write(fd, block, size) == ssize_t(size)) {
        }
    // Only "no space left" counts as full; errno comes from the last failing write.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder) : m_source(folder.empty() ? m_dir.path() + "/source" : folder)
{
    if (folder.empty())
        ::mkdir(m_source.c_str(), 0755);
    else
        m_mount = folder;
    // Given a folder, source and mount are the same path, bound over itself.
    m_mounted = ::mount(m_source.c_str(), m_mount.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool ReadOnlyFolder::seal()
{
    // A bind mount only turns read-only through this second remount with MS_BIND and MS_RDONLY
    // together.
    return m_mounted &&
           ::mount(nullptr, m_mount.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}
