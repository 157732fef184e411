// Mutated character files of every version: the loader never reads outside the file, a
// load that fails changes nothing, and one that succeeds leaves a model within its limits.
#include "model/CustomPlayer.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/CharacterFile.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tolva::model;

namespace {

std::string corpusFolder()
{
    const char* source = std::getenv("TOLVA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/model/corpus/character";
}

// Files of every version, built here (and written into the committed corpus by the
// disabled test at the end).
std::vector<std::string> builtSeeds()
{
    std::vector<std::string> out;
    for (int v = 1; v <= tolva::model::kCharacterFileVersion + 1; ++v)
        out.push_back(BuildCharacterFile(SampleCharacterSpec(v)));
    // Counts at their widest.
    CharacterFileSpec wide = SampleCharacterSpec(tolva::model::kCharacterFileVersion);
    wide.sounds.assign(70, {"s", 1});
    wide.faces.resize(12);
    out.push_back(BuildCharacterFile(wide));
    out.push_back(BuildCharacterFile(FullCharacterSpec()));
    return out;
}

// The files kept in the corpus folder (the built ones, and any the fuzz target found).
std::vector<std::string> committedSeeds()
{
    std::vector<std::string> out;
    for (const std::string& name : tolva::fs::listFiles(corpusFolder(), "*.qvchar"))
        if (auto bytes = tolva::fs::readFile(corpusFolder() + "/" + name))
            out.emplace_back(bytes->begin(), bytes->end());
    return out;
}

std::string mutate(const std::string& seed, std::mt19937& rng)
{
    std::string s = seed;
    int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        size_t at = 7 + rng() % (s.size() > 7 ? s.size() - 7 : 1);
        if (at >= s.size())
            at = s.size() - 1;
        switch (rng() % 5) {
        case 0:
            s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8)));
            break;
        case 1:
            s[at] = static_cast<char>(0xFF);
            break;
        case 2:
            s.resize(at);
            break;
        case 3:
            s.insert(at, std::string(1 + rng() % 8, static_cast<char>(rng())));
            break;
        default:
            s[at] = static_cast<char>(rng());
            break;
        }
    }
    if (rng() % 8 == 0 && s.size() > 6)
        s[6] = static_cast<char>(rng() % 20);   // another version byte
    return s;
}

void expectWithinLimits(const CustomPlayer& p)
{
    ASSERT_LE(p.customFrameCount(), tolva::model::kMaxCustomFrames);
    ASSERT_LE(p.soundCount(), tolva::model::kMaxCustomSounds);
    for (int i = 0; i < 4; ++i) {
        ASSERT_GE(p.boxA[i], i % 2 == 0 ? 5 : 8);
        ASSERT_LE(p.boxA[i], 24);
    }
    for (const PlayerSound& s : p.sounds)
        ASSERT_TRUE(s.kind == 0 || s.kind == 1);
    for (const PlayerAnimation& a : p.animations) {
        ASSERT_TRUE(a.aliasOf == -1 || a.aliasOf == tolva::model::kNoAlias || (a.aliasOf >= 0 && a.aliasOf < tolva::model::kAnimationKindCount));
        uint32_t lastKey = 0;
        for (size_t k = 0; k < a.Keyframes().size(); ++k) {
            const PlayerKeyframe& kf = a.Keyframes()[k];
            ASSERT_NE(p.GetFrameRect(kf.frame), nullptr) << "frame " << kf.frame;
            ASSERT_LE(kf.value, 0xFFFE);
            if (k > 0) {
                ASSERT_GT(kf.key, lastKey);
            }
            lastKey = kf.key;
        }
    }
    (void)const_cast<CustomPlayer&>(p).GetAnimation(0, true);
}

} // namespace

TEST(CustomPlayerCorpus, MutatedFilesLoadSafelyOrNotAtAll)
{
    std::vector<std::string> inputs = builtSeeds();
    const std::vector<std::string> committed = committedSeeds();
    // A folder that is missing or empty would check nothing of what it is meant to keep.
    ASSERT_GE(committed.size(), inputs.size()) << "no character seeds in " << corpusFolder();
    inputs.insert(inputs.end(), committed.begin(), committed.end());
    std::mt19937 rng(4242);
    tolva::console::Capture quiet;
    int loaded = 0, failed = 0;
    for (const std::string& seed : inputs)
        for (int i = 0; i < 150; ++i) {
            std::string bytes = i == 0 ? seed : mutate(seed, rng);
            CustomPlayer p;
            p.name = "before";
            bool ok = p.LoadPlayerFromBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                                            "corpus/x.qvchar");
            if (ok) {
                ++loaded;
                expectWithinLimits(p);
            } else {
                ++failed;
                ASSERT_EQ(p.name, "before");
                ASSERT_EQ(p.customFrameCount(), 0);
            }
            if (HasFatalFailure())
                return;
        }
    // The mutations reach both outcomes.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(failed, 100);
}

// Writes the built seeds into the committed corpus; run by hand after a format change.
TEST(CustomPlayerCorpus, DISABLED_WriteSeeds)
{
    std::vector<std::string> built = builtSeeds();
    ASSERT_TRUE(tolva::fs::makeDirectories(corpusFolder()));
    for (size_t i = 0; i < built.size(); ++i) {
        std::string name = corpusFolder() + "/built_" + std::to_string(i) + ".qvchar";
        ASSERT_TRUE(tolva::fs::replaceFileAtomically(name, built[i]));
    }
}
