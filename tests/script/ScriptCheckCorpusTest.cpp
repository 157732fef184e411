// Seed scripts and their mutations through the syntax check, the colouring and the event
// search: both checkers agree, every fault is well formed and the searches end.
#include "platform/fs.h"
#include "tools/fuzz/TscCheckOracle.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace tolva::tools;
using namespace tolva::model;

namespace {

std::string corpusFolder()
{
    const char* source = std::getenv("TOLVA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/script/corpus";
}

// Changes that matter to the language: headers, codes, digits, signs, blanks, line ends, cuts.
std::string mutate(const std::string& seed, std::mt19937& rng)
{
    static const char pieces[] = "#<:0123456789 +-\n\r\tA\0";
    std::string out = seed;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !out.empty(); ++e) {
        const size_t at = rng() % out.size();
        switch (rng() % 4) {
        case 0: out[at] = pieces[rng() % (sizeof pieces - 1)]; break;
        case 1: out.insert(at, 1, pieces[rng() % (sizeof pieces - 1)]); break;
        case 2: out.erase(at, 1 + rng() % 5); break;
        default: out.resize(at); break;
        }
    }
    return out;
}

TEST(ScriptCheckCorpus, SeedsAndMutationsKeepEveryRule)
{
    auto catalogue = std::make_unique<TscCommandInfo>();
    catalogue->count = tolva::model::ParseTscCatalogueText(tscoracle::kCatalogue, catalogue->entries.data(), tolva::model::kTscMaxCommands, 0).count;
    std::vector<std::string> seeds;
    for (const std::string& name : tolva::fs::listFiles(corpusFolder(), "*.tsc"))
        if (auto text = tolva::fs::readTextFile(corpusFolder() + "/" + name))
            seeds.push_back(*text);
    ASSERT_GE(seeds.size(), 4u);
    std::mt19937 rng(2024);
    for (const std::string& seed : seeds) {
        EXPECT_EQ(tscoracle::checkAll(seed, *catalogue), "") << seed;
        for (int i = 0; i < 300; ++i) {
            const std::string text = mutate(seed, rng);
            const std::string broken = tscoracle::checkAll(text, *catalogue);
            ASSERT_EQ(broken, "") << text;
        }
    }
}

} // namespace
