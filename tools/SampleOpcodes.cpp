/*
 * Builds a text table of 32-bit x86 opcodes, one line per row. opcodeTable writes a header line,
 * then oneByteRows and twoByteRows call Table::row for each opcode, or each opcode and reg value
 * where reg picks the instruction. row turns operand descriptor names into numbers through
 * descriptor, formats the opcode token, and appends space-separated fields ending in the syntax
 * and a tab-separated description. Two-byte opcodes arrive as kTwoByte plus the second byte, so
 * one int carries both kinds. Lines appear in call order, and an opcode whose reg field picks
 * different instructions gets several lines.
 */
#include "tools/SampleOpcodes.h"

#include <cstdio>
#include <cstring>

namespace tolva::tools {

namespace sample {
namespace {

// Operand descriptors, as the decoder reads them: E the ModRM r/m operand, G the ModRM reg
// operand, R a register the opcode names, S a segment or control register in the reg field;
// the rest add bytes: Ib 1, Iw 2, Iz 4 (2 under 0x66), Jb 1, Jz 4 (2 under 0x66),
// O 4 (2 under 0x67), Ap 6 (4 under 0x66).
int descriptor(const char* name)
{
    // The index is the number written into the table: "-" 0, E 1, G 2, R 3, Ib 4, Iw 5, Iz 6, Jb
    // 7, Jz 8, O 9, Ap 10, S 11; reordering this list renumbers every row's operands.
    static const char* const kNames[] = {"-", "E", "G", "R", "Ib", "Iw", "Iz", "Jb", "Jz", "O", "Ap", "S"};
    for (int i = 0; i < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++i)
        if (std::strcmp(kNames[i], name) == 0)
            return i;
    // An unknown name counts as 0, the same as "-".
    return 0;
}

// Flag strings list AF, CF, OF, SF, PF, ZF, TF, IF, DF; a letter marks a flag the
// instruction changes.
constexpr const char* kArith = "ACOSPZ...";
// Logic operations mark CF, OF, SF, PF and ZF but not AF.
constexpr const char* kLogic = ".COSPZ...";
// INC and DEC leave CF unmarked.
constexpr const char* kIncDec = "A.OSPZ...";
constexpr const char* kCarryOver = ".CO......";
constexpr const char* kCarry = ".C.......";
constexpr const char* kZero = ".....Z...";
constexpr const char* kNone = ".........";
// Every flag, for POPFD and IRETD, which load the whole of EFLAGS.
constexpr const char* kAll = "ACOSPZTID";
// TF and IF, for the interrupt instructions.
constexpr const char* kInterrupt = "......TI.";

// 0xF00; a two-byte opcode is passed as 0xF00 plus its second byte, so 0F 84 arrives as 3972, and
// any code from 3840 up prints with a 0F prefix.
constexpr int kTwoByte = 3840;

struct Table {
    // Accumulates every row's line; opcodeTable returns it whole.
    std::string text;

    // ops: up to five blank-separated descriptor names. The row's switch says the operation
    // works on bytes, its further number how many operands it names; the decoder measures
    // without either.
    void row(int code, const char* mnemonic, int modrm, int reg, const char* ops, bool byteOp,
             const char* flags, const char* syntax, const char* description)
    {
        // Unused descriptor slots stay 0, the same as "-".
        int d[5] = {};
        int count = 0;
        char buffer[64];
        // strtok writes terminators into the text it splits, so ops is copied into a writable
        // buffer first; tokens after the fifth are dropped, and an empty ops gives count 0.
        std::snprintf(buffer, sizeof buffer, "%s", ops);
        for (char* t = std::strtok(buffer, " "); t && count < 5; t = std::strtok(nullptr, " "))
            d[count++] = descriptor(t);
        char token[16];
        // Strips the 0xF00 so the token shows only the second byte.
        int op = code >= kTwoByte ? code - kTwoByte : code;
        // reg 100 marks a row the reg field does not select, giving tokens like "84"; otherwise
        // the reg value is appended, as in "F6/3" or "0F1F/0".
        if (reg == 100)
            std::snprintf(token, sizeof token, code >= kTwoByte ? "0F%02X" : "%02X", op);
        else
            std::snprintf(token, sizeof token, code >= kTwoByte ? "0F%02X/%d" : "%02X/%d", op, reg);
        char line[512];
        // The code is printed in decimal and the token in hex: row(0x01, "ADD", 1, 100, "E G",
        // false, kArith, ...) appends "1 01 ADD 1 100 1 2 0 0 0 0 2 ACOSPZ... ADD r/m32, r32", a
        // tab, then the description.
        std::snprintf(line, sizeof line, "%d %s %s %d %d %d %d %d %d %d %d %d %s %s\t%s\n", code, token,
                      mnemonic, modrm, reg, d[0], d[1], d[2], d[3], d[4], byteOp ? 1 : 0, count, flags,
                      syntax, description);
        text += line;
    }
};

// Index op gives the base opcode 8 * op: CMP is 7, base 0x38.
const char* const kAluNames[8] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"};
// The index c is added to the bases 0x70, 0F 40, 0F 80 and 0F 90: E is 4, giving 0x74 and 0F 84.
const char* const kConditions[16] = {"O", "NO", "B", "AE", "E", "NE", "BE", "A",
                                     "S", "NS", "P", "NP", "L", "GE", "LE", "G"};
// The order matches the low three bits of opcodes such as 0x50 + r: ESP is 4, so PUSH ESP is 0x54.
const char* const kRegisters32[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
// AH is 4, so MOV AH, imm8 is 0xB4.
const char* const kRegisters8[8] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};

void oneByteRows(Table& t)
{
    // Reused buffers; row copies their text into the table before the next snprintf overwrites
    // them.
    char m[16], s[64], d[128];
    // The eight arithmetic and logic operations share six forms each at 8 * op.
    for (int op = 0; op < 8; ++op) {
        const char* n = kAluNames[op];
        // OR, AND and XOR (1, 4 and 6) get kLogic, which leaves AF unmarked.
        const char* f = (op == 1 || op == 4 || op == 6) ? kLogic : kArith;
        // Forms sit at b..b+5, e.g. SUB (5) fills 0x28..0x2D; b+6 and b+7 are left to the rows
        // added below, such as 0x06 PUSH ES and 0x27 DAA.
        int b = op * 8;
        std::snprintf(s, sizeof s, "%s r/m8, r8", n);
        t.row(b + 0, n, 1, 100, "E G", true, f, s, "Byte operation of a register on a register or memory byte.");
        std::snprintf(s, sizeof s, "%s r/m32, r32", n);
        t.row(b + 1, n, 1, 100, "E G", false, f, s, "Operation of a register on a register or memory operand.");
        std::snprintf(s, sizeof s, "%s r8, r/m8", n);
        t.row(b + 2, n, 1, 100, "G E", true, f, s, "Byte operation of a register or memory byte on a register.");
        std::snprintf(s, sizeof s, "%s r32, r/m32", n);
        t.row(b + 3, n, 1, 100, "G E", false, f, s, "Operation of a register or memory operand on a register.");
        std::snprintf(s, sizeof s, "%s AL, imm8", n);
        // The AL and EAX forms name their register with R and take no ModRM.
        t.row(b + 4, n, 0, 100, "R Ib", true, f, s, "Operation of an immediate byte on AL.");
        std::snprintf(s, sizeof s, "%s EAX, imm32", n);
        t.row(b + 5, n, 0, 100, "R Iz", false, f, s, "Operation of an immediate on EAX.");
    }
    // The segment pushes and pops list the segment register as one R operand.
    t.row(0x06, "PUSH", 0, 100, "R", false, kNone, "PUSH ES", "Pushes ES.");
    t.row(0x07, "POP", 0, 100, "R", false, kNone, "POP ES", "Pops ES.");
    t.row(0x0E, "PUSH", 0, 100, "R", false, kNone, "PUSH CS", "Pushes CS.");
    t.row(0x16, "PUSH", 0, 100, "R", false, kNone, "PUSH SS", "Pushes SS.");
    t.row(0x17, "POP", 0, 100, "R", false, kNone, "POP SS", "Pops SS.");
    t.row(0x1E, "PUSH", 0, 100, "R", false, kNone, "PUSH DS", "Pushes DS.");
    t.row(0x1F, "POP", 0, 100, "R", false, kNone, "POP DS", "Pops DS.");
    // Marked as byte operations because they work on AL.
    t.row(0x27, "DAA", 0, 100, "R", true, kArith, "DAA", "Decimal adjust AL after addition.");
    t.row(0x2F, "DAS", 0, 100, "R", true, kArith, "DAS", "Decimal adjust AL after subtraction.");
    t.row(0x37, "AAA", 0, 100, "R", true, "AC.......", "AAA", "ASCII adjust after addition.");
    t.row(0x3F, "AAS", 0, 100, "R", true, "AC.......", "AAS", "ASCII adjust after subtraction.");
    for (int r = 0; r < 8; ++r) {
        std::snprintf(s, sizeof s, "INC %s", kRegisters32[r]);
        t.row(0x40 + r, "INC", 0, 100, "R", false, kIncDec, s, "Increments a register by 1.");
    }
    for (int r = 0; r < 8; ++r) {
        std::snprintf(s, sizeof s, "DEC %s", kRegisters32[r]);
        t.row(0x48 + r, "DEC", 0, 100, "R", false, kIncDec, s, "Decrements a register by 1.");
    }
    for (int r = 0; r < 8; ++r) {
        std::snprintf(s, sizeof s, "PUSH %s", kRegisters32[r]);
        t.row(0x50 + r, "PUSH", 0, 100, "R", false, kNone, s, "Pushes a register.");
    }
    for (int r = 0; r < 8; ++r) {
        std::snprintf(s, sizeof s, "POP %s", kRegisters32[r]);
        t.row(0x58 + r, "POP", 0, 100, "R", false, kNone, s, "Pops a register.");
    }
    // An empty ops string gives count 0 and all five descriptors "-".
    t.row(0x60, "PUSHAD", 0, 100, "", false, kNone, "PUSHAD", "Pushes all general registers.");
    t.row(0x61, "POPAD", 0, 100, "", false, kNone, "POPAD", "Pops all general registers.");
    t.row(0x62, "BOUND", 1, 100, "G E", false, kNone, "BOUND r32, m32&32", "Checks an index against bounds in memory.");
    t.row(0x63, "ARPL", 1, 100, "E G", false, kZero, "ARPL r/m16, r16", "Adjusts the requested privilege level of a selector.");
    t.row(0x68, "PUSH", 0, 100, "Iz", false, kNone, "PUSH imm32", "Pushes an immediate.");
    // Three operands, count 3: ModRM, then a 4-byte immediate (2 under 0x66).
    t.row(0x69, "IMUL", 1, 100, "G E Iz", false, kCarryOver, "IMUL r32, r/m32, imm32", "Signed multiply by an immediate.");
    t.row(0x6A, "PUSH", 0, 100, "Ib", true, kNone, "PUSH imm8", "Pushes a sign-extended immediate byte.");
    // Unlike 0x69 the immediate here is one byte, so the row ends one byte after the ModRM
    // operand.
    t.row(0x6B, "IMUL", 1, 100, "G E Ib", false, kCarryOver, "IMUL r32, r/m32, imm8", "Signed multiply by an immediate byte.");
    t.row(0x6C, "INSB", 0, 100, "R", true, kNone, "INSB", "Inputs a byte from port DX to ES:EDI.");
    t.row(0x6D, "INSD", 0, 100, "R", false, kNone, "INSD", "Inputs a doubleword from port DX to ES:EDI.");
    t.row(0x6E, "OUTSB", 0, 100, "R", true, kNone, "OUTSB", "Outputs a byte from DS:ESI to port DX.");
    t.row(0x6F, "OUTSD", 0, 100, "R", false, kNone, "OUTSD", "Outputs a doubleword from DS:ESI to port DX.");
    // Condition indices 0..15 give 0x70..0x7F, each with a one-byte displacement.
    for (int c = 0; c < 16; ++c) {
        std::snprintf(m, sizeof m, "J%s", kConditions[c]);
        std::snprintf(s, sizeof s, "J%s rel8", kConditions[c]);
        t.row(0x70 + c, m, 0, 100, "Jb", false, kNone, s, "Short jump if the condition holds.");
    }
    // One row covers all eight reg values (reg 100), so it carries kArith even for OR, AND and
    // XOR.
    t.row(0x80, "GRP1", 1, 100, "E Ib", true, kArith, "ADD..CMP r/m8, imm8", "Arithmetic or logic with an immediate byte; reg selects the operation.");
    t.row(0x81, "GRP1", 1, 100, "E Iz", false, kArith, "ADD..CMP r/m32, imm32", "Arithmetic or logic with an immediate; reg selects the operation.");
    t.row(0x82, "GRP1", 1, 100, "E Ib", true, kArith, "ADD..CMP r/m8, imm8", "Alias of 80.");
    // Switch off with Ib: a 32-bit destination but a 1-byte immediate, so the row is one byte
    // after the ModRM operand where 0x81 adds 4.
    t.row(0x83, "GRP1", 1, 100, "E Ib", false, kArith, "ADD..CMP r/m32, imm8", "Arithmetic or logic with a sign-extended immediate byte.");
    t.row(0x84, "TEST", 1, 100, "E G", true, kLogic, "TEST r/m8, r8", "Logical compare of bytes.");
    t.row(0x85, "TEST", 1, 100, "E G", false, kLogic, "TEST r/m32, r32", "Logical compare.");
    t.row(0x86, "XCHG", 1, 100, "E G", true, kNone, "XCHG r/m8, r8", "Exchanges bytes.");
    t.row(0x87, "XCHG", 1, 100, "E G", false, kNone, "XCHG r/m32, r32", "Exchanges operands.");
    t.row(0x88, "MOV", 1, 100, "E G", true, kNone, "MOV r/m8, r8", "Moves a byte register.");
    t.row(0x89, "MOV", 1, 100, "E G", false, kNone, "MOV r/m32, r32", "Moves a register.");
    t.row(0x8A, "MOV", 1, 100, "G E", true, kNone, "MOV r8, r/m8", "Moves into a byte register.");
    t.row(0x8B, "MOV", 1, 100, "G E", false, kNone, "MOV r32, r/m32", "Moves into a register.");
    // S takes the segment register from the reg field; 0x8E lists the same pair in reverse order.
    t.row(0x8C, "MOV", 1, 100, "E S", false, kNone, "MOV r/m16, Sreg", "Moves a segment register.");
    t.row(0x8D, "LEA", 1, 100, "G E", false, kNone, "LEA r32, m", "Loads an effective address.");
    t.row(0x8E, "MOV", 1, 100, "S E", false, kNone, "MOV Sreg, r/m16", "Moves into a segment register.");
    // Only reg 0 is listed, giving the token "8F/0".
    t.row(0x8F, "POP", 1, 0, "E", false, kNone, "POP r/m32", "Pops into a register or memory.");
    t.row(0x90, "NOP", 0, 100, "", false, kNone, "NOP", "No operation.");
    // Starting at 1 keeps 0x90 as the NOP row above instead of an XCHG EAX, EAX line.
    for (int r = 1; r < 8; ++r) {
        std::snprintf(s, sizeof s, "XCHG EAX, %s", kRegisters32[r]);
        t.row(0x90 + r, "XCHG", 0, 100, "R R", false, kNone, s, "Exchanges a register with EAX.");
    }
    t.row(0x98, "CWDE", 0, 100, "R", false, kNone, "CWDE", "Sign-extends AX into EAX.");
    t.row(0x99, "CDQ", 0, 100, "R", false, kNone, "CDQ", "Sign-extends EAX into EDX:EAX.");
    // Ap adds a 6-byte far pointer (4 under 0x66); 0xEA JMPF has the same operand.
    t.row(0x9A, "CALLF", 0, 100, "Ap", false, kNone, "CALL ptr16:32", "Far call to an absolute address.");
    t.row(0x9B, "WAIT", 0, 100, "", false, kNone, "WAIT", "Waits for pending floating-point exceptions.");
    t.row(0x9C, "PUSHFD", 0, 100, "R", false, kNone, "PUSHFD", "Pushes EFLAGS.");
    t.row(0x9D, "POPFD", 0, 100, "R", false, kAll, "POPFD", "Pops EFLAGS.");
    t.row(0x9E, "SAHF", 0, 100, "R", false, "AC.SPZ...", "SAHF", "Stores AH into the flags.");
    t.row(0x9F, "LAHF", 0, 100, "R", false, kNone, "LAHF", "Loads the flags into AH.");
    // O adds a 4-byte offset (2 under 0x67) with no ModRM; A0 and A2 are the byte forms, A1 and A3
    // the 32-bit ones.
    t.row(0xA0, "MOV", 0, 100, "R O", true, kNone, "MOV AL, moffs8", "Moves a byte at an offset into AL.");
    t.row(0xA1, "MOV", 0, 100, "R O", false, kNone, "MOV EAX, moffs32", "Moves the operand at an offset into EAX.");
    t.row(0xA2, "MOV", 0, 100, "O R", true, kNone, "MOV moffs8, AL", "Moves AL to an offset.");
    t.row(0xA3, "MOV", 0, 100, "O R", false, kNone, "MOV moffs32, EAX", "Moves EAX to an offset.");
    // The string instructions list two R operands for the registers they use implicitly.
    t.row(0xA4, "MOVSB", 0, 100, "R R", true, kNone, "MOVSB", "Moves a byte from DS:ESI to ES:EDI.");
    t.row(0xA5, "MOVSD", 0, 100, "R R", false, kNone, "MOVSD", "Moves a doubleword from DS:ESI to ES:EDI.");
    t.row(0xA6, "CMPSB", 0, 100, "R R", true, kArith, "CMPSB", "Compares bytes at DS:ESI and ES:EDI.");
    t.row(0xA7, "CMPSD", 0, 100, "R R", false, kArith, "CMPSD", "Compares doublewords at DS:ESI and ES:EDI.");
    t.row(0xA8, "TEST", 0, 100, "R Ib", true, kLogic, "TEST AL, imm8", "Logical compare of AL with an immediate byte.");
    t.row(0xA9, "TEST", 0, 100, "R Iz", false, kLogic, "TEST EAX, imm32", "Logical compare of EAX with an immediate.");
    t.row(0xAA, "STOSB", 0, 100, "R R", true, kNone, "STOSB", "Stores AL at ES:EDI.");
    t.row(0xAB, "STOSD", 0, 100, "R R", false, kNone, "STOSD", "Stores EAX at ES:EDI.");
    t.row(0xAC, "LODSB", 0, 100, "R R", true, kNone, "LODSB", "Loads the byte at DS:ESI into AL.");
    t.row(0xAD, "LODSD", 0, 100, "R R", false, kNone, "LODSD", "Loads the doubleword at DS:ESI into EAX.");
    t.row(0xAE, "SCASB", 0, 100, "R R", true, kArith, "SCASB", "Compares AL with the byte at ES:EDI.");
    t.row(0xAF, "SCASD", 0, 100, "R R", false, kArith, "SCASD", "Compares EAX with the doubleword at ES:EDI.");
    for (int r = 0; r < 8; ++r) {
        std::snprintf(s, sizeof s, "MOV %s, imm8", kRegisters8[r]);
        // 0xB0 + r takes a 1-byte immediate; the 0xB8 + r forms below take 4 (2 under 0x66).
        t.row(0xB0 + r, "MOV", 0, 100, "R Ib", true, kNone, s, "Moves an immediate byte into a byte register.");
    }
    for (int r = 0; r < 8; ++r) {
        std::snprintf(s, sizeof s, "MOV %s, imm32", kRegisters32[r]);
        t.row(0xB8 + r, "MOV", 0, 100, "R Iz", false, kNone, s, "Moves an immediate into a register.");
    }
    // Every GRP2 row uses kLogic whatever shift or rotate reg picks.
    t.row(0xC0, "GRP2", 1, 100, "E Ib", true, kLogic, "ROL..SAR r/m8, imm8", "Rotates or shifts a byte by an immediate count; reg selects the operation.");
    t.row(0xC1, "GRP2", 1, 100, "E Ib", false, kLogic, "ROL..SAR r/m32, imm8", "Rotates or shifts by an immediate count; reg selects the operation.");
    // Iw adds a 2-byte count of bytes to release.
    t.row(0xC2, "RET", 0, 100, "Iw", false, kNone, "RET imm16", "Near return, releasing bytes of parameters.");
    t.row(0xC3, "RET", 0, 100, "", false, kNone, "RET", "Near return.");
    t.row(0xC4, "LES", 1, 100, "G E", false, kNone, "LES r32, m16:32", "Loads a far pointer using ES.");
    t.row(0xC5, "LDS", 1, 100, "G E", false, kNone, "LDS r32, m16:32", "Loads a far pointer using DS.");
    // C6 and C7 are listed at reg 0 only, tokens "C6/0" and "C7/0".
    t.row(0xC6, "MOV", 1, 0, "E Ib", true, kNone, "MOV r/m8, imm8", "Moves an immediate byte.");
    t.row(0xC7, "MOV", 1, 0, "E Iz", false, kNone, "MOV r/m32, imm32", "Moves an immediate.");
    // Iw Ib adds 3 bytes after the opcode.
    t.row(0xC8, "ENTER", 0, 100, "Iw Ib", false, kNone, "ENTER imm16, imm8", "Makes a stack frame.");
    t.row(0xC9, "LEAVE", 0, 100, "", false, kNone, "LEAVE", "Releases a stack frame.");
    t.row(0xCA, "RETF", 0, 100, "Iw", false, kNone, "RETF imm16", "Far return, releasing bytes of parameters.");
    t.row(0xCB, "RETF", 0, 100, "", false, kNone, "RETF", "Far return.");
    t.row(0xCC, "INT3", 0, 100, "", false, kInterrupt, "INT3", "Breakpoint interrupt.");
    t.row(0xCD, "INT", 0, 100, "Ib", false, kInterrupt, "INT imm8", "Software interrupt.");
    t.row(0xCE, "INTO", 0, 100, "", false, kInterrupt, "INTO", "Overflow interrupt.");
    t.row(0xCF, "IRETD", 0, 100, "", false, kAll, "IRETD", "Interrupt return.");
    t.row(0xD0, "GRP2", 1, 100, "E", true, kLogic, "ROL..SAR r/m8, 1", "Rotates or shifts a byte once; reg selects the operation.");
    t.row(0xD1, "GRP2", 1, 100, "E", false, kLogic, "ROL..SAR r/m32, 1", "Rotates or shifts once; reg selects the operation.");
    // The count comes from CL, named by R, so no immediate follows.
    t.row(0xD2, "GRP2", 1, 100, "E R", true, kLogic, "ROL..SAR r/m8, CL", "Rotates or shifts a byte by CL; reg selects the operation.");
    t.row(0xD3, "GRP2", 1, 100, "E R", false, kLogic, "ROL..SAR r/m32, CL", "Rotates or shifts by CL; reg selects the operation.");
    // AAM and AAD carry one immediate byte, the base.
    t.row(0xD4, "AAM", 0, 100, "Ib", true, kArith, "AAM imm8", "ASCII adjust AX after multiply.");
    t.row(0xD5, "AAD", 0, 100, "Ib", true, kArith, "AAD imm8", "ASCII adjust AX before division.");
    t.row(0xD7, "XLATB", 0, 100, "R", true, kNone, "XLATB", "Table look-up of AL at DS:EBX.");
    // 0xD8..0xDF get mnemonics ESC0..ESC7 and syntax "x87 D8 r/m" through "x87 DF r/m", one ModRM
    // row each.
    for (int e = 0; e < 8; ++e) {
        std::snprintf(m, sizeof m, "ESC%d", e);
        std::snprintf(s, sizeof s, "x87 %02X r/m", 0xD8 + e);
        t.row(0xD8 + e, m, 1, 100, "E", false, kNone, s, "Floating-point instruction; ModRM selects it.");
    }
    // The loop and ECX jumps take a one-byte displacement.
    t.row(0xE0, "LOOPNE", 0, 100, "Jb", false, kNone, "LOOPNE rel8", "Decrements ECX and jumps while not zero and ZF clear.");
    t.row(0xE1, "LOOPE", 0, 100, "Jb", false, kNone, "LOOPE rel8", "Decrements ECX and jumps while not zero and ZF set.");
    t.row(0xE2, "LOOP", 0, 100, "Jb", false, kNone, "LOOP rel8", "Decrements ECX and jumps while not zero.");
    t.row(0xE3, "JECXZ", 0, 100, "Jb", false, kNone, "JECXZ rel8", "Jumps if ECX is zero.");
    // The port is an immediate byte in both E4 and E5; only the switch tells the AL and EAX forms
    // apart.
    t.row(0xE4, "IN", 0, 100, "R Ib", true, kNone, "IN AL, imm8", "Inputs a byte from a port.");
    t.row(0xE5, "IN", 0, 100, "R Ib", false, kNone, "IN EAX, imm8", "Inputs a doubleword from a port.");
    t.row(0xE6, "OUT", 0, 100, "Ib R", true, kNone, "OUT imm8, AL", "Outputs a byte to a port.");
    t.row(0xE7, "OUT", 0, 100, "Ib R", false, kNone, "OUT imm8, EAX", "Outputs a doubleword to a port.");
    // Jz adds a 4-byte displacement, 2 under 0x66.
    t.row(0xE8, "CALL", 0, 100, "Jz", false, kNone, "CALL rel32", "Near call, relative.");
    t.row(0xE9, "JMP", 0, 100, "Jz", false, kNone, "JMP rel32", "Near jump, relative.");
    t.row(0xEA, "JMPF", 0, 100, "Ap", false, kNone, "JMP ptr16:32", "Far jump to an absolute address.");
    t.row(0xEB, "JMP", 0, 100, "Jb", false, kNone, "JMP rel8", "Short jump.");
    // The DX port forms name both registers with R and add no bytes.
    t.row(0xEC, "IN", 0, 100, "R R", true, kNone, "IN AL, DX", "Inputs a byte from port DX.");
    t.row(0xED, "IN", 0, 100, "R R", false, kNone, "IN EAX, DX", "Inputs a doubleword from port DX.");
    t.row(0xEE, "OUT", 0, 100, "R R", true, kNone, "OUT DX, AL", "Outputs a byte to port DX.");
    t.row(0xEF, "OUT", 0, 100, "R R", false, kNone, "OUT DX, EAX", "Outputs a doubleword to port DX.");
    t.row(0xF4, "HLT", 0, 100, "", false, kNone, "HLT", "Halts.");
    t.row(0xF5, "CMC", 0, 100, "", false, kCarry, "CMC", "Complements the carry flag.");
    // Indexed by the reg field; reg 0 and 1 are both TEST.
    const char* const kGroup3[8] = {"TEST", "TEST", "NOT", "NEG", "MUL", "IMUL", "DIV", "IDIV"};
    const char* const kGroup3Flags[8] = {kLogic, kLogic, kNone, kArith, kCarryOver, kCarryOver, kNone, kNone};
    // w picks F6 (bytes, switch on) or F7; 16 lines with tokens F6/0..F7/7, and only the TEST rows
    // get an immediate, Ib or Iz.
    for (int w = 0; w < 2; ++w)
        for (int r = 0; r < 8; ++r) {
            bool test = r < 2;
            // The non-TEST format has no %d, and snprintf ignores the extra arguments: w = 1, r =
            // 3 gives "NEG r/m32" and "NEG of a register or memory operand.".
            std::snprintf(s, sizeof s, test ? "%s r/m%d, imm%d" : "%s r/m%d", kGroup3[r], w ? 32 : 8, w ? 32 : 8);
            std::snprintf(d, sizeof d, "%s of a %s.", kGroup3[r], w ? "register or memory operand" : "register or memory byte");
            t.row(0xF6 + w, kGroup3[r], 1, r, test ? (w ? "E Iz" : "E Ib") : "E", w == 0, kGroup3Flags[r], s, d);
        }
    t.row(0xF8, "CLC", 0, 100, "", false, kCarry, "CLC", "Clears the carry flag.");
    t.row(0xF9, "STC", 0, 100, "", false, kCarry, "STC", "Sets the carry flag.");
    t.row(0xFA, "CLI", 0, 100, "", false, ".......I.", "CLI", "Clears the interrupt flag.");
    t.row(0xFB, "STI", 0, 100, "", false, ".......I.", "STI", "Sets the interrupt flag.");
    t.row(0xFC, "CLD", 0, 100, "", false, "........D", "CLD", "Clears the direction flag.");
    t.row(0xFD, "STD", 0, 100, "", false, "........D", "STD", "Sets the direction flag.");
    // FE gets lines for reg 0 and 1 and FF for reg 0..6; other reg values of these opcodes get no
    // line.
    t.row(0xFE, "INC", 1, 0, "E", true, kIncDec, "INC r/m8", "Increments a byte by 1.");
    t.row(0xFE, "DEC", 1, 1, "E", true, kIncDec, "DEC r/m8", "Decrements a byte by 1.");
    t.row(0xFF, "INC", 1, 0, "E", false, kIncDec, "INC r/m32", "Increments by 1.");
    t.row(0xFF, "DEC", 1, 1, "E", false, kIncDec, "DEC r/m32", "Decrements by 1.");
    t.row(0xFF, "CALL", 1, 2, "E", false, kNone, "CALL r/m32", "Near call, absolute indirect.");
    t.row(0xFF, "CALLF", 1, 3, "E", false, kNone, "CALL m16:32", "Far call, indirect.");
    t.row(0xFF, "JMP", 1, 4, "E", false, kNone, "JMP r/m32", "Near jump, absolute indirect.");
    t.row(0xFF, "JMPF", 1, 5, "E", false, kNone, "JMP m16:32", "Far jump, indirect.");
    t.row(0xFF, "PUSH", 1, 6, "E", false, kNone, "PUSH r/m32", "Pushes a register or memory operand.");
}

void twoByteRows(Table& t)
{
    char m[16], s[64];
    // Codes are kTwoByte plus the second byte, so these tokens read 0F00, 0F01 and so on.
    t.row(kTwoByte + 0x00, "GRP6", 1, 100, "E", false, kZero, "SLDT..VERW r/m16", "System descriptor operation; reg selects it.");
    t.row(kTwoByte + 0x01, "GRP7", 1, 100, "E", false, kNone, "SGDT..INVLPG m", "System table operation; reg selects it.");
    t.row(kTwoByte + 0x02, "LAR", 1, 100, "G E", false, kZero, "LAR r32, r/m16", "Loads access rights.");
    t.row(kTwoByte + 0x03, "LSL", 1, 100, "G E", false, kZero, "LSL r32, r/m16", "Loads a segment limit.");
    t.row(kTwoByte + 0x0B, "UD2", 0, 100, "", false, kNone, "UD2", "Raises the invalid-opcode exception.");
    // Listed at reg 0 only, token "0F1F/0".
    t.row(kTwoByte + 0x1F, "NOP", 1, 0, "E", false, kNone, "NOP r/m32", "Multi-byte no operation.");
    // RDTSC and CPUID list two R operands for their implied registers.
    t.row(kTwoByte + 0x31, "RDTSC", 0, 100, "R R", false, kNone, "RDTSC", "Reads the time-stamp counter into EDX:EAX.");
    t.row(kTwoByte + 0xA2, "CPUID", 0, 100, "R R", false, kNone, "CPUID", "Processor identification.");
    // CMOVcc at 0F40..0F4F, each with a ModRM source.
    for (int c = 0; c < 16; ++c) {
        std::snprintf(m, sizeof m, "CMOV%s", kConditions[c]);
        std::snprintf(s, sizeof s, "CMOV%s r32, r/m32", kConditions[c]);
        t.row(kTwoByte + 0x40 + c, m, 1, 100, "G E", false, kNone, s, "Moves if the condition holds.");
    }
    // Near Jcc at 0F80..0F8F takes Jz with no ModRM, where the short forms at 0x70 take Jb.
    for (int c = 0; c < 16; ++c) {
        std::snprintf(m, sizeof m, "J%s", kConditions[c]);
        std::snprintf(s, sizeof s, "J%s rel32", kConditions[c]);
        t.row(kTwoByte + 0x80 + c, m, 0, 100, "Jz", false, kNone, s, "Near jump if the condition holds.");
    }
    // SETcc writes one byte, so the switch is on and the only operand is E.
    for (int c = 0; c < 16; ++c) {
        std::snprintf(m, sizeof m, "SET%s", kConditions[c]);
        std::snprintf(s, sizeof s, "SET%s r/m8", kConditions[c]);
        t.row(kTwoByte + 0x90 + c, m, 1, 100, "E", true, kNone, s, "Sets a byte if the condition holds.");
    }
    t.row(kTwoByte + 0xA0, "PUSH", 0, 100, "R", false, kNone, "PUSH FS", "Pushes FS.");
    t.row(kTwoByte + 0xA1, "POP", 0, 100, "R", false, kNone, "POP FS", "Pops FS.");
    t.row(kTwoByte + 0xA3, "BT", 1, 100, "E G", false, kCarry, "BT r/m32, r32", "Copies a bit into the carry flag.");
    // Three descriptors, count 3; the CL form at 0FA5 names CL with R instead of Ib.
    t.row(kTwoByte + 0xA4, "SHLD", 1, 100, "E G Ib", false, kLogic, "SHLD r/m32, r32, imm8", "Double-precision shift left by an immediate count.");
    t.row(kTwoByte + 0xA5, "SHLD", 1, 100, "E G R", false, kLogic, "SHLD r/m32, r32, CL", "Double-precision shift left by CL.");
    t.row(kTwoByte + 0xA8, "PUSH", 0, 100, "R", false, kNone, "PUSH GS", "Pushes GS.");
    t.row(kTwoByte + 0xA9, "POP", 0, 100, "R", false, kNone, "POP GS", "Pops GS.");
    t.row(kTwoByte + 0xAB, "BTS", 1, 100, "E G", false, kCarry, "BTS r/m32, r32", "Copies a bit into the carry flag and sets it.");
    t.row(kTwoByte + 0xAC, "SHRD", 1, 100, "E G Ib", false, kLogic, "SHRD r/m32, r32, imm8", "Double-precision shift right by an immediate count.");
    t.row(kTwoByte + 0xAD, "SHRD", 1, 100, "E G R", false, kLogic, "SHRD r/m32, r32, CL", "Double-precision shift right by CL.");
    t.row(kTwoByte + 0xAF, "IMUL", 1, 100, "G E", false, kCarryOver, "IMUL r32, r/m32", "Signed multiply.");
    t.row(kTwoByte + 0xB0, "CMPXCHG", 1, 100, "E G", true, kArith, "CMPXCHG r/m8, r8", "Compares with AL and exchanges bytes.");
    t.row(kTwoByte + 0xB1, "CMPXCHG", 1, 100, "E G", false, kArith, "CMPXCHG r/m32, r32", "Compares with EAX and exchanges.");
    t.row(kTwoByte + 0xB3, "BTR", 1, 100, "E G", false, kCarry, "BTR r/m32, r32", "Copies a bit into the carry flag and clears it.");
    // The switch marks the byte source; 0FB7 reads a word and is off, and MOVSX at 0FBE and 0FBF
    // follows the same pattern.
    t.row(kTwoByte + 0xB6, "MOVZX", 1, 100, "G E", true, kNone, "MOVZX r32, r/m8", "Moves a byte with zero extension.");
    t.row(kTwoByte + 0xB7, "MOVZX", 1, 100, "G E", false, kNone, "MOVZX r32, r/m16", "Moves a word with zero extension.");
    // One row for every reg value, with a one-byte bit number after the ModRM operand.
    t.row(kTwoByte + 0xBA, "GRP8", 1, 100, "E Ib", false, kCarry, "BT..BTC r/m32, imm8", "Bit test by an immediate bit number; reg selects the operation.");
    t.row(kTwoByte + 0xBB, "BTC", 1, 100, "E G", false, kCarry, "BTC r/m32, r32", "Copies a bit into the carry flag and complements it.");
    t.row(kTwoByte + 0xBC, "BSF", 1, 100, "G E", false, kZero, "BSF r32, r/m32", "Bit scan forward.");
    t.row(kTwoByte + 0xBD, "BSR", 1, 100, "G E", false, kZero, "BSR r32, r/m32", "Bit scan reverse.");
    t.row(kTwoByte + 0xBE, "MOVSX", 1, 100, "G E", true, kNone, "MOVSX r32, r/m8", "Moves a byte with sign extension.");
    t.row(kTwoByte + 0xBF, "MOVSX", 1, 100, "G E", false, kNone, "MOVSX r32, r/m16", "Moves a word with sign extension.");
    t.row(kTwoByte + 0xC0, "XADD", 1, 100, "E G", true, kArith, "XADD r/m8, r8", "Exchanges and adds bytes.");
    t.row(kTwoByte + 0xC1, "XADD", 1, 100, "E G", false, kArith, "XADD r/m32, r32", "Exchanges and adds.");
}

} // namespace

std::string opcodeTable()
{
    Table t;
    // The header names the columns in row order, operands(5) standing for the five descriptor
    // numbers; like each row, the syntax and description are split by a tab.
    t.text = "opcode token mnemonic modrm reg operands(5) switch further flags(ACOSPZTID) syntax\tdescription\n";
    // One-byte rows come before two-byte rows, and every line, the header included, ends in a
    // newline.
    oneByteRows(t);
    twoByteRows(t);
    return t.text;
}

} // namespace sample

} // namespace tolva::tools
