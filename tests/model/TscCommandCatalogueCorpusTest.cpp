// Mutated catalogues and value-name files: the parsers stay inside their buffers and every
// entry they fill keeps its limits.
#include "model/EmbeddedResources.h"
#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tools/SampleContent.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace tolva::model;
using namespace tolva::tools;

namespace {

// Corpus files live under the source tree named by TOLVA_SOURCE_DIR, or under the current folder
// when it is unset.
std::string corpusFolder()
{
    const char* source = std::getenv("TOLVA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/model/corpus/catalogue";
}

// The seeds are the built-in catalogue resource when it loads, the sample value-name text and
// every .txt file in the corpus folder. Both tests feed every seed to their parser.
std::vector<std::string> seeds()
{
    std::vector<std::string> out;
    size_t length = 0;
    auto builtIn = LoadRcData("15", length);
    if (builtIn)
        out.emplace_back(reinterpret_cast<const char*>(builtIn.get()), length);
    out.push_back(sample::tscArgNamesText());
    for (const std::string& name : tolva::fs::listFiles(corpusFolder(), "*.txt"))
        if (auto text = tolva::fs::readTextFile(corpusFolder() + "/" + name))
            out.push_back(*text);
    return out;
}

// Byte changes that matter to a line parser: separators, line ends, digits, signs, cuts.
std::string mutate(const std::string& seed, std::mt19937& rng)
{
    // sizeof kSpecial is 11: the list has no terminator, and the NUL is one of its characters.
    static const char kSpecial[] = {'\t', '\n', '\r', '<', '#', '-', ' ', '9', '0', '\0', 'x'};
    std::string s = seed;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        // An empty string uses position 0, where insert still works and erase and resize change
        // nothing.
        size_t at = s.empty() ? 0 : rng() % s.size();
        switch (rng() % 6) {
        case 0:
            if (!s.empty())
                s[at] = kSpecial[rng() % sizeof kSpecial];
            break;
        case 1:
            s.insert(at, 1, kSpecial[rng() % sizeof kSpecial]);
            break;
        case 2:
            // erase stops at the string's end when fewer characters remain.
            s.erase(at, 1 + rng() % 16);
            break;
        case 3:
            // Runs of up to 300 letters push fields past their fixed lengths.
            s.insert(at, std::string(1 + rng() % 300, static_cast<char>('A' + rng() % 26)));
            break;
        case 4:
            s.resize(at);
            break;
        default:
            if (!s.empty())
                s[at] = static_cast<char>(rng());
            break;
        }
    }
    return s;
}

// Limits that every parsed entry must keep, whatever the input.
void expectEntryWithinLimits(const TscCommandEntry& e)
{
    ASSERT_GE(e.argCount, 0);
    ASSERT_LE(e.argCount, kTscMaxArgs);
    // The code holds at most four characters before its terminator.
    ASSERT_LT(strnlen(e.code, sizeof e.code), 5u);
    ASSERT_LT(strnlen(e.shortName, sizeof e.shortName), sizeof e.shortName);
    ASSERT_LT(strnlen(e.description, sizeof e.description), sizeof e.description);
    for (TscArgType t : e.argTypes)
        ASSERT_LT(t, TSC_ARG_TYPE_COUNT);
    ASSERT_EQ(e.code[0], '<');
}

} // namespace

TEST(TscCatalogueCorpus, MutatedCataloguesKeepEveryLimit)
{
    const std::vector<std::string> inputs = seeds();
    ASSERT_GE(inputs.size(), 6u);
    std::mt19937 rng(1234);
    // One table is reused for all inputs, so stale entries from earlier parses lie below the start
    // index.
    std::vector<TscCommandEntry> entries(kTscMaxCommands);
    tolva::console::Capture quiet;
    for (const std::string& seed : inputs)
        for (int i = 0; i < 400; ++i) {
            std::string text = i == 0 ? seed : mutate(seed, rng);
            // Parsing starts at 0, 200 or 400, as a later pass appends after earlier entries. The
            // returned count must never drop below the start or pass the table size.
            int start = static_cast<int>(rng() % 3) * 200;
            auto r = ParseTscCatalogueText(text, entries.data(), kTscMaxCommands, start);
            ASSERT_GE(r.count, start);
            ASSERT_LE(r.count, kTscMaxCommands);
            for (int k = start; k < r.count; ++k)
                expectEntryWithinLimits(entries[k]);
        }
}

TEST(TscCatalogueCorpus, MutatedValueNameFilesKeepEveryLimit)
{
    const std::vector<std::string> inputs = seeds();
    std::mt19937 rng(99);
    for (const std::string& seed : inputs)
        for (int i = 0; i < 300; ++i) {
            // Cleared before each read, so the limits of each input are checked alone.
            ClearTscArgNames();
            ReadTscArgNames(i == 0 ? seed : mutate(seed, rng));
            for (const TscArgNameBlock& b : g_TscArgNames) {
                // -1 is what a block with a count of 0 leaves; lastIndex is otherwise the highest
                // filled slot.
                ASSERT_GE(b.lastIndex, -1);
                ASSERT_LT(b.lastIndex, kTscArgNamesPerType);
                for (const auto& name : b.names)
                    ASSERT_LT(strnlen(name, sizeof name), sizeof name);
            }
        }
}
