// Loading the sample mod's code through the host (game program, redirection of its
// services, initialisation, the mod's library and its registrations) and unloading it,
// against a bare dlopen and dlclose of the same two libraries.
#include "modhost/ModCodeHost.h"
#include "platform/console.h"
#include "tools/GameInstall.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <filesystem>
#include <string>

using namespace tolva::modhost;
using namespace tolva::tools;
using namespace tolva::model;

namespace {
const std::string& gameFolder()
{
    static const std::string folder = [] {
        std::string f = std::filesystem::temp_directory_path().string() + "/tolva-bench-modhost";
        std::filesystem::remove_all(f);
        InstallGameFiles(f, "BenchMod");
        return f;
    }();
    return folder;
}

void BareOpenAndClose(benchmark::State& state)
{
    const std::string game = gameFolder() + "/Merrowin.exe";
    const std::string mod = gameFolder() + "/BenchMod/BenchMod.so";
    for (auto _ : state) {
        void* g = ::dlopen(game.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* m = ::dlopen(mod.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!g || !m) {
            state.SkipWithError("dlopen failed");
            break;
        }
        ::dlclose(m);
        ::dlclose(g);
    }
}
BENCHMARK(BareOpenAndClose)->Unit(benchmark::kMicrosecond);

void HostLoadAndUnload(benchmark::State& state)
{
    const std::string mod = gameFolder() + "/BenchMod";
    ModCodeHost host;
    tolva::console::Capture console;
    for (auto _ : state) {
        if (!host.LoadModCode(mod, true, ModCodeConsent::Given)) {
            state.SkipWithError("load failed");
            break;
        }
        host.Unload();
        console.clear();
    }
}
BENCHMARK(HostLoadAndUnload)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
