#pragma once
// Measures 32-bit x86 instructions with the help of an opcode table read from
// "TE_Opcodes.txt". The table's form: one header line, then exactly kOpcodeRowCount rows,
// each on its own line:
//
//   opcode token mnemonic modrm reg d1 d2 d3 d4 d5 switch further ?FFFFFFFFF?text<TAB>rest
//
// opcode is decimal (3840 and above: a two-byte opcode after the 0x0F escape, 3840 taken
// off); token is ignored; modrm is 0 or 1; reg is the ModRM reg field the row needs (0 to 7)
// or 100 for any; d1..d5 are operand descriptors (OperandKind); switch is 0 or 1; further
// is a number 0 to 255; then one character that is skipped, nine flag characters for AF,
// CF, OF, SF, PF, ZF, TF, IF and DF ('.' for clear), one more skipped character, the text up
// to the first tab and the rest of the line.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::modhost {

inline constexpr int kOpcodeRowCount = 343;
inline constexpr int kAnyRegField = 100;

// What an operand descriptor of a row means. Only the immediates, relative offsets, memory
// offsets and far pointers add bytes after the ModRM part; the others say where an operand
// comes from.
enum class OperandKind : uint8_t {
    None = 0,
    RegOrMemory = 1,   // the ModRM r/m operand
    Register = 2,      // the ModRM reg operand
    Implied = 3,       // a register named by the opcode itself
    Imm8 = 4,
    Imm16 = 5,         // always two bytes (RET n, ENTER)
    ImmFull = 6,       // four bytes, two under the operand-size prefix 0x66
    Rel8 = 7,
    RelFull = 8,       // four bytes, two under 0x66
    MemoryOffset = 9,  // four bytes, two under the address-size prefix 0x67
    FarPointer = 10,   // six bytes, four under 0x66
    SpecialRegister = 11, // a segment, control or debug register in the ModRM reg field
};
inline constexpr int kOperandKindCount = 12;

// Flag bits of OpcodeRow::flags.
inline constexpr uint32_t kFlagCF = 0x01, kFlagPF = 0x04, kFlagAF = 0x10, kFlagZF = 0x40,
                          kFlagSF = 0x80, kFlagTF = 0x100, kFlagIF = 0x200, kFlagDF = 0x400,
                          kFlagOF = 0x800;

struct OpcodeRow {
    uint8_t twoByte = 0;           // 1 when the escape byte 0x0F comes first
    uint8_t opcode = 0;
    bool hasModRM = false;
    uint8_t regField = kAnyRegField;
    std::array<uint8_t, 5> operands{};
    bool operandSwitch = false;
    char mnemonic[10] = {};
    char description[256] = {};    // the rest of the line after the tab
    char text[128] = {};           // the text up to the tab
    uint8_t further = 0;
    uint32_t flags = 0;
};

class X86Disassembler {
public:
    // Reads the table from a file (by default "TE_Opcodes.txt" in the working folder).
    // A missing file, fewer rows than kOpcodeRowCount or a malformed row fails with an ERROR
    // line and keeps the table loaded before.
    bool LoadOpcodeTable(const std::string& path = "TE_Opcodes.txt");
    bool ParseOpcodeTable(std::string_view text);

    bool IsLoaded() const { return !m_rows.empty(); }
    const std::vector<OpcodeRow>& Rows() const { return m_rows; }

    // The length in bytes of the instruction at the start of code, or -1 when its opcode has
    // no row (more than four prefixes included) or it does not fit in code. The index of the
    // row used goes to *rowIndex when given.
    int MeasureInstruction(std::span<const uint8_t> code, int* rowIndex = nullptr) const;

    // Empties out and measures instructions one after another until code is consumed or an
    // instruction cannot be measured; returns the bytes of the whole instructions measured.
    int MeasureBuffer(std::span<const uint8_t> code, std::string& out) const;

private:
    int findRow(bool twoByte, uint8_t opcode, std::span<const uint8_t> rest) const;

    std::vector<OpcodeRow> m_rows;
    // The rows of each opcode (two-byte ones from 256 on), in table order.
    std::array<std::vector<uint16_t>, 512> m_rowsOfOpcode;
};

} // namespace tolva::modhost
