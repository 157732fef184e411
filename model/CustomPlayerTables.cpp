// The character model's built-in tables: the player frames, faces, sound slots and
// animation kinds that character files refer to by id.
#include "model/CustomPlayer.h"

namespace tolva::model {

namespace {

// The three id bases sit 0x1000 apart, so frame, face and animation-kind ids never collide while
// each table has fewer than 4096 rows.
constexpr uint32_t kFrameIdBase = 0x1000;
constexpr uint32_t kFaceIdBase = 0x2000;
constexpr uint32_t kKindIdBase = 0x3000;

// Frames lie on the sheet in rows of 14 cells of 16 x 16, each row of left-facing frames
// followed by the row of the same frames facing right.
constexpr PlayerRect cell(int i)
{
    // Example: i = 15 gives column 1, row 1, which is {16, 32, 32, 48}. The vertical step is 32,
    // not 16, to skip the right-facing row below each left-facing one.
    return {(i % 14) * 16, (i / 14) * 32, (i % 14) * 16 + 16, (i / 14) * 32 + 16};
}

constexpr uint32_t kHeld = kFrameHoldsWeapon;
constexpr uint32_t kBounds = kFrameSetsBoxBounds;
// The three muzzle points differ only in y (3, 0, 6), and the two grips only in y (10, 8).
constexpr PlayerPoint kMuzzle{7, 3}, kMuzzleUp{7, 0}, kMuzzleDown{7, 6};
constexpr PlayerPoint kGrip{4, 10}, kGripHigh{4, 8};

} // namespace

// Each row's id is kFrameIdBase + i and its rect is cell(i). The i written must therefore equal
// the row's position, or FindFrameById(kFrameIdBase + i) would return a different index than i.
// Example: FRAME(8, ...) gives id 0x1008 and cell column 8, row 0.
#define FRAME(i, name, flags, offC, offB) {name, kFrameIdBase + (i), (flags), cell(i), offC, offB}

// Rows 0 to 7 carry both kHeld and kBounds, rows 8 to 16 carry only kHeld, and rows 17 onward
// carry no flags.
const AnimFrameInfo gAnimFrameInfo[kBuiltInFrameCount] = {
    FRAME(0, "FRAME_IDLE", kHeld | kBounds, kMuzzle, kGrip),
    FRAME(1, "FRAME_WALK_1", kHeld | kBounds, kMuzzle, kGrip),
    FRAME(2, "FRAME_WALK_2", kHeld | kBounds, kMuzzle, kGrip),
    FRAME(3, "FRAME_LOOK_UP", kHeld | kBounds, kMuzzleUp, kGrip),
    FRAME(4, "FRAME_LOOK_UP_WALK_1", kHeld | kBounds, kMuzzleUp, kGrip),
    FRAME(5, "FRAME_LOOK_UP_WALK_2", kHeld | kBounds, kMuzzleUp, kGrip),
    FRAME(6, "FRAME_LOOK_DOWN", kHeld | kBounds, kMuzzleDown, kGrip),
    FRAME(7, "FRAME_SEARCH", kHeld | kBounds, kMuzzle, kGrip),
    FRAME(8, "FRAME_CARRIED_IDLE", kHeld, kMuzzle, kGripHigh),
    FRAME(9, "FRAME_CARRIED_LOOK_UP", kHeld, kMuzzleUp, kGripHigh),
    FRAME(10, "FRAME_CARRIED_LOOK_DOWN", kHeld, kMuzzleDown, kGripHigh),
    FRAME(11, "FRAME_JUMP", kHeld, kMuzzle, kGrip),
    FRAME(12, "FRAME_JUMP_LOOK_UP", kHeld, kMuzzleUp, kGrip),
    FRAME(13, "FRAME_JUMP_LOOK_DOWN", kHeld, kMuzzleDown, kGrip),
    FRAME(14, "FRAME_FALL", kHeld, kMuzzle, kGrip),
    FRAME(15, "FRAME_FALL_LOOK_UP", kHeld, kMuzzleUp, kGrip),
    FRAME(16, "FRAME_FALL_LOOK_DOWN", kHeld, kMuzzleDown, kGrip),
    FRAME(17, "FRAME_HURT", 0, kMuzzle, kGrip),
    FRAME(18, "FRAME_DIE", 0, kMuzzle, kGrip),
    FRAME(19, "FRAME_DEAD", 0, kMuzzle, kGrip),
    FRAME(20, "FRAME_CROUCH", 0, kMuzzleDown, kGripHigh),
    FRAME(21, "FRAME_SLIDE", 0, kMuzzle, kGrip),
    FRAME(22, "FRAME_CLIMB_1", 0, kMuzzleUp, kGrip),
    FRAME(23, "FRAME_CLIMB_2", 0, kMuzzleUp, kGrip),
    FRAME(24, "FRAME_LADDER_IDLE", 0, kMuzzleUp, kGrip),
    FRAME(25, "FRAME_SWIM_1", 0, kMuzzle, kGrip),
    FRAME(26, "FRAME_SWIM_2", 0, kMuzzle, kGrip),
    FRAME(27, "FRAME_SWIM_3", 0, kMuzzle, kGrip),
    FRAME(28, "FRAME_PUSH_1", 0, kMuzzle, kGrip),
    FRAME(29, "FRAME_PUSH_2", 0, kMuzzle, kGrip),
    FRAME(30, "FRAME_SIT", 0, kMuzzleDown, kGripHigh),
    FRAME(31, "FRAME_SLEEP", 0, kMuzzleDown, kGripHigh),
    FRAME(32, "FRAME_SURPRISED", 0, kMuzzle, kGrip),
    FRAME(33, "FRAME_WAVE", 0, kMuzzle, kGrip),
    FRAME(34, "FRAME_LOOK_AWAY", 0, kMuzzle, kGrip),
    FRAME(35, "FRAME_TELEPORT", 0, kMuzzle, kGrip),
    FRAME(36, "FRAME_RIDE", 0, kMuzzle, kGripHigh),
    FRAME(37, "FRAME_RIDE_LOOK_UP", 0, kMuzzleUp, kGripHigh),
    FRAME(38, "FRAME_RIDE_LOOK_DOWN", 0, kMuzzleDown, kGripHigh),
    FRAME(39, "FRAME_HANG", 0, kMuzzle, kGrip),
    FRAME(40, "FRAME_HANG_LOOK_UP", 0, kMuzzleUp, kGrip),
    FRAME(41, "FRAME_HANG_LOOK_DOWN", 0, kMuzzleDown, kGrip),
};

#undef FRAME

// The two EXTRA slots are the only rows given kNoSound, in their last field; the other rows each
// name a number there.
const SoundSlotInfo g_SoundSlotInfo[kSoundSlotCount] = {
    {"SOUND_WALK", 0, 1, 4},      {"SOUND_JUMP", 1, 2, 3},        {"SOUND_LAND", 2, 3, 2},
    {"SOUND_HURT", 3, 4, 6},      {"SOUND_BUMP_HEAD", 4, 5, 0},   {"SOUND_DIE", 5, 6, 27},
    {"SOUND_SPLASH", 6, 7, 28},   {"SOUND_SWIM", 7, 8, 29},       {"SOUND_PICK_UP", 8, 9, 1},
    {"SOUND_CLIMB", 9, 10, 30},   {"SOUND_PUSH", 10, 11, 31},     {"SOUND_LOOK", 11, 12, 5},
    {"SOUND_EXTRA_1", 12, 13, kNoSound}, {"SOUND_EXTRA_2", 13, 14, kNoSound},
};

// The first five faces share one pair of trailing values (2, -1); the last four use 7 with 0, 1 or
// 2.
const FaceInfo g_FaceInfo[kFaceCount] = {
    {"FACE_NORMAL", kFaceIdBase + 0, 2, -1},   {"FACE_HAPPY", kFaceIdBase + 1, 2, -1},
    {"FACE_SAD", kFaceIdBase + 2, 2, -1},      {"FACE_ANGRY", kFaceIdBase + 3, 2, -1},
    {"FACE_HURT", kFaceIdBase + 4, 2, -1},     {"FACE_BLINK", kFaceIdBase + 5, 7, 0},
    {"FACE_TALK", kFaceIdBase + 6, 7, 0},      {"FACE_LAUGH", kFaceIdBase + 7, 7, 1},
    {"FACE_CRY", kFaceIdBase + 8, 7, 2},
};

// 33 actions, each plain, looking up and looking down.
#define KIND3(i, action, flags)                                                                                 \
    {"ANIM_" action, kKindIdBase + 3 * (i), (flags)},                                                          \
        {"ANIM_" action "_LOOK_UP", kKindIdBase + 3 * (i) + 1, (flags)},                                       \
        {"ANIM_" action "_LOOK_DOWN", kKindIdBase + 3 * (i) + 2, (flags)}

// KIND3 gives the same flags to an action's plain, look-up and look-down kinds, so looping is set
// per action, never per direction.
constexpr uint32_t kLoop = kAnimationLoops;

// Action i owns ids kKindIdBase + 3i to + 3i + 2, so 33 actions fill ids 0x3000 to 0x3062.
// Example: WALK look-down is 0x3000 + 5 = 0x3005 and sits at index 5.
const AnimKindInfo g_AnimKindInfo[kAnimationKindCount] = {
    KIND3(0, "IDLE", kLoop),         KIND3(1, "WALK", kLoop),          KIND3(2, "RUN", kLoop),
    KIND3(3, "JUMP", 0),             KIND3(4, "FALL", kLoop),          KIND3(5, "LAND", 0),
    KIND3(6, "CROUCH", 0),           KIND3(7, "SLIDE", 0),             KIND3(8, "CLIMB", kLoop),
    KIND3(9, "LADDER", kLoop),       KIND3(10, "SWIM", kLoop),         KIND3(11, "DIVE", 0),
    KIND3(12, "PUSH", kLoop),        KIND3(13, "CARRIED", kLoop),      KIND3(14, "CARRIED_WALK", kLoop),
    KIND3(15, "HURT", 0),            KIND3(16, "DIE", 0),              KIND3(17, "DEAD", 0),
    KIND3(18, "SIT", 0),             KIND3(19, "SLEEP", kLoop),        KIND3(20, "WAKE", 0),
    KIND3(21, "SURPRISED", 0),       KIND3(22, "WAVE", 0),             KIND3(23, "TELEPORT_IN", 0),
    KIND3(24, "TELEPORT_OUT", 0),    KIND3(25, "RIDE", kLoop),         KIND3(26, "HANG", kLoop),
    KIND3(27, "SHOOT", 0),           KIND3(28, "CHARGE", kLoop),       KIND3(29, "THROW", 0),
    KIND3(30, "SEARCH", 0),          KIND3(31, "TALK", kLoop),         KIND3(32, "CELEBRATE", 0),
};

#undef KIND3

namespace {
// Takes the table by reference to its array type, so N is the declared size and no count can be
// passed wrong.
template <typename Row, size_t N>
int findById(const Row (&table)[N], uint32_t id)
{
    // A linear scan, first match wins. The tables have at most a few dozen rows, and their ids are
    // distinct by construction.
    for (size_t i = 0; i < N; ++i)
        if (table[i].id == id)
            return static_cast<int>(i);
    // Returned when no row has the id. Callers get an index into the table, never a pointer.
    return -1;
}
} // namespace

// Each wrapper returns the position in its own table. For frames and kinds that position equals
// the id minus the table's base, because the rows are written in id order.
int FindFrameById(uint32_t id) { return findById(gAnimFrameInfo, id); }
int FindFaceById(uint32_t id) { return findById(g_FaceInfo, id); }
int FindSoundSlotById(uint32_t id) { return findById(g_SoundSlotInfo, id); }
int FindAnimKindById(uint32_t id) { return findById(g_AnimKindInfo, id); }

} // namespace tolva::model
