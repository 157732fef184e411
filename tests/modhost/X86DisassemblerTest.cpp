#include "modhost/X86Disassembler.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/OpcodeTable.h"
#include "tests/support/TempDir.h"
#include "tools/SampleFolder.h"
#include "tools/SampleOpcodes.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>

using namespace tolva;
using namespace tolva::modhost;
using namespace tolva::tools;

namespace {

std::vector<uint8_t> hexBytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    unsigned value = 0;
    int digits = 0;
    for (char c : hex) {
        if (c == ' ')
            continue;
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        if (++digits == 2) {
            out.push_back(static_cast<uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        out += b;
    }
    return out;
}

struct Encoded {
    std::vector<uint8_t> bytes;
    int length;
};

// Encodings from the processor manual's opcode tables, one or more per row of our table.
std::vector<Encoded> encodedInstructions()
{
    std::vector<Encoded> out;
    auto add = [&](const std::string& hex, int length) { out.push_back({hexBytes(hex), length}); };
    // The eight arithmetic operations in their six forms: [eax], [ebp+8], [disp32],
    // [esp+disp32] with a SIB byte, AL with imm8, EAX with imm32.
    for (int op = 0; op < 8; ++op) {
        uint8_t b = static_cast<uint8_t>(op * 8);
        out.push_back({{b, 0x18}, 2});
        out.push_back({{static_cast<uint8_t>(b + 1), 0x45, 0x08}, 3});
        out.push_back({{static_cast<uint8_t>(b + 2), 0x05, 0x00, 0x10, 0x40, 0x00}, 6});
        out.push_back({{static_cast<uint8_t>(b + 3), 0x84, 0x24, 0x00, 0x01, 0x00, 0x00}, 7});
        out.push_back({{static_cast<uint8_t>(b + 4), 0x7F}, 2});
        out.push_back({{static_cast<uint8_t>(b + 5), 0x78, 0x56, 0x34, 0x12}, 5});
    }
    for (const char* one : {"06", "07", "0E", "16", "17", "1E", "1F", "27", "2F", "37", "3F", "60", "61",
                            "6C", "6D", "6E", "6F", "90", "98", "99", "9B", "9C", "9D", "9E", "9F", "A4", "A5",
                            "A6", "A7", "AA", "AB", "AC", "AD", "AE", "AF", "C3", "C9", "CB", "CC", "CE", "CF",
                            "D7", "EC", "ED", "EE", "EF", "F4", "F5", "F8", "F9", "FA", "FB", "FC", "FD"})
        add(one, 1);
    for (int r = 0; r < 8; ++r) {
        out.push_back({{static_cast<uint8_t>(0x40 + r)}, 1}); // INC r32
        out.push_back({{static_cast<uint8_t>(0x48 + r)}, 1}); // DEC r32
        out.push_back({{static_cast<uint8_t>(0x50 + r)}, 1}); // PUSH r32
        out.push_back({{static_cast<uint8_t>(0x58 + r)}, 1}); // POP r32
        if (r > 0)
            out.push_back({{static_cast<uint8_t>(0x90 + r)}, 1}); // XCHG EAX, r32
        out.push_back({{static_cast<uint8_t>(0xB0 + r), 0x01}, 2});                   // MOV r8, imm8
        out.push_back({{static_cast<uint8_t>(0xB8 + r), 0x01, 0x00, 0x00, 0x00}, 5}); // MOV r32, imm32
    }
    for (int c = 0; c < 16; ++c) {
        out.push_back({{static_cast<uint8_t>(0x70 + c), 0xFE}, 2});                         // Jcc rel8
        out.push_back({{0x0F, static_cast<uint8_t>(0x40 + c), 0xC1}, 3});                   // CMOVcc
        out.push_back({{0x0F, static_cast<uint8_t>(0x80 + c), 0x00, 0x01, 0x00, 0x00}, 6}); // Jcc rel32
        out.push_back({{0x0F, static_cast<uint8_t>(0x90 + c), 0xC0}, 3});                   // SETcc
    }
    const Encoded kRest[] = {
        {hexBytes("62 03"), 2},                  // BOUND eax, [ebx]
        {hexBytes("63 C8"), 2},                  // ARPL ax, cx
        {hexBytes("68 78 56 34 12"), 5},         // PUSH imm32
        {hexBytes("69 C0 10 00 00 00"), 6},      // IMUL eax, eax, imm32
        {hexBytes("6A 10"), 2},                  // PUSH imm8
        {hexBytes("6B 45 08 10"), 4},            // IMUL eax, [ebp+8], imm8
        {hexBytes("80 38 05"), 3},               // CMP byte [eax], 5
        {hexBytes("81 EC 00 01 00 00"), 6},      // SUB esp, 256
        {hexBytes("82 C0 01"), 3},               // ADD al, 1
        {hexBytes("83 EC 10"), 3},               // SUB esp, 16
        {hexBytes("84 C0"), 2},                  // TEST al, al
        {hexBytes("85 C0"), 2},                  // TEST eax, eax
        {hexBytes("86 E0"), 2},                  // XCHG al, ah
        {hexBytes("87 D9"), 2},                  // XCHG ecx, ebx
        {hexBytes("88 45 FC"), 3},               // MOV [ebp-4], al
        {hexBytes("89 E5"), 2},                  // MOV ebp, esp
        {hexBytes("8A 06"), 2},                  // MOV al, [esi]
        {hexBytes("8B 44 24 08"), 4},            // MOV eax, [esp+8]
        {hexBytes("8C D8"), 2},                  // MOV eax, ds
        {hexBytes("8D 04 8D 00 00 00 00"), 7},   // LEA eax, [ecx*4+0]
        {hexBytes("8E D8"), 2},                  // MOV ds, eax
        {hexBytes("8F 00"), 2},                  // POP [eax]
        {hexBytes("9A 00 00 00 00 08 00"), 7},   // CALL 0008:00000000
        {hexBytes("A0 00 10 40 00"), 5},         // MOV al, [00401000]
        {hexBytes("A1 00 10 40 00"), 5},         // MOV eax, [00401000]
        {hexBytes("A2 00 10 40 00"), 5},         // MOV [00401000], al
        {hexBytes("A3 00 10 40 00"), 5},         // MOV [00401000], eax
        {hexBytes("A8 01"), 2},                  // TEST al, 1
        {hexBytes("A9 01 00 00 00"), 5},         // TEST eax, 1
        {hexBytes("C0 E0 04"), 3},               // SHL al, 4
        {hexBytes("C1 E8 02"), 3},               // SHR eax, 2
        {hexBytes("C2 08 00"), 3},               // RET 8
        {hexBytes("C4 06"), 2},                  // LES eax, [esi]
        {hexBytes("C5 06"), 2},                  // LDS eax, [esi]
        {hexBytes("C6 45 FF 00"), 4},            // MOV byte [ebp-1], 0
        {hexBytes("C7 45 F8 00 00 00 00"), 7},   // MOV dword [ebp-8], 0
        {hexBytes("C8 10 00 00"), 4},            // ENTER 16, 0
        {hexBytes("CA 04 00"), 3},               // RETF 4
        {hexBytes("CD 80"), 2},                  // INT 80h
        {hexBytes("D0 E0"), 2},                  // SHL al, 1
        {hexBytes("D1 F8"), 2},                  // SAR eax, 1
        {hexBytes("D2 E0"), 2},                  // SHL al, cl
        {hexBytes("D3 E8"), 2},                  // SHR eax, cl
        {hexBytes("D4 0A"), 2},                  // AAM
        {hexBytes("D5 0A"), 2},                  // AAD
        {hexBytes("D8 C1"), 2},                  // FADD st, st(1)
        {hexBytes("D9 45 08"), 3},               // FLD dword [ebp+8]
        {hexBytes("DA 05 00 10 40 00"), 6},      // FIADD dword [00401000]
        {hexBytes("DB 2C 24"), 3},               // FLD tword [esp]
        {hexBytes("DC 4C 24 08"), 4},            // FMUL qword [esp+8]
        {hexBytes("DD 1C 24"), 3},               // FSTP qword [esp]
        {hexBytes("DE C9"), 2},                  // FMULP
        {hexBytes("DF E0"), 2},                  // FNSTSW ax
        {hexBytes("E0 FE"), 2},                  // LOOPNE
        {hexBytes("E1 FE"), 2},                  // LOOPE
        {hexBytes("E2 FE"), 2},                  // LOOP
        {hexBytes("E3 FE"), 2},                  // JECXZ
        {hexBytes("E4 60"), 2},                  // IN al, 60h
        {hexBytes("E5 60"), 2},                  // IN eax, 60h
        {hexBytes("E6 60"), 2},                  // OUT 60h, al
        {hexBytes("E7 60"), 2},                  // OUT 60h, eax
        {hexBytes("E8 00 00 00 00"), 5},         // CALL rel32
        {hexBytes("E9 00 00 00 00"), 5},         // JMP rel32
        {hexBytes("EA 00 00 00 00 08 00"), 7},   // JMP 0008:00000000
        {hexBytes("EB FE"), 2},                  // JMP rel8
        {hexBytes("F6 C1 01"), 3},               // TEST cl, 1
        {hexBytes("F6 C9 01"), 3},               // TEST cl, 1 (reg 1)
        {hexBytes("F6 D0"), 2},                  // NOT al
        {hexBytes("F6 D8"), 2},                  // NEG al
        {hexBytes("F6 E1"), 2},                  // MUL cl
        {hexBytes("F6 E9"), 2},                  // IMUL cl
        {hexBytes("F6 F1"), 2},                  // DIV cl
        {hexBytes("F6 F9"), 2},                  // IDIV cl
        {hexBytes("F7 C1 00 01 00 00"), 6},      // TEST ecx, 256
        {hexBytes("F7 C9 00 01 00 00"), 6},      // TEST ecx, 256 (reg 1)
        {hexBytes("F7 D0"), 2},                  // NOT eax
        {hexBytes("F7 D8"), 2},                  // NEG eax
        {hexBytes("F7 E1"), 2},                  // MUL ecx
        {hexBytes("F7 E9"), 2},                  // IMUL ecx
        {hexBytes("F7 F1"), 2},                  // DIV ecx
        {hexBytes("F7 F9"), 2},                  // IDIV ecx
        {hexBytes("FE C0"), 2},                  // INC al
        {hexBytes("FE C8"), 2},                  // DEC al
        {hexBytes("FF C0"), 2},                  // INC eax
        {hexBytes("FF C8"), 2},                  // DEC eax
        {hexBytes("FF 15 00 10 40 00"), 6},      // CALL [00401000]
        {hexBytes("FF 1D 00 10 40 00"), 6},      // CALL far [00401000]
        {hexBytes("FF 25 00 10 40 00"), 6},      // JMP [00401000]
        {hexBytes("FF 2D 00 10 40 00"), 6},      // JMP far [00401000]
        {hexBytes("FF 35 00 10 40 00"), 6},      // PUSH [00401000]
        {hexBytes("0F 00 D0"), 3},               // LLDT ax
        {hexBytes("0F 01 15 00 10 40 00"), 7},   // LGDT [00401000]
        {hexBytes("0F 02 C1"), 3},               // LAR eax, ecx
        {hexBytes("0F 03 C1"), 3},               // LSL eax, ecx
        {hexBytes("0F 0B"), 2},                  // UD2
        {hexBytes("0F 1F 44 00 00"), 5},         // NOP dword [eax+eax+0]
        {hexBytes("0F 31"), 2},                  // RDTSC
        {hexBytes("0F A2"), 2},                  // CPUID
        {hexBytes("0F A0"), 2},                  // PUSH fs
        {hexBytes("0F A1"), 2},                  // POP fs
        {hexBytes("0F A3 C8"), 3},               // BT eax, ecx
        {hexBytes("0F A4 C2 04"), 4},            // SHLD edx, eax, 4
        {hexBytes("0F A5 C2"), 3},               // SHLD edx, eax, cl
        {hexBytes("0F A8"), 2},                  // PUSH gs
        {hexBytes("0F A9"), 2},                  // POP gs
        {hexBytes("0F AB C8"), 3},               // BTS eax, ecx
        {hexBytes("0F AC C2 04"), 4},            // SHRD edx, eax, 4
        {hexBytes("0F AD C2"), 3},               // SHRD edx, eax, cl
        {hexBytes("0F AF 45 08"), 4},            // IMUL eax, [ebp+8]
        {hexBytes("0F B0 0A"), 3},               // CMPXCHG [edx], cl
        {hexBytes("0F B1 0A"), 3},               // CMPXCHG [edx], ecx
        {hexBytes("0F B3 C8"), 3},               // BTR eax, ecx
        {hexBytes("0F B6 45 08"), 4},            // MOVZX eax, byte [ebp+8]
        {hexBytes("0F B7 06"), 3},               // MOVZX eax, word [esi]
        {hexBytes("0F BA E0 03"), 4},            // BT eax, 3
        {hexBytes("0F BB C8"), 3},               // BTC eax, ecx
        {hexBytes("0F BC C1"), 3},               // BSF eax, ecx
        {hexBytes("0F BD C1"), 3},               // BSR eax, ecx
        {hexBytes("0F BE 00"), 3},               // MOVSX eax, byte [eax]
        {hexBytes("0F BF 00"), 3},               // MOVSX eax, word [eax]
        {hexBytes("0F C0 C8"), 3},               // XADD al, cl
        {hexBytes("0F C1 C8"), 3},               // XADD eax, ecx
    };
    out.insert(out.end(), std::begin(kRest), std::end(kRest));
    return out;
}

// Prefixes, addressing forms and the sizes that follow from them.
const Encoded kAddressingCases[] = {
    {hexBytes("8B C0"), 2},                      // register operand
    {hexBytes("8B 00"), 2},                      // [eax]
    {hexBytes("8B 05 00 10 40 00"), 6},          // mod 0, rm 5: [disp32]
    {hexBytes("8B 04 24"), 3},                   // [esp] through a SIB byte
    {hexBytes("8B 04 25 00 10 40 00"), 7},       // SIB base 5 under mod 0: [index*s+disp32]
    {hexBytes("8B 44 25 08"), 4},                // SIB base 5 under mod 1: [ebp+index*s+disp8]
    {hexBytes("8B 84 24 00 01 00 00"), 7},       // [esp+disp32]
    {hexBytes("8B 80 00 01 00 00"), 6},          // [eax+disp32]
    {hexBytes("66 B8 34 12"), 4},                // MOV ax, imm16
    {hexBytes("66 05 34 12"), 4},                // ADD ax, imm16
    {hexBytes("66 C7 45 F8 34 12"), 6},          // MOV word [ebp-8], imm16
    {hexBytes("66 81 EC 00 01"), 5},             // SUB sp, 256
    {hexBytes("66 69 C0 34 12"), 5},             // IMUL ax, ax, imm16
    {hexBytes("66 68 34 12"), 4},                // PUSH imm16
    {hexBytes("66 E8 34 12"), 4},                // CALL rel16
    {hexBytes("66 0F 84 34 12"), 5},             // JE rel16
    {hexBytes("66 EA 00 00 08 00"), 6},          // JMP 0008:0000
    {hexBytes("66 C2 08 00"), 4},                // RET 8 keeps its 16-bit count
    {hexBytes("66 C8 10 00 00"), 5},             // ENTER keeps its sizes
    {hexBytes("66 83 C0 01"), 4},                // ADD ax, 1 keeps its byte
    {hexBytes("67 A1 34 12"), 4},                // MOV eax, [moffs16]
    {hexBytes("67 8B 06 34 12"), 5},             // 16-bit addressing: mod 0, rm 6 is [disp16]
    {hexBytes("67 8B 04 00"), 3},                // 16-bit addressing has no SIB byte: [si]
    {hexBytes("67 8B 46 08"), 4},                // [bp+disp8]
    {hexBytes("67 8B 86 34 12"), 5},             // [bp+disp16]
    {hexBytes("67 8B C0"), 3},                   // register operand
    {hexBytes("66 67 8B 86 34 12"), 6},          // both size prefixes
    {hexBytes("F3 A5"), 2},                      // REP MOVSD
    {hexBytes("F0 0F B1 0A"), 4},                // LOCK CMPXCHG
    {hexBytes("64 A1 00 00 00 00"), 6},          // MOV eax, fs:[0]
    {hexBytes("2E 3E 26 36 90"), 5},             // four prefixes
    {hexBytes("F2 F3 65 66 B8 34 12"), 7},       // four prefixes, the last one sizing
    {hexBytes("0F 84 00 01 00 00 90"), 6},       // measures only the first instruction
};

class InstructionDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(decoder.ParseOpcodeTable(sample::opcodeTable())); }
    X86Disassembler decoder;
};

} // namespace

TEST_F(InstructionDecoderTest, MeasuresAnEncodingOfEveryRowOfOurTable)
{
    std::set<int> used;
    for (const Encoded& e : encodedInstructions()) {
        SCOPED_TRACE(hexOf(e.bytes));
        int row = -1;
        EXPECT_EQ(decoder.MeasureInstruction(e.bytes, &row), e.length);
        used.insert(row);
    }
    for (int i = 0; i < kOpcodeRowCount; ++i)
        EXPECT_TRUE(used.count(i)) << "row " << i << " (" << decoder.Rows()[i].text << ") is never measured";
}

TEST_F(InstructionDecoderTest, SizesFollowPrefixesAndAddressingForms)
{
    for (const Encoded& e : kAddressingCases) {
        SCOPED_TRACE(hexOf(e.bytes));
        EXPECT_EQ(decoder.MeasureInstruction(e.bytes), e.length);
    }
}

TEST_F(InstructionDecoderTest, AnInstructionCutByTheEndOfTheBufferFails)
{
    // Each buffer ends where the instruction is cut, so a read past it shows under ASan.
    std::vector<Encoded> all = encodedInstructions();
    all.insert(all.end(), std::begin(kAddressingCases), std::end(kAddressingCases));
    for (const Encoded& e : all) {
        for (int cut = 0; cut < e.length; ++cut) {
            SCOPED_TRACE(hexOf(e.bytes) + "cut at " + std::to_string(cut));
            std::vector<uint8_t> part(e.bytes.begin(), e.bytes.begin() + cut);
            EXPECT_EQ(decoder.MeasureInstruction(part), -1);
        }
    }
}

TEST_F(InstructionDecoderTest, OpcodesTheTableLacksFail)
{
    for (const char* hex : {"D6", "F1", "0F 0F 00", "0F FF", "0F 05", "FE D0", "FE F8", "FF F8", "FF 38",
                            "8F C8", "C6 C8 00", "C7 F8 00 00 00 00", "0F 1F C8",
                            "2E 3E 26 36 64 90",   // a fifth prefix is read as the opcode
                            "66 66 66 66 66 B8 00 00"}) {
        SCOPED_TRACE(hex);
        std::vector<uint8_t> bytes = hexBytes(hex);
        EXPECT_EQ(decoder.MeasureInstruction(bytes), -1);
    }
}

TEST_F(InstructionDecoderTest, MeasuresABufferUntilAnInstructionFails)
{
    struct Case {
        const char* hex;
        int measured;
    } cases[] = {
        {"55 89 E5 83 EC 10 8B 45 08 C9 C3", 11}, // a whole function
        {"55 89 E5 D6 C3", 3},                     // stops before an unknown opcode
        {"55 B8 00 00", 1},                        // stops before a cut instruction
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        std::string out = "left over";
        std::vector<uint8_t> bytes = hexBytes(c.hex);
        EXPECT_EQ(decoder.MeasureBuffer(bytes, out), c.measured);
        EXPECT_EQ(out, "");
    }
}

TEST(InstructionDecoder, MeasuresNothingWithoutATable)
{
    X86Disassembler decoder;
    std::vector<uint8_t> nop{0x90};
    EXPECT_FALSE(decoder.IsLoaded());
    EXPECT_EQ(decoder.MeasureInstruction(nop), -1);
}

TEST(InstructionDecoder, ReadsRowFields)
{
    std::string longText(200, 't'), longRest(400, 'r');
    X86Disassembler decoder;
    ASSERT_TRUE(decoder.ParseOpcodeTable(opcodeTableText({
        "3972 0F84 JE 0 100 8 0 0 0 0 0 1 ......... JE rel32\tJumps near if equal.",
        "131 83/5 LONGMNEMONIC 1 5 1 4 0 0 0 1 2 ACOSPZTID SUB r/m32, imm8\tSubtracts.",
        "0 00 ADD 1 100 1 2 0 0 0 1 2 A........ " + longText + "\t" + longRest,
        "1 01 X 0 100 0 0 0 0 0 0 0 ......... no tab here",
    })));
    const std::vector<OpcodeRow>& rows = decoder.Rows();
    ASSERT_EQ(rows.size(), 343u);
    EXPECT_EQ(rows[0].twoByte, 1);
    EXPECT_EQ(rows[0].opcode, 0x84);
    EXPECT_FALSE(rows[0].hasModRM);
    EXPECT_EQ(rows[0].operands[0], static_cast<uint8_t>(OperandKind::RelFull));
    EXPECT_STREQ(rows[0].mnemonic, "JE");
    EXPECT_STREQ(rows[0].text, "JE rel32");
    EXPECT_STREQ(rows[0].description, "Jumps near if equal.");
    EXPECT_EQ(rows[0].flags, 0u);
    EXPECT_EQ(rows[1].twoByte, 0);
    EXPECT_EQ(rows[1].opcode, 0x83);
    EXPECT_TRUE(rows[1].hasModRM);
    EXPECT_EQ(rows[1].regField, 5);
    EXPECT_TRUE(rows[1].operandSwitch);
    EXPECT_EQ(rows[1].further, 2);
    EXPECT_STREQ(rows[1].mnemonic, "LONGMNEMO"); // nine characters and the end mark
    EXPECT_EQ(rows[1].flags, kFlagAF | kFlagCF | kFlagOF | kFlagSF | kFlagPF | kFlagZF | kFlagTF | kFlagIF | kFlagDF);
    EXPECT_EQ(std::string(rows[2].text), longText.substr(0, 127));
    EXPECT_EQ(std::string(rows[2].description), longRest.substr(0, 255));
    EXPECT_STREQ(rows[3].text, "no tab here");
    EXPECT_STREQ(rows[3].description, "");
}

TEST(InstructionDecoder, EachFlagLetterSetsItsBit)
{
    const uint32_t bits[9] = {kFlagAF, kFlagCF, kFlagOF, kFlagSF, kFlagPF, kFlagZF, kFlagTF, kFlagIF, kFlagDF};
    for (int i = 0; i < 9; ++i) {
        std::string flags(9, '.');
        flags[i] = 'x';
        SCOPED_TRACE(flags);
        X86Disassembler decoder;
        ASSERT_TRUE(decoder.ParseOpcodeTable(opcodeTableText({"0 00 ADD 1 100 1 2 0 0 0 1 2 " + flags + " ADD\t"})));
        EXPECT_EQ(decoder.Rows()[0].flags, bits[i]);
    }
}

TEST(InstructionDecoder, ReadsWindowsLineEndsAndIgnoresRowsPastTheCount)
{
    X86Disassembler decoder;
    std::string text = opcodeTableText({"195 C3 RET 0 100 0 0 0 0 0 0 0 ......... RET\tReturns."}, 343, "\r\n");
    text += "this line is past the table\r\n";
    ASSERT_TRUE(decoder.ParseOpcodeTable(text));
    EXPECT_STREQ(decoder.Rows()[0].description, "Returns.");
    std::vector<uint8_t> ret{0xC3};
    EXPECT_EQ(decoder.MeasureInstruction(ret), 1);
}

TEST(InstructionDecoder, TheFirstMatchingRowWins)
{
    X86Disassembler decoder;
    ASSERT_TRUE(decoder.ParseOpcodeTable(opcodeTableText({
        "131 83/5 SUB 1 5 1 4 0 0 0 0 2 ACOSPZ... SUB r/m32, imm8\t",
        "131 83 GRP1 1 100 1 6 0 0 0 0 2 ACOSPZ... wrong size on purpose\t",
    })));
    std::vector<uint8_t> sub{0x83, 0xEC, 0x10}, add{0x83, 0xC0, 0x10, 0x00, 0x00, 0x00};
    int row = -1;
    EXPECT_EQ(decoder.MeasureInstruction(sub, &row), 3);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(decoder.MeasureInstruction(add, &row), 6);
    EXPECT_EQ(row, 1);
}

TEST(InstructionDecoder, ABadTableFailsAndKeepsTheTableBefore)
{
    const std::string good = "0 00 ADD 1 100 1 2 0 0 0 1 2 ACOSPZ... ADD r/m8, r8\tAdds.";
    std::vector<std::string> rows(300, good);
    rows.push_back("144 90 NOP x 100 0 0 0 0 0 0 0 ......... NOP\t");
    std::string lateBadRow = opcodeTableText(rows);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"header only", "header\n"},
        {"one row short", opcodeTableText({}, 342)},
        {"empty row", opcodeTableText({""})},
        {"opcode not a number", opcodeTableText({"x0 00 ADD 1 100 1 2 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"opcode with a tail", opcodeTableText({"0x 00 ADD 1 100 1 2 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"negative opcode", opcodeTableText({"-1 00 ADD 1 100 1 2 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"opcode between the ranges", opcodeTableText({"256 00 ADD 1 100 1 2 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"two-byte opcode too large", opcodeTableText({"4096 00 ADD 1 100 1 2 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"opcode beyond int", opcodeTableText({"99999999999 00 ADD 1 100 1 2 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"no mnemonic", opcodeTableText({"0 00"})},
        {"ModRM switch 2", opcodeTableText({"0 00 ADD 2 100 1 2 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"reg field 8", opcodeTableText({"0 00 ADD 1 8 1 2 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"unknown descriptor", opcodeTableText({"0 00 ADD 1 100 1 12 0 0 0 1 2 ACOSPZ... ADD\t"})},
        {"four descriptors", opcodeTableText({"0 00 ADD 1 100 1 2 0 0 1 2"})},
        {"operand switch 2", opcodeTableText({"0 00 ADD 1 100 1 2 0 0 0 2 2 ACOSPZ... ADD\t"})},
        {"further number 256", opcodeTableText({"0 00 ADD 1 100 1 2 0 0 0 1 256 ACOSPZ... ADD\t"})},
        {"flags cut short", opcodeTableText({"0 00 ADD 1 100 1 2 0 0 0 1 2 ACO"})},
        {"a bad row late in the table", lateBadRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        X86Disassembler decoder;
        ASSERT_TRUE(decoder.ParseOpcodeTable(opcodeTableText({good})));
        console::Capture console;
        EXPECT_FALSE(decoder.ParseOpcodeTable(c.text));
        EXPECT_TRUE(console.contains("ERROR: X86Disassembler::"));
        ASSERT_EQ(decoder.Rows().size(), 343u);
        EXPECT_STREQ(decoder.Rows()[0].description, "Adds.");
    }
}

TEST(InstructionDecoder, LoadsTheSampleFolderTableFromTheWorkingFolder)
{
    TempDir dir;
    SampleFolderOptions small;
    small.full = false;
    console::Capture quiet;
    ASSERT_TRUE(WriteSampleFolder(dir.path(), small));
    std::string before = fs::currentFolder();
    ASSERT_TRUE(fs::setCurrentFolder(dir.path()));
    X86Disassembler decoder;
    bool loaded = decoder.LoadOpcodeTable();
    fs::setCurrentFolder(before);
    ASSERT_TRUE(loaded);
    std::vector<uint8_t> call{0xFF, 0x15, 0x00, 0x10, 0x40, 0x00};
    EXPECT_EQ(decoder.MeasureInstruction(call), 6);

    X86Disassembler missing;
    EXPECT_FALSE(missing.LoadOpcodeTable(dir.file("no such table.txt")));
    EXPECT_TRUE(quiet.contains("ERROR: X86Disassembler::LoadOpcodeTable() - Cannot read"));
}
