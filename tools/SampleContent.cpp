/*
 * Produces the text and binary contents of the sample game's base files from fixed formulas,
 * taking no input beyond a few integers and a caption. Each function builds its whole result in
 * memory and returns it. The binary ones write little-endian fields through putLe16/32/64 and lay
 * records out column by column: every value of one field, for all rows or notes, comes before the
 * next field. Scripts come back as plain text.
 */
#include "tools/SampleContent.h"

#include "platform/ByteOrder.h"

#include <cstdio>

namespace tolva::tools {

namespace sample {
using tolva::bytes::putLe16;
using tolva::bytes::putLe32;
using tolva::bytes::putLe64;

std::string tileTypeCatalogue()
{
    // Columns: attribute, name, eight unused numbers, then the five rows (solid, water,
    // hurts, front, shown).
    std::string out = "attr name u1 u2 u3 u4 u5 u6 u7 u8 solid water hurts front shown\n";
    for (int a = 0; a < 256; ++a) {
        // Bits 0x40 and 0x80 and the low nibble decide each row: 0x41 is solid, 0x42 solid and
        // hurting, 0x43 solid and in front, and 0x80 water.
        bool solid = (a & 0x40) && (a & 0x0F) <= 3;
        bool water = (a & 0x80) != 0;
        bool hurts = (a & 0x0F) == 2 && (a & 0x40);
        bool front = (a & 0x40) && ((a & 0x0F) == 3 || (a & 0x30) == 0x10);
        bool shown = a != 0x02;   // 0x02 marks an invisible trigger tile
        // The first matching name wins, so 0xC1, both solid and water, is named Solid, and 0 is
        // Empty.
        const char* name = a == 0 ? "Empty" : solid ? "Solid" : water ? "Water" : a == 0x02 ? "Trigger" : "Scenery";
        char line[128];
        // The bools promote to int for %d and print as 0 or 1.
        std::snprintf(line, sizeof line, "%d %s 0 0 0 0 0 0 0 0 %d %d %d %d %d\n", a, name, solid, water, hurts, front,
                      shown);
        out += line;
    }
    return out;
}

std::vector<uint8_t> npcTable(int rows)
{
    // Four magic letters and a zero byte come first, then the row count.
    std::vector<uint8_t> out = {'P', 'N', 'T', '4', 0};
    putLe32(out, static_cast<uint32_t>(rows));
    for (int i = 0; i < rows; ++i)   // flags
        putLe32(out, i == 0 ? 0x40008u : static_cast<uint32_t>((i * 37) & 0x3FFF));
    for (int i = 0; i < rows; ++i)   // dirty nodes
        putLe64(out, 0x1FFFFFFull);
    for (int i = 0; i < rows; ++i)   // transmit nodes
        putLe64(out, 0x63FF41Eull);
    for (int i = 0; i < rows; ++i)   // life
        putLe16(out, i == 0 ? 1000u : static_cast<uint32_t>(1 + i % 50));
    for (int i = 0; i < rows; ++i)   // surface
        out.push_back(i == 0 ? 20 : static_cast<uint8_t>(i % 3 == 0 ? 21 : 22));
    for (int i = 0; i < rows; ++i)   // death sound
        out.push_back(static_cast<uint8_t>(i % 40));
    for (int i = 0; i < rows; ++i)   // hurt sound
        out.push_back(static_cast<uint8_t>((i + 3) % 40));
    for (int i = 0; i < rows; ++i)   // size
        out.push_back(static_cast<uint8_t>(1 + i % 3));
    for (int i = 0; i < rows; ++i)   // experience
        putLe32(out, static_cast<uint32_t>(i % 7));
    for (int i = 0; i < rows; ++i)   // damage
        putLe32(out, static_cast<uint32_t>(i % 5));
    for (int i = 0; i < rows; ++i) {   // hit box
        out.push_back(4);
        out.push_back(3);
        out.push_back(4);
        out.push_back(8);
    }
    for (int i = 0; i < rows; ++i)   // view box
        for (int k = 0; k < 4; ++k)
            out.push_back(8);
    return out;
}

std::string headScript()
{
    return "#0001\n<PRI<MSGSaved.<NOD<CLO<END\n"
           "#0016\n<PRI<MSGYou found a chest.<NOD<CLO<END\n"
           "#0040\n<KEY<MSGYou have died.<NOD<END\n"
           "#0041\n<KEY<MSGYou drowned.<NOD<END\n";
}

std::string armsItemScript()
{
    return "#0000\n<END\n#1001\n<MSGA plain blaster.<NOD<END\n#6001\n<MSGA small key.<NOD<END\n";
}

std::string stageSelectScript()
{
    return "#1000\n<MSGWhere to?<NOD<END\n#1001\n<MSGThe plaza.<NOD<END\n";
}

std::string creditScript()
{
    return "#0100\n<MSGThanks for playing.<NOD<WAI0100<END\n";
}

std::string mapScript(int mapIndex, const std::string& caption)
{
    std::string out;
    char line[160];
    for (int e = 90; e <= 93; ++e) {
        // Events 0090..0093 share the map's music number, 1 + mapIndex % 40 (map 41 gives 0002),
        // and differ only in the FAI argument 0..3.
        std::snprintf(line, sizeof line, "#%04d\n<MNA<CMU%04d<FAI%04d<END\n", e, 1 + mapIndex % 40, e - 90);
        out += line;
    }
    // snprintf cuts short a caption too long for the 160-byte line, which can drop the closing
    // commands.
    std::snprintf(line, sizeof line, "#0100\n<KEY<MSGThis is %s.<NOD<END\n", caption.c_str());
    out += line;
    return out;
}

std::vector<uint8_t> brelodySong(int seed)
{
    // A six-byte magic, then the timing header: 150 ms per tick, two single bytes, the repeat tick
    // and an end tick of 64.
    std::vector<uint8_t> out = {'B', 'r', 'l', '-', '0', '2'};
    putLe16(out, 150);   // milliseconds per tick
    out.push_back(4);
    out.push_back(8);
    putLe32(out, 0);     // repeat tick
    putLe32(out, 64);    // end tick
    const int melody = 16, beat = 8;
    // Sixteen track headers. Only track 0 (16 notes) and track 8 (8 notes) have notes, and only
    // track 0 gets a non-zero byte, taken from the seed.
    for (int t = 0; t < 16; ++t) {
        putLe16(out, 1000);
        out.push_back(static_cast<uint8_t>(t == 0 ? seed % 100 : 0));
        out.push_back(0);
        putLe16(out, t == 0 ? melody : t == 8 ? beat : 0);
    }
    // Note blocks follow in track order, only for tracks with notes, each again column by column.
    // The 16 melody positions 0, 4, …, 60 all fall before the end tick.
    static const uint8_t kScale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    // Track 0: a rising and falling tune in octave 3.
    for (int n = 0; n < melody; ++n)
        putLe32(out, static_cast<uint32_t>(n * 4));
    // With seed 1 the tune starts on 36 + kScale[1] = 38 and then walks the scale, wrapping after
    // eight steps.
    for (int n = 0; n < melody; ++n)
        out.push_back(static_cast<uint8_t>(36 + kScale[(n + seed) % 8]));
    for (int n = 0; n < melody; ++n)
        out.push_back(3);
    for (int n = 0; n < melody; ++n)
        out.push_back(180);
    for (int n = 0; n < melody; ++n)
        out.push_back(6);
    // Track 8: a drum on every eighth tick.
    for (int n = 0; n < beat; ++n)
        putLe32(out, static_cast<uint32_t>(n * 8));
    // The drum keys alternate 24 and 36 over beats on ticks 0, 8, …, 56.
    for (int n = 0; n < beat; ++n)
        out.push_back(static_cast<uint8_t>(n % 2 ? 36 : 24));
    for (int n = 0; n < beat; ++n)
        out.push_back(1);
    for (int n = 0; n < beat; ++n)
        out.push_back(200);
    for (int n = 0; n < beat; ++n)
        out.push_back(6);
    return out;
}

std::string tscArgNamesText()
{
    struct Block {
        const char* type;
        std::vector<const char*> names;
    };
    const Block blocks[] = {
        {"Flag", {"Intro seen", "Met the keeper", "Door key taken", "Bridge lowered", "Boss beaten"}},
        {"Sound", {"Silence", "Menu move", "Text blip", "Door", "Jump", "Hurt", "Pick up", "Shot", "Explosion"}},
        {"Illustration", {"Empty", "Harbour at dusk", "The old tower", "Final gate"}},
        {"Event", {"None", "Start", "Save point", "Refill", "Door"}},
        {"Ammo", {"None", "Ten", "Twenty", "Fifty", "Full"}},
        {"Ticks", {"No wait"}},
    };
    std::string out;
    // Each block is a "Type count" line, then one index-tab-name line per name, then a blank line;
    // the last block gives "Ticks 1" and "0\tNo wait".
    for (const Block& b : blocks) {
        out += b.type;
        out += ' ';
        out += std::to_string(b.names.size());
        out += '\n';
        for (size_t i = 0; i < b.names.size(); ++i)
            out += std::to_string(i) + "\t" + b.names[i] + "\n";
        out += '\n';
    }
    // Music lines carry a third column.
    const char* songs[][2] = {{"Quiet", "none"}, {"Harbour", "brl"}, {"Tower", "brl"}, {"Gate", "ogg"}};
    // The count is written by hand and has to match the four entries of songs.
    out += "Music 4\n";
    for (size_t i = 0; i < 4; ++i)
        out += std::to_string(i) + "\t" + songs[i][0] + "\t" + songs[i][1] + "\n";
    out += '\n';
    return out;
}

} // namespace sample

} // namespace tolva::tools
