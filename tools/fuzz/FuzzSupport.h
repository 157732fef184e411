#pragma once
// Shared by the fuzz targets: a scratch file for readers that take a path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

// Writes the input to a file of this process below $TMPDIR (or /tmp) and returns its path;
// the same file is reused for every input.
inline std::string scratchFile(const uint8_t* data, size_t size, const char* extension)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolva-fuzz-" + std::to_string(::getpid()) + extension;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace fuzz
