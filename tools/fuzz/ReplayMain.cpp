// Runs a fuzz target's input function over files, without libFuzzer: every file of each
// folder given (or each file given). Used by the test suite over the committed seeds, so
// that an input that once crashed stays a test, then over the inputs of real size the
// target makes (FuzzSupport.h); with --write-seeds <folder> it writes those instead. Fails
// when it finds no input at all.
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace tolva::tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
bool replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const fuzz::SeedMaker maker = fuzz::generatedSeedMaker();
    if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
        std::filesystem::create_directories(argv[2]);
        int written = 0;
        for (const auto& [name, bytes] : maker ? maker() : fuzz::GeneratedSeeds{}) {
            std::ofstream out(std::filesystem::path(argv[2]) / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", name.c_str());
                return 1;
            }
            ++written;
        }
        std::printf("%d seeds written\n", written);
        return 0;
    }
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) {
                    if (!replay(entry.path()))
                        return 1;
                    ++count;
                }
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            if (!replay(arg))
                return 1;
            ++count;
        } else {
            std::fprintf(stderr, "no such seed file or folder: %s\n", argv[i]);
            return 1;
        }
    }
    if (maker)
        for (const auto& [name, bytes] : maker()) {
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++count;
        }
    if (count == 0) {
        std::fprintf(stderr, "no seeds found\n");
        return 1;
    }
    std::printf("%d seeds replayed\n", count);
    return 0;
}
