/*
 * Serialises a CharacterFileSpec into a bit-packed character file through SharedBitStream, writing
 * or leaving out each section according to spec.version. The header is six ASCII magic bytes, an
 * 8-bit version, name and info strings, and 8-bit counts. Then, in this fixed order, come
 * settings, sound slots, boxes, custom frames, sounds, built-in frames, faces and animations. The
 * optional count fields override the counts written in the header, but the lists themselves are
 * always written in full. SampleCharacterSpec and FullCharacterSpec fill specs from the frame,
 * face and animation tables.
 */
#include "tests/support/CharacterFile.h"

#include "model/SharedBitStream.h"

using namespace tolva::model;

std::string BuildCharacterFile(const CharacterFileSpec& spec)
{
    const int v = spec.version;
    SharedBitStream s;
    for (char c : std::string("QVCHAR"))
        s.WriteInt(static_cast<uint8_t>(c), 8);
    // Only the low 8 bits of the version are written.
    s.WriteInt(static_cast<uint32_t>(v), 8);
    auto b32 = [&](int32_t x) { s.WriteInt(static_cast<uint32_t>(x), 32); };
    auto rect = [&](const PlayerRect& r) {
        b32(r.left);
        b32(r.top);
        b32(r.right);
        b32(r.bottom);
    };
    auto point = [&](const PlayerPoint& p) {
        b32(p.x);
        b32(p.y);
    };

    // These two counts feed both the header and the value range of every keyframe's frame index
    // further down.
    const uint32_t builtIn = spec.builtInCount.value_or(static_cast<uint32_t>(spec.builtInFrames.size()));
    const uint32_t custom = spec.customFrameCount.value_or(static_cast<uint32_t>(spec.customFrames.size()));
    s.WriteString(spec.name, 256);
    s.WriteString(spec.info, 256);
    s.WriteInt(builtIn, 8);
    // Faces are counted from version 2; custom frames, sounds and animations only from version 8.
    if (v >= 2)
        s.WriteInt(spec.faceCount.value_or(static_cast<uint32_t>(spec.faces.size())), 8);
    if (v >= 8) {
        s.WriteInt(custom, 8);
        s.WriteInt(spec.soundCount.value_or(static_cast<uint32_t>(spec.sounds.size())), 8);
        s.WriteInt(spec.animationCount.value_or(static_cast<uint32_t>(spec.animations.size())), 8);
    }
    if (v >= 3) {
        b32(spec.settings[0]);
        b32(spec.settings[1]);
    }
    if (v >= 4) {
        b32(spec.settings[2]);
        b32(spec.settings[3]);
    }
    // Versions 14 and 15 write a zero 2-bit field and two fixed 16-bit slots. From 16 on, a 16-bit
    // pair count is followed by each id and value, with one zero bit between them.
    if (v == 14 || v == 15) {
        s.WriteInt(0, 2);
        s.WriteInt(spec.slot0, 16);
        s.WriteInt(spec.slot1, 16);
    } else if (v >= 16) {
        s.WriteInt(static_cast<uint32_t>(spec.soundSlots.size()), 16);
        for (auto [id, value] : spec.soundSlots) {
            s.WriteInt(id, 16);
            s.WriteInt(0, 1);
            s.WriteInt(value, 16);
        }
    }
    if (v >= 3) {
        for (int32_t x : spec.boxA)
            b32(x);
        for (int32_t x : spec.boxB)
            b32(x);
    }
    if (v >= 8)
        for (const auto& f : spec.customFrames) {
            s.WriteString(f.name, 256);
            s.WriteInt(f.flags, 32);
            rect(f.rect);
            point(f.offsetA);
            if (v >= 11)
                point(f.offsetB);
            if (v >= 12)
                point(f.offsetC);
        }
    if (v >= 8)
        for (const auto& snd : spec.sounds) {
            s.WriteString(snd.name, 256);
            s.WriteInt(snd.kind, 8);
        }
    // Every listed built-in frame is written, whatever builtInCount says.
    for (const auto& f : spec.builtInFrames) {
        s.WriteInt(f.id, 32);
        rect(f.rect);
        if (v >= 6)
            point(f.offsetA);
        if (v >= 11)
            point(f.offsetB);
        if (v >= 12)
            point(f.offsetC);
    }
    if (v >= 2)
        for (const auto& face : spec.faces) {
            // Face ids appear only from version 5; earlier faces are bare coordinates.
            if (v >= 5)
                s.WriteInt(face.id, 32);
            b32(face.x);
            b32(face.y);
        }
    if (v >= 8)
        for (size_t a = 0; a < spec.animations.size(); ++a) {
            const auto& anim = spec.animations[a];
            s.WriteInt(anim.kindId, 32);
            s.WriteBool(anim.loops);
            if (v >= 13)
                s.WriteBool(anim.second);
            // Before version 9 isAlias is ignored and the keyframes are written. An alias writes
            // only its target id and no keyframes.
            bool alias = v >= 9 && anim.isAlias;
            if (v >= 9)
                s.WriteBool(alias);
            if (alias) {
                s.WriteInt(anim.aliasId, 32);
                continue;
            }
            uint32_t count = static_cast<uint32_t>(anim.keyframes.size());
            // firstKeyframeCount changes only the count written for animation 0; all of its
            // keyframes are still written.
            if (a == 0 && spec.firstKeyframeCount)
                count = *spec.firstKeyframeCount;
            s.WriteInt(count, 16);
            if (v >= 9)
                s.WriteInt(0, 16);
            for (const auto& k : anim.keyframes) {
                s.WriteInt(k.key, 16);
                // The frame index is written as a ranged value from 0 to builtIn + custom. In the
                // sample spec that is kBuiltInFrameCount + 2.
                s.WriteRangedInt(k.fileFrame, 0, static_cast<int32_t>(builtIn + custom));
                if (v >= 14)
                    s.WriteInt(0, 1);
                s.WriteInt(k.value, 16);
                s.WriteInt(k.length, 16);
                if (v >= 10) {
                    s.WriteInt(k.numberA, 16);
                    s.WriteInt(k.numberB, 16);
                }
            }
        }
    auto bytes = s.GetBytes();
    // The stream's bytes are copied one for one into the returned string.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

CharacterFileSpec SampleCharacterSpec(int version)
{
    CharacterFileSpec spec;
    spec.version = version;
    // Each built-in frame gets values derived from its index; frame 3, for example, has rect {6,
    // 40, 22, 60} and offsetA {3, -3}.
    for (int i = 0; i < kBuiltInFrameCount; ++i) {
        CharacterFileSpec::BuiltInFrame f;
        f.id = gAnimFrameInfo[i].id;
        f.rect = {2 * i, 40, 2 * i + 16, 60};
        f.offsetA = {i, -i};
        f.offsetB = {100 + i, 200 + i};
        f.offsetC = {300 + i, 400 + i};
        spec.builtInFrames.push_back(f);
    }
    for (int i = 0; i < kFaceCount; ++i)
        spec.faces.push_back({g_FaceInfo[i].id, 48 * i, 96 + i});
    spec.customFrames = {
        {"Wave", 0x10, {1, 2, 3, 4}, {5, 6}, {7, 8}, {9, 10}},
        {"Bow", 0x20, {11, 12, 13, 14}, {15, 16}, {17, 18}, {19, 20}},
    };
    spec.sounds = {{"step", 0}, {"yell", 1}};
    // soundSlots is used by version 16 and later, and slot0 and slot1 by versions 14 and 15.
    spec.soundSlots = {{1, 40}, {14, 41}};
    spec.slot0 = 40;
    spec.slot1 = 42;
    CharacterFileSpec::Animation idle;
    idle.kindId = g_AnimKindInfo[0].id;
    idle.loops = false;   // against the table's initial value
    idle.second = true;
    // The keys are listed out of order (30, 10, 20), and one keyframe carries 0xFFFF.
    idle.keyframes = {
        {30, 1, 5, 8, 1, 2},
        {10, 0, 0xFFFF, 4, 3, 4},
        {20, kBuiltInFrameCount + 1, 7, 6, 5, 6},   // custom frame 1
    };
    CharacterFileSpec::Animation jump;
    jump.kindId = g_AnimKindInfo[9].id;
    jump.loops = true;
    jump.keyframes = {{0, 11, 1, 2, 0, 0}};
    CharacterFileSpec::Animation alias;
    alias.kindId = g_AnimKindInfo[1].id;
    alias.isAlias = true;
    // This animation stands in for table kind 1 and points at kind 0's id, so it writes no
    // keyframes.
    alias.aliasId = g_AnimKindInfo[0].id;
    spec.animations = {idle, jump, alias};
    return spec;
}

CharacterFileSpec FullCharacterSpec()
{
    CharacterFileSpec spec = SampleCharacterSpec(kCharacterFileVersion);
    spec.customFrames.clear();
    // 250 custom frames, with flags cycling 0x00, 0x10, 0x20, 0x30; 250 still fits the 8-bit
    // count.
    for (int i = 0; i < 250; ++i)
        spec.customFrames.push_back({"Frame " + std::to_string(i), uint32_t(i % 4) << 4,
                                     {i, 2 * i, i + 16, 2 * i + 24}, {i % 7, -(i % 5)}, {i % 3, i % 9}, {i, -i}});
    spec.sounds.clear();
    // 60 sounds whose kind alternates between 0 and 1.
    for (int i = 0; i < 60; ++i)
        spec.sounds.push_back({"sound" + std::to_string(i), uint8_t(i % 2)});
    spec.animations.clear();
    for (int k = 0; k < kAnimationKindCount; ++k) {
        CharacterFileSpec::Animation a;
        a.kindId = g_AnimKindInfo[k].id;
        a.loops = k % 2 == 0;
        a.second = k % 3 == 0;
        // Every kind whose index ends in 9 becomes an alias of the kind before it; k = 9 points at
        // kind 8.
        if (k % 10 == 9) {
            a.isAlias = true;
            a.aliasId = g_AnimKindInfo[k - 1].id;
        } else {
            // Eight keyframes with keys 0, 6, ..., 42. The frame index (k + f) %
            // (kBuiltInFrameCount + 250) stays below the built-in plus custom total that bounds
            // the ranged field.
            for (int f = 0; f < 8; ++f)
                a.keyframes.push_back({uint16_t(f * 6), (k + f) % (kBuiltInFrameCount + 250), uint16_t(f),
                                       uint16_t(6), uint16_t(k), uint16_t(f)});
        }
        spec.animations.push_back(a);
    }
    return spec;
}
