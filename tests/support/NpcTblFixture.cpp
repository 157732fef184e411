/*
 * Builds npc.tbl bytes column by column: each field is written for every row before the next field
 * starts. All values are little-endian, through put. Every form except headerless starts with a
 * four-letter magic, a NUL and a 4-byte row count.
 */
#include "tests/support/NpcTblFixture.h"

using namespace tolva::model;

namespace npctbl {

namespace {
// Writes the n low bytes, lowest first, and drops any higher ones: 0x0102 with n = 2 gives 02 01.
void put(std::string& out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}
} // namespace

std::string build(Form form, const std::vector<NpcTblRecord>& rows, long long declaredRows)
{
    std::string out;
    if (form != Form::Headerless) {
        out += form == Form::Pnt2 ? "PNT2" : form == Form::Pnt3 ? "PNT3" : "PNT4";
        out.push_back('\0');
        // A negative declaredRows means the real row count is used.
        put(out, uint64_t(declaredRows < 0 ? (long long)rows.size() : declaredRows), 4);
    }
    const int flagBytes = form == Form::Headerless ? 2 : 4;
    for (const NpcTblRecord& r : rows) put(out, r.flags, flagBytes);
    // Dirty masks appear in PNT3 and PNT4, while transmit masks appear only in PNT4; both are 8
    // bytes per row.
    if (form == Form::Pnt3 || form == Form::Pnt4)
        for (const NpcTblRecord& r : rows) put(out, r.dirtyNodes, 8);
    if (form == Form::Pnt4)
        for (const NpcTblRecord& r : rows) put(out, r.transmitNodes, 8);
    for (const NpcTblRecord& r : rows) put(out, r.life, 2);
    for (const NpcTblRecord& r : rows) put(out, r.surface, 1);
    for (const NpcTblRecord& r : rows) put(out, r.deathSound, 1);
    for (const NpcTblRecord& r : rows) put(out, r.hurtSound, 1);
    for (const NpcTblRecord& r : rows) put(out, r.size, 1);
    // The casts store negatives as two's complement: a damage of -3 becomes FD FF FF FF.
    for (const NpcTblRecord& r : rows) put(out, uint32_t(r.experience), 4);
    for (const NpcTblRecord& r : rows) put(out, uint32_t(r.damage), 4);
    // Each box takes four bytes in the order front, top, back, bottom.
    for (const NpcTblRecord& r : rows) {
        put(out, r.hitBox.front, 1); put(out, r.hitBox.top, 1); put(out, r.hitBox.back, 1); put(out, r.hitBox.bottom, 1);
    }
    for (const NpcTblRecord& r : rows) {
        put(out, r.viewBox.front, 1); put(out, r.viewBox.top, 1); put(out, r.viewBox.back, 1); put(out, r.viewBox.bottom, 1);
    }
    return out;
}

// For example, i = 2 gives flags 0x0102, life 1002, surface 22 and damage -5.
NpcTblRecord sampleRow(int i)
{
    NpcTblRecord r;
    r.flags = 0x0100u + uint32_t(i);
    r.dirtyNodes = 0xD000000000ull + uint64_t(i);
    r.transmitNodes = 0x7000000000ull + uint64_t(i);
    r.life = uint16_t(1000 + i);
    r.surface = uint8_t(20 + i % 3);
    r.hurtSound = uint8_t(40 + i % 50);
    r.deathSound = uint8_t(100 + i % 50);
    r.size = uint8_t(i % 4);
    r.experience = 7 + i;
    r.damage = -3 - i;
    r.hitBox = {uint8_t(1 + i % 7), uint8_t(2 + i % 7), uint8_t(3 + i % 7), uint8_t(4 + i % 7)};
    r.viewBox = {uint8_t(11 + i % 7), uint8_t(12 + i % 7), uint8_t(13 + i % 7), uint8_t(14 + i % 7)};
    return r;
}

} // namespace npctbl
