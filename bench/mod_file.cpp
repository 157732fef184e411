// Saving and loading a mod with the full default tables and 110 maps, against writing and
// reading the same number of bytes with plain stdio in the same run, and the load against
// reading the file and filling the records it keeps.
#include "model/ModConfigResource.h"
#include "model/ModFile.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace tolva::model;

namespace {

template <size_t N>
void put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

struct BenchMod {
    TempDir dir;
    ModConfigResource mod;
    size_t bytes = 0;

    BenchMod()
    {
        std::filesystem::create_directories(dir.path() + "/Music");
        mod.path = dir.path();
        mod.SetTitle("Benchmark Mod");
        mod.SetAuthor("Bench");
        mod.ResetDefaultTables();
        for (int i = 0; i < 12; ++i) {
            ModNameSlot s;
            put(s.name, "Name" + std::to_string(i));
            mod.backgrounds.push_back(s);
            mod.tilesets.push_back(s);
            mod.spritesheets.push_back(s);
        }
        for (int i = 0; i < 15; ++i)
            mod.AddArea("Area " + std::to_string(i));
        for (int i = 0; i < 43; ++i)
            mod.AddMusic("Song" + std::to_string(i), 1);
        for (int i = 0; i < 110; ++i) {
            QVMOD_MAP_STRUCT m;
            put(m.file, "Map" + std::to_string(i));
            put(m.caption, "Caption of map " + std::to_string(i));
            m.background = i % 12;
            m.tileset = (i + 3) % 12;
            m.spritesheet1 = i % 12;
            m.spritesheet2 = (i + 1) % 12;
            m.area = i % 15;
            m.scrollType = static_cast<uint8_t>(i % 8);
            mod.maps.push_back(m);
        }
        mod.Save(false);
        bytes = std::filesystem::file_size(dir.file(tolva::model::kModFullFileName));
    }
};

BenchMod& benchMod()
{
    static BenchMod m;
    return m;
}

void BM_ModSave(benchmark::State& state)
{
    auto& b = benchMod();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.mod.Save(false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes));
}

void BM_ModLoad(benchmark::State& state)
{
    auto& b = benchMod();
    ModConfigResource loaded;
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded.Load(b.dir.path(), false, false, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes));
}

void BM_BaselineFwrite(benchmark::State& state)
{
    auto& b = benchMod();
    std::vector<char> data(b.bytes, 'x');
    std::string path = b.dir.file("baseline.bin");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes));
}

void BM_BaselineFread(benchmark::State& state)
{
    auto& b = benchMod();
    std::vector<char> data(b.bytes, 'x');
    std::string path = b.dir.file("baseline.bin");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), out);
    std::fclose(out);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(data.data(), 1, data.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes));
}

// The floor of a load: the file read and the records it keeps filled. The records are those
// a load of this file holds (lists of maps, areas, music, weapons, bullets and NPC types
// with their acts and properties), copied from a loaded mod.
void BM_BaselineFreadAndFill(benchmark::State& state)
{
    auto& b = benchMod();
    ModConfigResource loaded;
    loaded.Load(b.dir.path(), false, false, false);
    const std::string path = b.dir.file(tolva::model::kModFullFileName);
    std::vector<char> data(b.bytes);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(data.data(), 1, data.size(), f));
        std::fclose(f);
        ModConfigResource filled = loaded;
        benchmark::DoNotOptimize(filled.npcs.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes));
}

} // namespace

BENCHMARK(BM_ModSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineFwrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineFread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineFreadAndFill)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
