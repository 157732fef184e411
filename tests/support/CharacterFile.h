#pragma once
// Writes character files (.qvchar) of any version for tests: the editor only reads them.
// Every field is given by the caller; the counts written are the lists' sizes unless an
// override says otherwise (for files whose counts promise more than they hold).
#include "model/CustomPlayer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CharacterFileSpec {
    int version = tolva::model::kCharacterFileVersion;
    std::string name = "Tester";
    std::string info = "A test character";
    int32_t settings[4] = {11, 22, 33, 44};    // A, B (from 3), C, D (from 4)
    // Versions 14 and 15 store slots 0 and 1 only; from 16 (id, value) entries.
    uint16_t slot0 = 0xFFFF, slot1 = 0xFFFF;
    std::vector<std::pair<uint16_t, uint16_t>> soundSlots;
    int32_t boxA[4] = {6, 9, 6, 9};
    int32_t boxB[4] = {8, 8, 8, 8};

    struct CustomFrame {
        std::string name;
        uint32_t flags = 0;
        tolva::model::PlayerRect rect;
        tolva::model::PlayerPoint offsetA, offsetB, offsetC;
    };
    struct Sound {
        std::string name;
        uint8_t kind = 0;
    };
    struct BuiltInFrame {
        uint32_t id = 0;
        tolva::model::PlayerRect rect;
        tolva::model::PlayerPoint offsetA, offsetB, offsetC;
    };
    struct Face {
        uint32_t id = 0;   // from version 5
        int32_t x = 0, y = 0;
    };
    struct Keyframe {
        uint16_t key = 0;
        int32_t fileFrame = 0;   // built-in records in file order, then custom frames
        uint16_t value = 0;
        uint16_t length = 0;
        uint16_t numberA = 0, numberB = 0;   // from version 10
    };
    struct Animation {
        uint32_t kindId = 0;
        bool loops = false;
        bool second = false;    // from version 13
        bool isAlias = false;   // from version 9
        uint32_t aliasId = 0;
        std::vector<Keyframe> keyframes;
    };
    std::vector<CustomFrame> customFrames;   // written from version 8
    std::vector<Sound> sounds;               // from version 8
    std::vector<BuiltInFrame> builtInFrames;
    std::vector<Face> faces;                 // from version 2
    std::vector<Animation> animations;       // from version 8

    std::optional<uint32_t> builtInCount, faceCount, customFrameCount, soundCount, animationCount;
    // Keyframe count of the first animation, when it should differ from its list.
    std::optional<uint32_t> firstKeyframeCount;
};

std::string BuildCharacterFile(const CharacterFileSpec& spec);

// A character with something of every part: all 42 built-in frames (rectangles 16 wide and
// 20 high from (2i, 40)), 9 faces, 2 custom frames, 2 sounds, 3 animations (one an alias).
CharacterFileSpec SampleCharacterSpec(int version);
// A character as large as a finished one: 250 custom frames, every animation kind
// with its keyframes, and many sounds (a file of tens of kilobytes).
CharacterFileSpec FullCharacterSpec();
