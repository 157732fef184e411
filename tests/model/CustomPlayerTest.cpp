/*
 * Exercises the character model from its static tables outward: the frame, sound slot, face and
 * animation kind tables; the defaults a new or reset character holds; and file loading of every
 * version, where odd values are clamped or dropped and bad files fail while leaving the earlier
 * load in place. File tests go through CharacterFileTest, which writes the built bytes into its
 * own temporary folder and loads them back by path, so the folder a load records can be compared
 * with that folder. Later tests cover editing custom frames and sounds, keyframe ordering with
 * deferred recounts, alias chains, the global list of linked characters and the name hash.
 */
#include "model/CustomPlayer.h"
#include "platform/console.h"
#include "tests/support/CharacterFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace tolva::model;

namespace {

// Expected default sound for each slot, checked both against a new character and against loaded
// files, where the sample spec overrides only a few slots depending on the version.
const int32_t kDefaultSlots[kSoundSlotCount] = {4, 3, 2, 6, 0, 27, 28, 29, 1, 30, 31, 5, 0xFFFF, 0xFFFF};

// Each test gets a fresh TempDir, so files written by one test never reach another.
class CharacterFileTest : public ::testing::Test {
protected:
    // Writes the file and loads it into a fresh character.
    bool load(const std::string& bytes, CustomPlayer& player, const std::string& file = "Player.qvchar")
    {
        // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
        // returning void; a failed write is recorded and the load is still tried.
        EXPECT_TRUE(writeBytes(m_dir.file(file), bytes));
        return player.LoadPlayer(m_dir.file(file));
    }
    TempDir m_dir;
};

} // namespace

TEST(CustomPlayerTables, MeetTheirCountsAndFlags)
{
    // Identifiers of the frames flagged kFrameHoldsWeapon, in table order; comparing whole vectors
    // checks both which frames are flagged and their order.
    const char* const held[] = {
        "FRAME_IDLE", "FRAME_WALK_1", "FRAME_WALK_2", "FRAME_LOOK_UP", "FRAME_LOOK_UP_WALK_1", "FRAME_LOOK_UP_WALK_2",
        "FRAME_LOOK_DOWN", "FRAME_SEARCH", "FRAME_CARRIED_IDLE", "FRAME_CARRIED_LOOK_UP", "FRAME_CARRIED_LOOK_DOWN",
        "FRAME_JUMP", "FRAME_JUMP_LOOK_UP", "FRAME_JUMP_LOOK_DOWN", "FRAME_FALL", "FRAME_FALL_LOOK_UP",
        "FRAME_FALL_LOOK_DOWN",
    };
    std::vector<std::string> heldFrames;
    // A set counts distinct ids, so the size checks below catch two entries sharing an id.
    std::set<uint32_t> ids;
    int boundFrames = 0;
    for (const AnimFrameInfo& f : gAnimFrameInfo) {
        ids.insert(f.id);
        if (f.flags & kFrameHoldsWeapon)
            heldFrames.push_back(f.identifier);
        boundFrames += (f.flags & kFrameSetsBoxBounds) ? 1 : 0;
        // Every built-in frame's default rectangle has a positive width.
        EXPECT_GT(f.defaultRect.right, f.defaultRect.left) << f.identifier;
    }
    EXPECT_EQ(ids.size(), 42u);
    EXPECT_EQ(heldFrames, std::vector<std::string>(std::begin(held), std::end(held)));
    EXPECT_GT(boundFrames, 0);

    // Slot i sits at index i and has id i + 1, so sound slot ids start at 1, not 0.
    for (int i = 0; i < kSoundSlotCount; ++i) {
        EXPECT_EQ(g_SoundSlotInfo[i].slot, i);
        EXPECT_EQ(g_SoundSlotInfo[i].id, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(g_SoundSlotInfo[i].defaultSound, kDefaultSlots[i]);
    }

    ids.clear();
    int later = 0;
    for (const FaceInfo& f : g_FaceInfo) {
        ids.insert(f.id);
        // A face first stored after version 6 needs a fallback face that exists by version 6;
        // loading an older file copies the fallback's rectangle, as the version test mirrors.
        if (f.firstVersion > 6) {
            ++later;
            EXPECT_GE(f.fallback, 0);
            EXPECT_LE(g_FaceInfo[f.fallback].firstVersion, 6);
        }
    }
    EXPECT_EQ(ids.size(), 9u);
    EXPECT_EQ(later, 4);

    ids.clear();
    for (const AnimKindInfo& k : g_AnimKindInfo)
        ids.insert(k.id);
    EXPECT_EQ(ids.size(), 99u);
    EXPECT_EQ(FindAnimKindById(g_AnimKindInfo[98].id), 98);
    EXPECT_EQ(FindFrameById(0xDEAD), -1);
}

TEST(CustomPlayerModel, NewAndResetCharactersHoldTheDefaults)
{
    CustomPlayer p;
    for (int i = 0; i < kSoundSlotCount; ++i)
        EXPECT_EQ(p.soundSlots[i], kDefaultSlots[i]);
    EXPECT_EQ(p.boxLow, (std::array<int32_t, 4>{8, 8, 8, 8}));
    EXPECT_EQ(p.boxHigh, (std::array<int32_t, 4>{24, 24, 24, 24}));
    EXPECT_EQ(p.boxA, (std::array<int32_t, 4>{5, 8, 5, 8}));
    EXPECT_EQ(p.boxB, (std::array<int32_t, 4>{8, 8, 8, 8}));
    for (int i = 0; i < kAnimationKindCount; ++i) {
        EXPECT_EQ(p.animations[i].kind, i);
        EXPECT_EQ(p.animations[i].aliasOf, kNoAlias);
        EXPECT_EQ(p.animations[i].flags, g_AnimKindInfo[i].initialFlags);
        EXPECT_EQ(p.animations[i].owner, &p);
    }
    // Frames 0 to 41 are the built-in ones, so with no custom frames index 42 is out of range, as
    // is any negative index; face index 9 is one past the nine faces.
    EXPECT_EQ(p.GetFrameRect(42), nullptr);
    EXPECT_EQ(p.GetFrameRect(-1), nullptr);
    EXPECT_NE(p.GetFrameRect(41), nullptr);
    EXPECT_EQ(p.GetFaceRect(9), nullptr);

    p.settingA = 5;
    p.boxA = {20, 20, 20, 20};
    // Reset must undo both plain settings and custom frames, back to the same defaults a new
    // character holds.
    p.AddCustomFrame("X", true);
    p.Reset();
    EXPECT_EQ(p.settingA, 0);
    EXPECT_EQ(p.customFrameCount(), 0);
    EXPECT_EQ(p.boxA, (std::array<int32_t, 4>{5, 8, 5, 8}));
    // Frame index and the y of frameOffsetA that Reset puts there; every x is 0, and frames 0 and
    // 8 stand for the frames left at zero.
    const std::pair<int, int32_t> offsets[] = {{2, 1},   {3, 1},  {4, 4},  {5, 5},   {6, 5},  {7, -4},
                                               {21, 1},  {22, 1}, {23, 4}, {24, -4}, {36, 1}, {37, 4},
                                               {38, -4}, {39, 1}, {40, 5}, {41, -5}, {0, 0},  {8, 0}};
    for (auto [frame, y] : offsets) {
        EXPECT_EQ(p.frameOffsetA[frame].y, y) << "frame " << frame;
        EXPECT_EQ(p.frameOffsetA[frame].x, 0);
    }
}

TEST_F(CharacterFileTest, EveryVersionReadsItsFields)
{
    // Every version loads; only version 17 loads without the mismatch message, and older files
    // still succeed after logging it.
    for (int v = 1; v <= 17; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        CharacterFileSpec spec = SampleCharacterSpec(v);
        CustomPlayer p;
        tolva::console::Capture cap;
        ASSERT_TRUE(load(BuildCharacterFile(spec), p));
        EXPECT_EQ(cap.contains("Character version mismatch (expected: 17, got: " + std::to_string(v) + ")"), v != 17);
        EXPECT_EQ(p.folder, m_dir.path());
        EXPECT_EQ(p.name, "Tester");
        EXPECT_EQ(p.info, "A test character");
        // The four settings appear in version 3 and version 4 files; before that they stay 0, and
        // boxA keeps its default.
        EXPECT_EQ(p.settingA, v >= 3 ? 11 : 0);
        EXPECT_EQ(p.settingB, v >= 3 ? 22 : 0);
        EXPECT_EQ(p.settingC, v >= 4 ? 33 : 0);
        EXPECT_EQ(p.settingD, v >= 4 ? 44 : 0);
        EXPECT_EQ(p.boxA, v >= 3 ? (std::array<int32_t, 4>{6, 9, 6, 9}) : (std::array<int32_t, 4>{5, 8, 5, 8}));

        int32_t slots[kSoundSlotCount];
        std::copy(std::begin(kDefaultSlots), std::end(kDefaultSlots), slots);
        // The sample spec overrides slots 0 and 1 in versions 14 and 15, and slots 0 and 13 from
        // version 16; every other slot keeps its default.
        if (v == 14 || v == 15) {
            slots[0] = 40;
            slots[1] = 42;
        } else if (v >= 16) {
            slots[0] = 40;
            slots[13] = 41;
        }
        for (int i = 0; i < kSoundSlotCount; ++i)
            EXPECT_EQ(p.soundSlots[i], slots[i]) << "slot " << i;

        // Sample built-in frame i is 16 wide from x = 2i, spanning y 40 to 60; offsets A, B and C
        // are read from versions 6, 11 and 12, and before that B and C take the table defaults.
        for (int i = 0; i < kBuiltInFrameCount; ++i) {
            EXPECT_EQ(*p.GetFrameRect(i), (PlayerRect{2 * i, 40, 2 * i + 16, 60}));
            EXPECT_EQ(p.frameOffsetA[i], (v >= 6 ? PlayerPoint{i, -i} : PlayerPoint{}));
            EXPECT_EQ(p.frameOffsetB[i], (v >= 11 ? PlayerPoint{100 + i, 200 + i} : gAnimFrameInfo[i].defaultOffsetB));
            EXPECT_EQ(p.frameOffsetC[i], (v >= 12 ? PlayerPoint{300 + i, 400 + i} : gAnimFrameInfo[i].defaultOffsetC));
        }

        // A version 1 file holds no face rectangles, so all stay empty; from version 2, face i
        // starts at x = 48i. A face newer than the file then takes its fallback's rectangle.
        PlayerRect faces[kFaceCount] = {};
        for (int i = 0; i < kFaceCount && v >= 2; ++i)
            faces[i] = {48 * i, 96 + i, 48 * i + 48, 96 + i + 48};
        for (int i = 0; i < kFaceCount; ++i)
            if (g_FaceInfo[i].firstVersion > v && g_FaceInfo[i].fallback >= 0)
                faces[i] = faces[g_FaceInfo[i].fallback];
        for (int i = 0; i < kFaceCount; ++i)
            EXPECT_EQ(*p.GetFaceRect(i), faces[i]) << "face " << i;

        // Custom frames, sounds and keyframes are only stored from version 8.
        if (v < 8) {
            EXPECT_EQ(p.customFrameCount(), 0);
            EXPECT_EQ(p.soundCount(), 0);
            EXPECT_EQ(p.animations[0].KeyframeCount(), 0);
            continue;
        }
        // Custom frames are numbered after the 42 built-in ones, so customFrames[1], "Bow", is
        // frame 43; before version 11 its flags carry the extra 0x800 bit.
        ASSERT_EQ(p.customFrameCount(), 2);
        const PlayerFrame& bow = p.customFrames[1];
        EXPECT_EQ(bow.name, "Bow");
        EXPECT_EQ(bow.nameHash, PlayerNameHash("Bow"));
        EXPECT_EQ(bow.flags, v >= 11 ? 0x20u : 0x820u);
        EXPECT_EQ(*p.GetFrameRect(43), (PlayerRect{11, 12, 13, 14}));
        EXPECT_EQ(*p.GetFrameOffsetA(43), (PlayerPoint{15, 16}));
        // Before versions 11 and 12 the custom frame's offsets B and C come out as the fixed
        // points (4, 10) and (7, 3), not from the file.
        EXPECT_EQ(*p.GetFrameOffsetB(43), (v >= 11 ? PlayerPoint{17, 18} : PlayerPoint{4, 10}));
        EXPECT_EQ(*p.GetFrameOffsetC(43), (v >= 12 ? PlayerPoint{19, 20} : PlayerPoint{7, 3}));
        EXPECT_EQ(p.GetFrameRect(44), nullptr);
        ASSERT_EQ(p.soundCount(), 2);
        EXPECT_EQ(p.sounds[1].name, "yell");
        EXPECT_EQ(p.sounds[1].kind, 1);
        EXPECT_EQ(p.sounds[1].handle, -1);

        const PlayerAnimation& idle = p.animations[0];
        uint32_t idleFlags = g_AnimKindInfo[0].initialFlags & ~kAnimationLoops;
        if (v >= 13)
            idleFlags |= kAnimationSecondFlag;
        EXPECT_EQ(idle.flags, idleFlags);
        // The last two keyframe fields are read from version 10. totalLength is the sum of the
        // fourth fields: 4 + 6 + 8 = 18. The middle keyframe shows custom frame 43.
        uint16_t a = v >= 10 ? 3 : 0, b = v >= 10 ? 4 : 0;
        std::vector<PlayerKeyframe> expected = {
            {10, 0, 0xFFFE, 4, a, b},
            {20, 43, 7, 6, uint16_t(v >= 10 ? 5 : 0), uint16_t(v >= 10 ? 6 : 0)},
            {30, 1, 5, 8, uint16_t(v >= 10 ? 1 : 0), uint16_t(v >= 10 ? 2 : 0)},
        };
        EXPECT_EQ(idle.Keyframes(), expected);
        EXPECT_EQ(idle.totalLength, 18);
        EXPECT_EQ(p.animations[9].flags & kAnimationLoops, kAnimationLoops);
        EXPECT_EQ(p.animations[9].Keyframes().at(0).frame, 11);
        // Aliases are read from version 9: animation 1 then aliases 0, and GetAnimation with true
        // follows it there.
        EXPECT_EQ(p.animations[1].aliasOf, v >= 9 ? 0 : kNoAlias);
        EXPECT_EQ(p.GetAnimation(1, true), v >= 9 ? &p.animations[0] : &p.animations[1]);
        EXPECT_EQ(p.animations[1].flags & kAnimationLoops, 0u);
    }
}

TEST_F(CharacterFileTest, OddValuesLoadAsTheRulesSay)
{
    // Each case edits a fresh version 17 sample, loads it, and checks the character and the
    // captured console text.
    struct Case {
        const char* name;
        void (*edit)(CharacterFileSpec&);
        void (*check)(const CustomPlayer&, const std::string& console);
    };
    const Case cases[] = {
        {"boxA values are bounded",
         [](CharacterFileSpec& s) {
             // Even entries are bounded to 5..24 and odd ones to 8..24, so 0 rises to 5, 30 falls
             // to 24, 6 stays and 7 rises to 8.
             s.boxA[0] = 0;
             s.boxA[1] = 30;
             s.boxA[2] = 6;
             s.boxA[3] = 7;
         },
         [](const CustomPlayer& p, const std::string&) { EXPECT_EQ(p.boxA, (std::array<int32_t, 4>{5, 24, 6, 8})); }},
        {"boxB is clamped into the bounds of the frames",
         [](CharacterFileSpec& s) {
             // boxHigh comes from frames that set box bounds, so frame 30's larger rectangle
             // changes nothing; boxB then lands between boxLow (8 each) and boxHigh: 3 rises to 8,
             // 31 falls to 30, 19 stays, and 9 falls to 8.
             s.builtInFrames[0].rect = {0, 0, 40, 30};   // widest and tallest of the bounding frames
             s.builtInFrames[30].rect = {0, 0, 200, 200}; // sets no bounds
             s.boxB[0] = 3;
             s.boxB[1] = 31;
             s.boxB[2] = 19;
             s.boxB[3] = 9;
         },
         [](const CustomPlayer& p, const std::string&) {
             EXPECT_EQ(p.boxHigh, (std::array<int32_t, 4>{20, 30, 20, 8}));
             EXPECT_EQ(p.boxB, (std::array<int32_t, 4>{8, 30, 19, 8}));
         }},
        {"an unknown sound id is reported and skipped",
         [](CharacterFileSpec& s) { s.soundSlots = {{0x77, 9}, {2, 12}}; },
         [](const CustomPlayer& p, const std::string& console) {
             EXPECT_NE(console.find("ERROR: CustomPlayer::LoadPlayer() - Failed to resolve sound ID 0x0077!"),
                       std::string::npos);
             EXPECT_EQ(p.soundSlots[1], 12);
         }},
        {"ten faces still read the animations after them",
         [](CharacterFileSpec& s) { s.faces.push_back({g_FaceInfo[0].id, 999, 999}); },
         [](const CustomPlayer& p, const std::string&) {
             EXPECT_EQ(p.faceRects[0], (PlayerRect{0, 96, 48, 144}));
             EXPECT_EQ(p.animations[0].KeyframeCount(), 3);
         }},
        {"unknown frame, face and animation ids are dropped",
         [](CharacterFileSpec& s) {
             // File record 1 is dropped, so built-in frame 1 keeps an empty rectangle; file
             // animation record 1 holds kind 9's keyframes.
             s.builtInFrames[1].id = 0xBAD;   // keyframes naming record 1 show frame 0
             s.faces[2].id = 0xBAD;
             s.animations[1].kindId = 0xBAD;
         },
         [](const CustomPlayer& p, const std::string&) {
             EXPECT_EQ(p.frameRects[1], PlayerRect{});
             EXPECT_EQ(p.faceRects[2], PlayerRect{});
             EXPECT_EQ(p.animations[0].Keyframes().at(2).frame, 0);   // key 30 named record 1
             EXPECT_EQ(p.animations[9].KeyframeCount(), 0);
         }},
        {"the frame number one past the last shows frame 0",
         [](CharacterFileSpec& s) { s.animations[0].keyframes[0].fileFrame = kBuiltInFrameCount + 2; },
         [](const CustomPlayer& p, const std::string&) { EXPECT_EQ(p.animations[0].Keyframes().at(2).frame, 0); }},
        {"seventy sounds keep 63 and the fields after them",
         [](CharacterFileSpec& s) {
             // Only 63 sounds are kept and a warning is logged; frame 41 still reads as x 82 to 98
             // (2 × 41, plus 16), so the fields after the sounds are read at the right place.
             s.sounds.clear();
             for (int i = 0; i < 70; ++i) {
                 // Appended rather than "s" + ...: GCC 12 warns falsely about the latter.
                 std::string name = "s";
                 name += std::to_string(i);
                 s.sounds.push_back({name, static_cast<uint8_t>(i % 3)});
             }
         },
         [](const CustomPlayer& p, const std::string& console) {
             EXPECT_EQ(p.soundCount(), 63);
             EXPECT_EQ(p.sounds[62].name, "s62");
             EXPECT_EQ(p.sounds[2].kind, 1);   // a stored 2 is clamped
             EXPECT_EQ(p.frameRects[41], (PlayerRect{82, 40, 98, 60}));
             EXPECT_NE(console.find("WARNING"), std::string::npos);
         }},
        {"an unknown alias is none",
         [](CharacterFileSpec& s) { s.animations[2].aliasId = 0xBAD; },
         [](const CustomPlayer& p, const std::string&) {
             EXPECT_EQ(p.animations[1].aliasOf, -1);
             EXPECT_EQ(const_cast<CustomPlayer&>(p).GetAnimation(1, true), &p.animations[1]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterFileSpec spec = SampleCharacterSpec(17);
        c.edit(spec);
        CustomPlayer p;
        tolva::console::Capture cap;
        ASSERT_TRUE(load(BuildCharacterFile(spec), p));
        c.check(p, cap.text());
    }
}

TEST_F(CharacterFileTest, BadFilesFailAndLeaveTheCharacterAsItWas)
{
    const std::string good = BuildCharacterFile(SampleCharacterSpec(17));
    // Builds the sample with one count edited, so the file promises more records than it holds.
    auto withCounts = [](void (*edit)(CharacterFileSpec&)) {
        CharacterFileSpec spec = SampleCharacterSpec(17);
        edit(spec);
        return BuildCharacterFile(spec);
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"three bytes", "QVC", "ERROR: CustomPlayer::LoadPlayer() - Invalid magic!\r\n"},
        {"wrong magic", "QVCHAX" + good.substr(6), "ERROR: CustomPlayer::LoadPlayer() - Invalid magic!\r\n"},
        {"header only", good.substr(0, 7), "ends before its data"},
        {"animations promised but missing", withCounts([](CharacterFileSpec& s) { s.animationCount = 255; }),
         "ends before its data"},
        {"keyframes promised but missing", withCounts([](CharacterFileSpec& s) { s.firstKeyframeCount = 65535; }),
         "ends before its data"},
        {"faces promised but missing", withCounts([](CharacterFileSpec& s) {
             // Animations are cleared so the file ends right after the few faces it really has.
             s.faceCount = 200;
             s.animations.clear();
         }),
         "ends before its data"},
        {"sound slots promised but missing", withCounts([](CharacterFileSpec& s) {
             // Nothing follows the slot list, and cutting the file to 200 bytes makes the 2000
             // promised pairs run out.
             s.soundSlots.assign(2000, {1, 1});
             s.builtInFrames.clear();
             s.customFrames.clear();
             s.sounds.clear();
             s.faces.clear();
             s.animations.clear();
         }).substr(0, 200),
         "ends before its data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomPlayer p;
        // Each case first loads a good file, so the checks below prove a failed load leaves that
        // state untouched.
        ASSERT_TRUE(load(good, p, "good.qvchar"));
        tolva::console::Capture cap;
        EXPECT_FALSE(load(c.bytes, p, "bad.qvchar"));
        EXPECT_TRUE(cap.contains(c.message)) << cap.text();
        EXPECT_EQ(p.folder, m_dir.path());
        EXPECT_EQ(p.name, "Tester");
        EXPECT_EQ(p.customFrameCount(), 2);
        EXPECT_EQ(p.animations[0].KeyframeCount(), 3);
    }

    CustomPlayer p;
    tolva::console::Capture cap;
    // An unopenable path fails with the exact message, ending in CRLF, naming the path.
    EXPECT_FALSE(p.LoadPlayer(m_dir.file("missing.qvchar")));
    EXPECT_EQ(cap.text(), "ERROR: CustomPlayer::LoadPlayer() - Failed to open player file \"" +
                              m_dir.file("missing.qvchar") + "\"\r\n");
    EXPECT_FALSE(p.LoadPlayer(m_dir.path()));   // a folder never opens
}

TEST_F(CharacterFileTest, EveryCutOfAFileFails)
{
    // Versions 1, 8 and 17 cover files without and with custom frames, sounds and keyframes.
    for (int v : {1, 8, 17}) {
        SCOPED_TRACE("version " + std::to_string(v));
        const std::string whole = BuildCharacterFile(SampleCharacterSpec(v));
        CustomPlayer p;
        tolva::console::Capture cap;
        ASSERT_TRUE(load(whole, p));
        const auto* bytes = reinterpret_cast<const uint8_t*>(whole.data());
        // Every length from the seven header bytes up to one short of the whole file must fail and
        // keep the name from the full load.
        for (size_t n = 7; n < whole.size(); ++n) {
            ASSERT_FALSE(p.LoadPlayerFromBytes({bytes, n}, "cut.qvchar")) << n << " of " << whole.size() << " bytes";
            ASSERT_EQ(p.name, "Tester");
        }
    }
}

TEST_F(CharacterFileTest, CheckOnlyReadsTheHeader)
{
    CustomPlayer p;
    p.name = "Kept";
    // Only the six magic bytes and the version byte at index 6 are written.
    ASSERT_TRUE(writeBytes(m_dir.file("head.qvchar"), std::string("QVCHAR\x11", 7)));
    // With the second argument true, a header alone passes and the character is not touched, while
    // a full load of the same bytes fails ("header only" above).
    EXPECT_TRUE(p.LoadPlayer(m_dir.file("head.qvchar"), true));
    EXPECT_EQ(p.name, "Kept");
}

TEST(CustomPlayerModel, FolderIsThePathWithSlashesCutAtTheLast)
{
    TempDir dir;
    // The backslash in the file name counts as a separator, so the folder ends at it and is
    // reported with a forward slash.
    ASSERT_TRUE(writeBytes(dir.file("a\\b.qvchar"), BuildCharacterFile(SampleCharacterSpec(17))));
    CustomPlayer p;
    ASSERT_TRUE(p.LoadPlayer(dir.file("a\\b.qvchar")));
    EXPECT_EQ(p.folder, dir.path() + "/a");
}

TEST(CustomPlayerModel, CustomFramesAndSoundsAreFoundAddedAndRemoved)
{
    CustomPlayer p;
    PlayerFrame* a = p.AddCustomFrame("A", false);
    ASSERT_NE(a, nullptr);
    // Adding an existing name with false returns the frame already there rather than a second one.
    EXPECT_EQ(p.AddCustomFrame("A", false), a);
    p.AddCustomFrame("B", false);
    p.AddCustomFrame("C", false);
    EXPECT_EQ(p.customFrameCount(), 3);
    // Kind 500 is past the 99 kinds and clamps to the last, 98.
    PlayerAnimation* anim = p.GetAnimation(500, false);   // clamped to the last kind
    EXPECT_EQ(anim, &p.animations[98]);
    for (int f : {42, 43, 44, 5})
        anim->AddKeyframe({static_cast<uint32_t>(f), f, 0, 1, 0, 0});
    // Keys sort the keyframes to frames 5, 42, 43, 44; removing frame 43 leaves its keyframe
    // showing frame 1 and shifts frame 44 down to 43.
    ASSERT_TRUE(p.RemoveCustomFrame("B"));   // frame 43
    std::vector<int> frames;
    for (const PlayerKeyframe& k : anim->Keyframes())
        frames.push_back(k.frame);
    EXPECT_EQ(frames, (std::vector<int>{5, 42, 1, 43}));
    EXPECT_FALSE(p.RemoveCustomFrame("B"));
    // Each call with true adds another frame even under a repeated name, until the count reaches
    // kMaxCustomFrames and "G" is refused.
    for (int i = p.customFrameCount(); i < kMaxCustomFrames; ++i)
        ASSERT_NE(p.AddCustomFrame("F", true), nullptr);
    EXPECT_EQ(p.AddCustomFrame("G", true), nullptr);

    // The stored name drops both folder and extension; ".QVT" gives kind 0 and ".wav" kind 1,
    // lookups match on that stem, ".ogg" is refused, and false only finds.
    PlayerSound* s = p.FindOrAddSound("sounds/Step.QVT", true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, 0);
    EXPECT_EQ(s->name, "Step");
    EXPECT_EQ(p.FindOrAddSound("other\\Step.wav", false), s);
    EXPECT_EQ(p.FindOrAddSound("yell.wav", true)->kind, 1);
    EXPECT_EQ(p.FindOrAddSound("music.ogg", true), nullptr);
    EXPECT_EQ(p.FindOrAddSound("new.wav", false), nullptr);
    for (int i = p.soundCount(); i < kMaxCustomSounds; ++i)
        ASSERT_NE(p.FindOrAddSound("s" + std::to_string(i) + ".wav", true), nullptr);
    EXPECT_EQ(p.FindOrAddSound("one-more.wav", true), nullptr);
    // Removal matches on the stem too, so the second call finds nothing left.
    EXPECT_TRUE(p.RemoveSound("x/Step.qvt"));
    EXPECT_FALSE(p.RemoveSound("Step.qvt"));
}

TEST(CustomPlayerModel, KeyframesStayInKeyOrderAndRecount)
{
    PlayerAnimation anim;
    anim.AddKeyframe({20, 1, 0, 5, 0, 0});
    anim.AddKeyframe({10, 2, 0, 3, 0, 0});
    // A second keyframe of key 20 replaces the first, so two remain and totalLength is 3 + 7 = 10.
    anim.AddKeyframe({20, 3, 0, 7, 0, 0});   // replaces
    EXPECT_EQ(anim.KeyframeCount(), 2);
    EXPECT_EQ(anim.Keyframes()[1].frame, 3);
    EXPECT_EQ(anim.totalLength, 10);
    // Between BeginUpdates and EndUpdates totalLength is not recounted; EndUpdates gives 10 + 100
    // = 110 and sets lastKey to the largest key, 30.
    anim.BeginUpdates();
    anim.AddKeyframe({30, 3, 0, 100, 0, 0});
    EXPECT_EQ(anim.totalLength, 10);
    anim.EndUpdates();
    EXPECT_EQ(anim.totalLength, 110);
    EXPECT_EQ(anim.lastKey, 30u);
    EXPECT_TRUE(anim.RemoveKeyframe(10));
    EXPECT_FALSE(anim.RemoveKeyframe(10));
    anim.ClearKeyframes();
    EXPECT_EQ(anim.totalLength, 0);
}

// Keyframes added while updates are deferred (as a file's are read) end in key order, and of
// several of one key the one added last stays, as when each replaces the one before.
TEST(CustomPlayerModel, DeferredKeyframesEndInKeyOrderTheLastOfAKeyKept)
{
    PlayerAnimation anim;
    anim.AddKeyframe({20, 1, 0, 5, 0, 0});
    anim.BeginUpdates();
    for (PlayerKeyframe k : std::vector<PlayerKeyframe>{
             {30, 2, 0, 1, 0, 0}, {10, 3, 0, 2, 0, 0}, {20, 4, 0, 3, 0, 0}, {10, 5, 0, 4, 0, 0}, {5, 6, 0, 8, 0, 0}})
        anim.AddKeyframe(k);
    anim.EndUpdates();
    // Sorted, the kept keyframes' fourth fields give 8 + 4 + 3 + 1 = 16.
    const std::vector<PlayerKeyframe> expected = {
        {5, 6, 0, 8, 0, 0}, {10, 5, 0, 4, 0, 0}, {20, 4, 0, 3, 0, 0}, {30, 2, 0, 1, 0, 0}};
    EXPECT_EQ(anim.Keyframes(), expected);
    EXPECT_EQ(anim.totalLength, 16);
    EXPECT_EQ(anim.lastKey, 30u);
}

TEST_F(CharacterFileTest, KeyframesInFallingKeyOrderAndRepeatedKindsLoadInKeyOrder)
{
    // Keyframes stored in falling key order, and a second record of the same kind, must merge into
    // one ascending list.
    CharacterFileSpec spec = SampleCharacterSpec(tolva::model::kCharacterFileVersion);
    const uint32_t kind = g_AnimKindInfo[4].id;
    spec.animations.clear();
    CharacterFileSpec::Animation first{kind, false, false, false, 0, {}};
    for (uint16_t key : {40, 30, 20, 10})
        first.keyframes.push_back({key, 0, uint16_t(key + 1), 2, 0, 0});
    // A second record of the same kind: its keyframe of key 20 replaces the first's.
    CharacterFileSpec::Animation again{kind, false, false, false, 0, {{20, 0, 99, 3, 0, 0}, {5, 0, 6, 1, 0, 0}}};
    spec.animations = {first, again};
    CustomPlayer p;
    tolva::console::Capture cap;
    ASSERT_TRUE(load(BuildCharacterFile(spec), p));
    std::vector<std::pair<uint32_t, uint16_t>> got;
    for (const PlayerKeyframe& k : p.animations[4].Keyframes())
        got.emplace_back(k.key, k.value);
    const std::vector<std::pair<uint32_t, uint16_t>> expected = {{5, 6}, {10, 11}, {20, 99}, {30, 31}, {40, 41}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(p.animations[4].lastKey, 40u);
    EXPECT_EQ(p.animations[4].totalLength, 2 + 2 + 3 + 2 + 1);
}

TEST(CustomPlayerModel, AliasChainsEndEvenInACircle)
{
    CustomPlayer p;
    p.animations[0].aliasOf = 1;
    p.animations[1].aliasOf = 2;
    p.animations[2].aliasOf = 1;   // a circle that misses the start
    // With false, aliases are not followed.
    EXPECT_EQ(p.GetAnimation(0, false), &p.animations[0]);
    // A circle that misses the start still ends, at either member.
    PlayerAnimation* end = p.GetAnimation(0, true);
    EXPECT_TRUE(end == &p.animations[1] || end == &p.animations[2]);
    p.animations[2].aliasOf = 0;   // back to the start
    EXPECT_EQ(p.GetAnimation(0, true), &p.animations[0]);
    p.animations[2].aliasOf = 3;   // ends at a kind without alias
    EXPECT_EQ(p.GetAnimation(0, true), &p.animations[3]);
    p.animations[3].aliasOf = -7;
    // Index -5 clamps to 0, the chain 0 → 1 → 2 → 3 is followed, and the negative alias of 3 ends
    // it.
    EXPECT_EQ(p.GetAnimation(-5, true), &p.animations[3]);
}

TEST(CustomPlayerModel, LinkedCharactersFormTheGlobalList)
{
    auto a = std::make_unique<CustomPlayer>(true);
    auto b = std::make_unique<CustomPlayer>(true);
    CustomPlayer loose(false);
    a->name = "Alpha";
    b->name = "Beta";
    // The character linked last comes first, so b leads and a, linked earlier, is last.
    EXPECT_EQ(CustomPlayer::First(), b.get());
    EXPECT_EQ(CustomPlayer::Last(), a.get());
    EXPECT_EQ(a->ListPosition(), 1);
    EXPECT_EQ(loose.ListPosition(), -1);
    // A negative position gives the first character and one past the end gives null; FindByName
    // ignores case.
    EXPECT_EQ(CustomPlayer::AtListPosition(-3), b.get());
    EXPECT_EQ(CustomPlayer::AtListPosition(1), a.get());
    EXPECT_EQ(CustomPlayer::AtListPosition(2), nullptr);
    EXPECT_EQ(CustomPlayer::FindByName("ALPHA"), a.get());
    EXPECT_EQ(CustomPlayer::FindByNameHash(PlayerNameHash("Beta")), b.get());
    EXPECT_EQ(CustomPlayer::FindByName("Gamma"), nullptr);
    // Destroying a linked character takes it out of the list.
    b.reset();
    EXPECT_EQ(CustomPlayer::First(), a.get());
    a.reset();
    EXPECT_EQ(CustomPlayer::First(), nullptr);
}

TEST(CustomPlayerModel, NameHashIsSuperFastHash)
{
    // One case per remainder of the length by four, and bytes above 127 (read signed).
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 0u},           {"a", 0x115ea782u},      {"ab", 0x516b8b44u},          {"abc", 0xd2be198au},
        {"abcd", 0xdad8b8dbu}, {"Tester", 0x5fd6ac72u}, {"\xe9t\xe9", 0x69bdf30du},
    };
    // The empty string must hash to 0; each other case covers a different tail length.
    for (auto [text, hash] : cases)
        EXPECT_EQ(PlayerNameHash(text), hash) << text;
}
