/*
 * Reads the opcode table text into rows plus a per-opcode index, then uses them to measure x86
 * instruction lengths. LoadOpcodeTable reads the file and hands its text to ParseOpcodeTable,
 * which parses every row with parseRow before it replaces m_rows and rebuilds m_rowsOfOpcode.
 * MeasureInstruction steps over prefixes, the optional 0x0F escape and the opcode, picks a row
 * through findRow, and then adds the ModRM, SIB, displacement and immediate bytes. MeasureBuffer
 * repeats that across a buffer. With no table loaded, every index list is empty, so each measure
 * returns -1.
 */
#include "modhost/X86Disassembler.h"

#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tolva::modhost {

namespace {

// Table opcodes from this value up are two-byte opcodes; for example, 3841 stands for 0x0F 0x01.
constexpr int kTwoByteBase = 3840;

// Flag letters in the order the table writes them.
constexpr uint32_t kFlagOrder[9] = {kFlagAF, kFlagCF, kFlagOF, kFlagSF, kFlagPF,
                                    kFlagZF, kFlagTF, kFlagIF, kFlagDF};

// Segment overrides, operand size (0x66), address size (0x67), LOCK, REPNE and REP.
constexpr uint8_t kPrefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3};
// A fifth prefix byte is taken as the opcode itself.
constexpr int kMaxPrefixes = 4;

bool isPrefix(uint8_t b)
{
    return std::find(std::begin(kPrefixes), std::end(kPrefixes), b) != std::end(kPrefixes);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Takes the next blank-separated token of line from pos on.
bool nextToken(std::string_view line, size_t& pos, std::string_view& token)
{
    // Leading blanks are skipped; at the end of the line the token comes out empty and the call
    // fails.
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos]))
        ++pos;
    token = line.substr(start, pos - start);
    return !token.empty();
}

bool toNumber(std::string_view token, int& value)
{
    // The whole token must be a decimal number, so "12a" or an out-of-range value fails.
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && end == token.data() + token.size();
}

void copyCut(char* field, size_t fieldSize, std::string_view text)
{
    // Text is cut to fit, and the field is always terminated; fieldSize must be at least 1.
    size_t n = std::min(text.size(), fieldSize - 1);
    if (n > 0)
        std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Parses one row line; false names nothing, the caller reports the line number.
bool parseRow(std::string_view line, OpcodeRow& row, const char*& what)
{
    size_t pos = 0;
    std::string_view token;
    int number = 0;

    // what is set before each field so that a failure names the field that stopped the parse.
    what = "opcode";
    // Accepts 0 to 255, or 3840 to 4095 for two-byte opcodes.
    if (!nextToken(line, pos, token) || !toNumber(token, number) || number < 0 ||
        (number > 0xFF && number < kTwoByteBase) || number > kTwoByteBase + 0xFF)
        return false;
    row.twoByte = number >= kTwoByteBase ? 1 : 0;
    row.opcode = static_cast<uint8_t>(row.twoByte ? number - kTwoByteBase : number);

    what = "mnemonic";
    // The first token is read and dropped; only the second becomes the mnemonic.
    if (!nextToken(line, pos, token) || !nextToken(line, pos, token))
        return false;
    copyCut(row.mnemonic, sizeof row.mnemonic, token);

    what = "ModRM switch";
    if (!nextToken(line, pos, token) || !toNumber(token, number) || (number != 0 && number != 1))
        return false;
    row.hasModRM = number == 1;

    what = "reg field";
    if (!nextToken(line, pos, token) || !toNumber(token, number) ||
        ((number < 0 || number > 7) && number != kAnyRegField))
        return false;
    row.regField = static_cast<uint8_t>(number);

    what = "operand descriptor";
    // Exactly five descriptors, each below kOperandKindCount.
    for (uint8_t& d : row.operands) {
        if (!nextToken(line, pos, token) || !toNumber(token, number) || number < 0 ||
            number >= kOperandKindCount)
            return false;
        d = static_cast<uint8_t>(number);
    }

    what = "operand switch";
    if (!nextToken(line, pos, token) || !toNumber(token, number) || (number != 0 && number != 1))
        return false;
    row.operandSwitch = number == 1;

    what = "further number";
    if (!nextToken(line, pos, token) || !toNumber(token, number) || number < 0 || number > 0xFF)
        return false;
    row.further = static_cast<uint8_t>(number);

    what = "flags";
    // pos sits on the blank that ended the number, so the flags are read by position, not as a
    // token.
    ++pos; // the separator after the last number
    if (pos + 9 > line.size())
        return false;
    row.flags = 0;
    // Any character other than '.' sets the flag in kFlagOrder's position.
    for (int i = 0; i < 9; ++i)
        if (line[pos + i] != '.')
            row.flags |= kFlagOrder[i];
    pos += 9;
    if (pos < line.size())
        ++pos; // the separator after the flags

    std::string_view rest = line.substr(pos);
    // With no tab, all of the rest becomes text and the description stays empty.
    size_t tab = rest.find('\t');
    copyCut(row.text, sizeof row.text, rest.substr(0, tab));
    copyCut(row.description, sizeof row.description,
            tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1));
    return true;
}

} // namespace

bool X86Disassembler::LoadOpcodeTable(const std::string& path)
{
    std::optional<std::string> text = fs::readTextFile(path, 4 * 1024 * 1024);
    // On a read failure m_rows is left as it was.
    if (!text) {
        console::printf("ERROR: X86Disassembler::LoadOpcodeTable() - Cannot read \"%s\"\r\n", path.c_str());
        return false;
    }
    return ParseOpcodeTable(*text);
}

bool X86Disassembler::ParseOpcodeTable(std::string_view text)
{
    std::vector<OpcodeRow> rows;
    rows.reserve(kOpcodeRowCount);
    // Skips the header line; without any newline, pos is npos and the loop reports zero rows.
    size_t pos = text.find('\n'); // the header line
    int lineNumber = 1;
    // Lines after the last needed row are never read.
    while (static_cast<int>(rows.size()) < kOpcodeRowCount) {
        // No character follows the last newline, so the table ends short.
        if (pos == std::string_view::npos || pos + 1 >= text.size()) {
            console::printf("ERROR: X86Disassembler::ParseOpcodeTable() - The table has %d of its %d rows\r\n",
                            static_cast<int>(rows.size()), kOpcodeRowCount);
            return false;
        }
        size_t start = pos + 1;
        pos = text.find('\n', start);
        std::string_view line = text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++lineNumber;
        OpcodeRow row;
        const char* what = "";
        if (!parseRow(line, row, what)) {
            console::printf("ERROR: X86Disassembler::ParseOpcodeTable() - Line %d: bad %s\r\n", lineNumber, what);
            return false;
        }
        rows.push_back(row);
    }
    // The old table is replaced only after all rows have parsed.
    m_rows = std::move(rows);
    for (std::vector<uint16_t>& list : m_rowsOfOpcode)
        list.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rowsOfOpcode[m_rows[i].twoByte * 256u + m_rows[i].opcode].push_back(static_cast<uint16_t>(i));
    return true;
}

int X86Disassembler::findRow(bool twoByte, uint8_t opcode, std::span<const uint8_t> rest) const
{
    // Returns the first row in table order that fits. A ModRM row with a fixed reg field needs
    // bits 3 to 5 of the next byte; for 83 E8, (0xE8>>3)&7 is 5. When no byte follows, only
    // any-reg or non-ModRM rows can match.
    for (uint16_t i : m_rowsOfOpcode[(twoByte ? 256u : 0u) + opcode]) {
        const OpcodeRow& row = m_rows[i];
        if (row.hasModRM && row.regField != kAnyRegField &&
            (rest.empty() || row.regField != ((rest[0] >> 3) & 7)))
            continue;
        return static_cast<int>(i);
    }
    return -1;
}

int X86Disassembler::MeasureInstruction(std::span<const uint8_t> code, int* rowIndex) const
{
    size_t pos = 0;
    bool operand16 = false, address16 = false;
    // Only 0x66 and 0x67 change sizes; the other prefixes are just stepped over.
    for (int n = 0; n < kMaxPrefixes && pos < code.size() && isPrefix(code[pos]); ++n, ++pos) {
        operand16 |= code[pos] == 0x66;
        address16 |= code[pos] == 0x67;
    }
    bool twoByte = pos < code.size() && code[pos] == 0x0F;
    if (twoByte)
        ++pos;
    if (pos >= code.size())
        return -1;
    uint8_t opcode = code[pos++];
    int index = findRow(twoByte, opcode, code.subspan(pos));
    if (index < 0)
        return -1;
    if (rowIndex)
        *rowIndex = index;
    const OpcodeRow& row = m_rows[index];

    // length counts the prefixes, the escape and the opcode.
    size_t length = pos;
    if (row.hasModRM) {
        if (pos >= code.size())
            return -1;
        uint8_t modrm = code[pos];
        int mod = modrm >> 6, rm = modrm & 7;
        length += 1;
        if (address16) {
            // 16-bit addressing has no SIB byte; its lone displacement form is rm 6.
            if (mod == 1)
                length += 1;
            else if (mod == 2 || (mod == 0 && rm == 6))
                length += 2;
        } else {
            // rm 4 outside register mode brings a SIB byte; a SIB base of 5 with mod 0 means a
            // 32-bit displacement and no base. Example: in 8B 44 24 08 the opcode and ModRM make 2
            // bytes, SIB makes 3, and the disp8 makes 4.
            if (mod != 3 && rm == 4) {
                if (length >= code.size())
                    return -1;
                int base = code[length] & 7;
                length += 1;
                if (mod == 0 && base == 5)
                    length += 4;
            }
            // mod 0 with rm 5 is a bare 32-bit displacement.
            if (mod == 1)
                length += 1;
            else if (mod == 2 || (mod == 0 && rm == 5))
                length += 4;
        }
    }
    // Only these kinds add bytes; ModRM-based and implied operands were already counted.
    for (uint8_t d : row.operands) {
        switch (static_cast<OperandKind>(d)) {
        case OperandKind::Imm8:
        case OperandKind::Rel8: length += 1; break;
        case OperandKind::Imm16: length += 2; break;
        case OperandKind::ImmFull:
        case OperandKind::RelFull: length += operand16 ? 2 : 4; break;
        case OperandKind::MemoryOffset: length += address16 ? 2 : 4; break;
        case OperandKind::FarPointer: length += operand16 ? 4 : 6; break;
        default: break;
        }
    }
    // An instruction that runs past the end of code fails rather than reporting a partial length.
    return length <= code.size() ? static_cast<int>(length) : -1;
}

int X86Disassembler::MeasureBuffer(std::span<const uint8_t> code, std::string& out) const
{
    out.clear();
    size_t done = 0;
    // Stops at the first instruction that cannot be measured, so the result covers only whole
    // instructions before it.
    while (done < code.size()) {
        int n = MeasureInstruction(code.subspan(done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int>(done);
}

} // namespace tolva::modhost
