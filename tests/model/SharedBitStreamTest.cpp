/*
 * Checks SharedBitStream, a buffer that is written and read by bit position, against fixed byte
 * patterns and bit-by-bit reference models. Values are packed least significant bit first,
 * starting at bit 0 of byte 0. A ranged value stores value minus min in RangeBitWidth(min, max)
 * bits, and a string stores its length in the width for 0..max, followed by 8 bits per character.
 * Each stream keeps a cursor and a high-water mark: writes after SetCursor patch bits in place
 * without lowering the mark, and reads past the stored bits give zeros and set overrun(). The
 * static CopyBytesAtBit and PutBitsAtBit helpers and the file save and load paths get tests of
 * their own.
 */
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <cstring>
#include <random>

using namespace tolva::model;

namespace {
// Copies what GetBytes() yields into a vector, so gtest can compare whole byte sequences and print
// them on failure.
std::vector<uint8_t> bytesOf(const SharedBitStream& s)
{
    auto b = s.GetBytes();
    return {b.begin(), b.end()};
}
} // namespace

TEST(BitStream, RangeWidthsMatchTheTable)
{
    // Each width is the number of bits needed for max - min + 1 values: 0..256 has 257 values and
    // needs 9, -5..5 has 11 and needs 4, and a single value such as 7..7 needs none.
    struct Case {
        int min, max, width;
    } cases[] = {{7, 7, 0},   {0, 1, 1},    {0, 2, 2},     {0, 6, 3},   {0, 7, 3},   {0, 9, 4},
                 {0, 10, 4},  {1, 64, 6},   {0, 255, 8},   {0, 256, 9}, {0, 260, 9}, {0, 512, 10},
                 {1, 999, 10}, {0, 9999, 14}, {-5, 5, 4},  {0, 32, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(RangeBitWidth(c.min, c.max), c.width) << c.min << ".." << c.max;
}

TEST(BitStream, RangeWidthIsTheLogOfTheNextPowerOfTwo)
{
    // The 17 bounds give 289 pairs, including reversed pairs and the full int32 range.
    const int32_t bounds[] = {INT32_MIN, INT32_MIN + 1, -1000000, -70000, -65536, -1, 0, 1, 2, 3, 255, 256, 65535,
                              1 << 20, 1 << 30, INT32_MAX - 1, INT32_MAX};
    for (int32_t lo : bounds)
        for (int32_t hi : bounds) {
            // The span is taken in unsigned 32-bit arithmetic, so it wraps: INT32_MIN..INT32_MAX
            // gives 2^32, which becomes 0, and a pair with lo above hi gives the wrapped
            // difference plus one.
            uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
            EXPECT_EQ(RangeBitWidth(lo, hi), FloorLog2(NextPowerOfTwo(span), true)) << lo << ".." << hi;
        }
}

TEST(BitStream, GoldenWritesGiveTheseBytes)
{
    // Each case lists the exact bytes, and the bit count that both the cursor and the high-water
    // mark must reach after appending to an empty stream.
    struct Case {
        const char* name;
        void (*write)(SharedBitStream&);
        std::vector<uint8_t> bytes;
        // The expected cursor may end mid-byte; the unused high bits of the last byte read as zero
        // in every case.
        uint64_t bits;
    } cases[] = {
        {"5 in 3 bits then 51 in 6", [](SharedBitStream& s) { s.WriteInt(5, 3); s.WriteInt(51, 6); }, {0x9D, 0x01}, 9},
        {"ranged 5 of 1..999", [](SharedBitStream& s) { s.WriteRangedInt(5, 1, 999); }, {0x04, 0x00}, 10},
        {"ranged 1200 clamps to 999", [](SharedBitStream& s) { s.WriteRangedInt(1200, 1, 999); }, {0xE6, 0x03}, 10},
        {"ranged 12 clamps to 10", [](SharedBitStream& s) { s.WriteRangedInt(12, 0, 10); }, {0x0A}, 4},
        {"ranged -5 clamps to 0", [](SharedBitStream& s) { s.WriteRangedInt(-5, 0, 10); }, {0x00}, 4},
        {"string abc of 32", [](SharedBitStream& s) { s.WriteString("abc", 32); }, {0x43, 0x98, 0xD8, 0x18}, 30},
        {"32-bit value in 16 bits keeps the low half", [](SharedBitStream& s) { s.WriteInt(0x12345678, 16); },
         {0x78, 0x56}, 16},
        {"bools", [](SharedBitStream& s) { s.WriteBool(true); s.WriteBool(false); s.WriteBool(true); }, {0x05}, 3},
    };
    // Worked cases: 5 in 3 bits then 51 in 6 bits is 5 + (51 << 3) = 0x19D, giving bytes 9D 01.
    // Ranged 1200 of 1..999 clamps to 999 and stores 998 = 0x3E6 in 10 bits. "abc" of 32 stores 3
    // in 6 bits and the letters from bit 6 on, giving 0x18D89843 in 30 bits.
    for (const Case& c : cases) {
        // A fresh stream per case, so the cursor, the high-water mark and the bytes all start
        // empty.
        SharedBitStream s;
        c.write(s);
        EXPECT_EQ(bytesOf(s), c.bytes) << c.name;
        EXPECT_EQ(s.GetCursor(), c.bits) << c.name;
        EXPECT_EQ(s.GetHighWater(), c.bits) << c.name;
    }
}

TEST(BitStream, EqualBoundsWriteAndReadNothing)
{
    SharedBitStream s;
    // With min equal to max the width is 0, so even the out-of-range 123 writes no bits at all.
    s.WriteRangedInt(123, 7, 7);
    EXPECT_EQ(s.GetCursor(), 0u);
    // A zero-width read consumes nothing and returns min.
    EXPECT_EQ(s.ReadRangedInt(7, 7), 7);
    EXPECT_EQ(s.GetCursor(), 0u);
}

TEST(BitStream, StringsAreCutToTheFieldAndTerminated)
{
    SharedBitStream s;
    std::string longText(300, 'x');
    // 300 characters in a field of 256 keep only 255, and the length sits in the 9 bits of
    // RangeBitWidth(0, 256).
    s.WriteString(longText.c_str(), 256);
    s.WriteString("", 16);
    s.WriteString("tail", 16);
    s.SetCursor(0);
    // 257 bytes hold 255 characters plus the terminator; the '?' fill shows a missing terminator
    // or a write past the stored text.
    char buf[257];
    std::memset(buf, '?', sizeof buf);
    EXPECT_EQ(s.ReadString(buf, 256), 255);
    EXPECT_EQ(std::string(buf), std::string(255, 'x'));
    // Pre-filled, so an empty read must still write the terminator over "junk".
    char empty[17] = "junk";
    EXPECT_EQ(s.ReadString(empty, 16), 0);
    EXPECT_EQ(empty[0], '\0');
    EXPECT_EQ(s.ReadStdString(16), "tail");
}

TEST(BitStream, BoundedStringReadKeepsLaterFieldsAligned)
{
    // A stored length beyond a small buffer is cut to the buffer, but every stored byte is
    // consumed so the next field reads right.
    SharedBitStream s;
    s.WriteString("abcdefghij", 256);
    s.WriteInt(0x5A, 8);
    s.SetCursor(0);
    char small[4];
    // The third argument is the field maximum the string was written with. The return is the
    // stored length 10, not the 3 characters that fit beside the terminator.
    EXPECT_EQ(s.ReadString(small, sizeof small, 256), 10);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(s.ReadInt(8), 0x5Au);
    EXPECT_FALSE(s.overrun());
}

TEST(BitStream, PatchingAfterMovingBackKeepsMaximaAndNeighbours)
{
    SharedBitStream s;
    s.WriteInt(0xFFFFFFFF, 32);
    s.WriteInt(0xAB, 8);
    // Moving back to bit 4 leaves the high-water mark at 40.
    s.SetCursor(4);
    s.WriteInt(0, 8);   // clears bits 4..11 only
    // The byte count and the mark still cover the 40 bits written first, though the cursor now
    // stands at 12.
    EXPECT_EQ(s.GetBytesInUse(), 5u);
    EXPECT_EQ(s.GetHighWater(), 40u);
    // Byte 0 keeps its low nibble (0x0F) and byte 1 its high nibble (0xF0); bytes 2 to 4 are
    // untouched.
    EXPECT_EQ(bytesOf(s), (std::vector<uint8_t>{0x0F, 0xF0, 0xFF, 0xFF, 0xAB}));
}

TEST(BitStream, WritingFarBeyondTheContentStaysInsideTheBuffer)
{
    SharedBitStream s;
    // A cursor far past an empty stream's end, then a write, grows the buffer to cover bits
    // 1000..1009: (1010 + 7) / 8 = 127 bytes.
    s.SetCursor(1000);
    s.WriteInt(0x3FF, 10);
    EXPECT_EQ(s.GetBytesInUse(), (1010u + 7) / 8);
    s.SetCursor(1000);
    EXPECT_EQ(s.ReadInt(10), 0x3FFu);
}

TEST(BitStream, ReadsPastTheEndYieldZerosAndFlagOverrun)
{
    const uint8_t two[] = {0xFF, 0xFF};
    SharedBitStream s;
    // Loading two bytes makes 16 bits available to read.
    s.LoadFromMemory(two, 2);
    EXPECT_EQ(s.ReadInt(12), 0xFFFu);
    EXPECT_FALSE(s.overrun());
    EXPECT_EQ(s.ReadInt(32), 0xFu);   // 4 bits remain, the rest reads as zero
    EXPECT_TRUE(s.overrun());
    // Once past the end, every further read gives zeros.
    EXPECT_EQ(s.ReadInt(32), 0u);
    char buf[300];
    EXPECT_EQ(s.ReadStdString(256), "");
    // This read and the bit read below lie wholly past the end. ReadBits must still fill its
    // uninitialised destination with zeros, as raw[63] shows.
    s.ReadString(buf, sizeof buf, 260);
    uint8_t raw[64];
    s.ReadBits(raw, 512);
    EXPECT_EQ(raw[63], 0);
}

// The unaligned copy against the definition, bit by bit: every offset within a byte, from
// the first byte and from later ones, lengths from none to past the end of the source.
TEST(BitStream, UnalignedCopyMatchesBitByBitAtEveryOffset)
{
    constexpr size_t kSourceSize = 64;
    // Fixed seeds make every run identical, so a failure repeats.
    std::mt19937 rng(7);
    // Bytes past the source's size are set, so reading them instead of zeros shows.
    std::vector<uint8_t> backing(kSourceSize + 16, 0xFF);
    for (size_t i = 0; i < kSourceSize; ++i)
        backing[i] = static_cast<uint8_t>(rng());
    // Reference model: output bit i is source bit (bit + i), LSB first. It is zero at or past
    // kSourceSize, even though backing holds 0xFF there.
    auto reference = [&](uint64_t bit, size_t n) {
        std::vector<uint8_t> out(n, 0);
        for (uint64_t i = 0; i < n * 8; ++i) {
            const uint64_t b = bit + i;
            if (b / 8 < kSourceSize && ((backing[b / 8] >> (b % 8)) & 1))
                out[i / 8] = static_cast<uint8_t>(out[i / 8] | (1u << (i % 8)));
        }
        return out;
    };
    // Start byte 60 with up to 72 bytes runs past the source end, and start byte 70 lies wholly
    // beyond it, so every output bit there must be zero. 5 starts × 8 offsets × 73 lengths give
    // 2920 cases.
    for (uint64_t startByte : {0u, 1u, 5u, 60u, 70u}) {
        for (unsigned offset = 0; offset < 8; ++offset) {
            for (size_t n = 0; n <= 72; ++n) {
                const uint64_t bit = startByte * 8 + offset;
                SCOPED_TRACE(testing::Message() << "bit " << bit << ", " << n << " bytes");
                // A guard after the copy: nothing past n bytes is written.
                std::vector<uint8_t> out(n + 4, 0xA5);
                // Arguments are the destination, the source, the source size in bytes, the first
                // source bit and the number of bytes to copy.
                SharedBitStream::CopyBytesAtBit(out.data(), backing.data(), kSourceSize, bit, n);
                std::vector<uint8_t> want = reference(bit, n);
                want.insert(want.end(), 4, 0xA5);
                // ASSERT stops at the first mismatch, so one fault does not flood the log across
                // thousands of cases.
                ASSERT_EQ(out, want);
            }
        }
    }
}

TEST(BitStream, UnalignedPutMatchesBitByBitAtEveryOffset)
{
    std::mt19937 rng(5);
    std::vector<uint8_t> source(40);
    for (uint8_t& b : source)
        b = static_cast<uint8_t>(rng());
    for (uint64_t startByte : {0u, 1u, 3u}) {
        for (unsigned offset = 0; offset < 8; ++offset) {
            // Counts run from 0 to 265 bits, so fields end at every bit position across more than
            // 33 bytes.
            for (uint64_t count = 0; count <= 8 * 33 + 1; ++count) {
                const uint64_t bit = startByte * 8 + offset;
                SCOPED_TRACE(testing::Message() << "bit " << bit << ", " << count << " bits");
                // Random bytes around and under the field: those outside it stay as they are.
                std::vector<uint8_t> out(48);
                for (uint8_t& b : out)
                    b = static_cast<uint8_t>(rng());
                // want starts as a copy of the random destination, and only the count bits from
                // bit onward are replaced in it.
                std::vector<uint8_t> want = out;
                for (uint64_t i = 0; i < count; ++i) {
                    const uint64_t b = bit + i;
                    // Bit i of the field is bit i % 8 of source byte i / 8.
                    const unsigned v = (source[i / 8] >> (i % 8)) & 1;
                    want[b / 8] = static_cast<uint8_t>((want[b / 8] & ~(1u << (b % 8))) | (v << (b % 8)));
                }
                // The source ends where its bits do: a read past them would touch the guard.
                std::vector<uint8_t> exact(source.begin(), source.begin() + ptrdiff_t((count + 7) / 8));
                // Arguments are the destination, the first destination bit, the source and the
                // number of bits. The highest bit touched is 31 + 265 = 296, inside the 48 bytes.
                SharedBitStream::PutBitsAtBit(out.data(), bit, exact.data(), count);
                ASSERT_EQ(out, want);
            }
        }
    }
}

// Bit writes of odd lengths at every bit offset, appended and written over the middle of
// what is there: the bytes are the bits written, each in its place, and nothing else moves.
TEST(BitStream, BitWritesAtEveryOffsetGiveTheBitsWritten)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> source(300);
    for (uint8_t& b : source)
        b = static_cast<uint8_t>(rng());
    // Helpers for the LSB-first model. setBit grows the vector with zeros, so want ends exactly at
    // the last byte written.
    auto bitOf = [](const std::vector<uint8_t>& bytes, uint64_t i) { return (bytes[i / 8] >> (i % 8)) & 1; };
    auto setBit = [](std::vector<uint8_t>& bytes, uint64_t i, int v) {
        if (bytes.size() <= i / 8)
            bytes.resize(i / 8 + 1, 0);
        bytes[i / 8] = static_cast<uint8_t>((bytes[i / 8] & ~(1u << (i % 8))) | (unsigned(v) << (i % 8)));
    };
    // Counts sit on both sides of the 8-, 16-, 32-, 56-, 64- and 128-bit boundaries, plus one long
    // run.
    const uint64_t counts[] = {1, 3, 7, 9, 15, 17, 31, 55, 56, 57, 63, 65, 113, 127, 129, 1001};
    // Offsets 0..15 put the field start at every bit of a first and a second byte.
    for (unsigned offset = 0; offset < 16; ++offset) {
        for (uint64_t count : counts) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", " << count << " bits");
            // Appended after offset bits and followed by three more.
            SharedBitStream s;
            // The prefix is the low offset bits of 0xB5A9; for offset 0 both the mask and the
            // width are 0.
            s.WriteInt(0xB5A9u & ((1u << offset) - 1), static_cast<int>(offset));
            s.WriteBits(source.data(), count);
            s.WriteInt(0x5, 3);
            std::vector<uint8_t> want;
            for (unsigned i = 0; i < offset; ++i)
                setBit(want, i, (0xB5A9u >> i) & 1);
            for (uint64_t i = 0; i < count; ++i)
                setBit(want, offset + i, bitOf(source, i));
            for (unsigned i = 0; i < 3; ++i)
                setBit(want, offset + count + i, (0x5 >> i) & 1);
            // Exact equality also requires the stream to hold no byte beyond the last bit written.
            ASSERT_EQ(bytesOf(s), want);
            ASSERT_EQ(s.GetCursor(), offset + count + 3);

            // Written over the middle of a stream of ones: only those bits change.
            SharedBitStream over;
            // The ones hold at least offset + count + 33 bits, so the overwrite ending at offset +
            // 5 + count stays inside them and the byte count does not change.
            const std::vector<uint8_t> ones(size_t((offset + count + 40) / 8), 0xFF);
            over.WriteBits(ones.data(), ones.size() * 8);
            over.SetCursor(offset + 5);
            over.WriteBits(source.data() + 100, count);
            std::vector<uint8_t> overWant = ones;
            for (uint64_t i = 0; i < count; ++i)
                setBit(overWant, offset + 5 + i, bitOf(source, 800 + i));
            ASSERT_EQ(bytesOf(over), overWant);
        }
    }
}

TEST(BitStream, ReadsOfAWrittenStreamStopAtTheHighWaterMark)
{
    SharedBitStream s;
    s.WriteInt(0x7, 3);
    s.SetCursor(0);
    // Asking for 8 bits returns the 3 written, and the cursor stops at the high-water mark, 3, not
    // 8.
    EXPECT_EQ(s.ReadInt(8), 0x7u);
    EXPECT_EQ(s.GetCursor(), 3u);
}

TEST(BitStream, RandomFieldsRoundTripThroughAFile)
{
    TempDir dir;
    std::mt19937 rng(42);
    struct Field {
        int kind;
        int32_t a, b, value;
        std::string text;
    };
    std::vector<Field> fields;
    SharedBitStream out;
    // bits tallies the written size, so the saved file can be checked to hold (bits + 7) / 8
    // bytes.
    uint64_t bits = 0;
    for (int i = 0; i < 2000; ++i) {
        Field f{static_cast<int>(rng() % 4), 0, 0, 0, {}};
        switch (f.kind) {
        case 0: {   // fixed width
            f.a = 1 + static_cast<int>(rng() % 32);
            // Width 32 needs the full mask, because shifting 1u by 32 is undefined.
            f.value = static_cast<int32_t>(rng() & (f.a == 32 ? 0xFFFFFFFFu : ((1u << f.a) - 1)));
            out.WriteInt(static_cast<uint32_t>(f.value), f.a);
            bits += static_cast<uint64_t>(f.a);
            break;
        }
        case 1: {   // ranged, including min == max and values at the bounds
            f.a = static_cast<int32_t>(rng() % 2000) - 1000;
            // When rng() % 3 is 0, b equals a and the field takes no bits; otherwise b is a plus
            // 0..4999.
            f.b = f.a + static_cast<int32_t>(rng() % 3 == 0 ? 0 : rng() % 5000);
            int pick = static_cast<int>(rng() % 3);
            // value is min, max or uniform over the range; b - a is at most 4999, so the span
            // cannot overflow.
            f.value = pick == 0 ? f.a : pick == 1 ? f.b : f.a + static_cast<int32_t>(rng() % (uint32_t(f.b - f.a) + 1));
            out.WriteRangedInt(f.value, f.a, f.b);
            bits += static_cast<uint64_t>(RangeBitWidth(f.a, f.b));
            break;
        }
        case 2:
            f.value = static_cast<int32_t>(rng() % 2);
            out.WriteBool(f.value != 0);
            bits += 1;
            break;
        case 3: {   // strings at m - 1, m and m + 1 characters
            f.a = 16;
            f.text.assign(static_cast<size_t>(15 + static_cast<int>(rng() % 3)), static_cast<char>('a' + rng() % 26));
            out.WriteString(f.text, f.a);
            // With field 16 only 15 characters are kept, so the 16- and 17-character texts are cut
            // to match what is read back.
            f.text.resize(std::min<size_t>(f.text.size(), 15));
            // A string of field 16 costs the 5 bits of RangeBitWidth(0, 16) plus 8 bits per stored
            // character.
            bits += static_cast<uint64_t>(RangeBitWidth(0, 16)) + f.text.size() * 8;
            break;
        }
        }
        fields.push_back(f);
    }
    std::string path = dir.file("stream.bin");
    // false means no length header, so the file is only the packed bytes.
    ASSERT_TRUE(out.SaveToFile(path, false));
    EXPECT_EQ(readBytes(path).size(), (bits + 7) / 8);

    SharedBitStream in;
    ASSERT_TRUE(in.LoadFromFile(path, false));
    for (const Field& f : fields) {
        switch (f.kind) {
        case 0: ASSERT_EQ(in.ReadInt(f.a), static_cast<uint32_t>(f.value)); break;
        case 1: ASSERT_EQ(in.ReadRangedInt(f.a, f.b), f.value); break;
        case 2: ASSERT_EQ(in.ReadBool(), f.value != 0); break;
        case 3: ASSERT_EQ(in.ReadStdString(f.a), f.text); break;
        }
    }
    // Reading exactly what was written never crosses the end.
    EXPECT_FALSE(in.overrun());
}

TEST(BitStream, LengthHeaderIsWrittenAndChecked)
{
    TempDir dir;
    SharedBitStream s;
    s.WriteInt(0xABCD, 16);
    std::string path = dir.file("len.bin");
    ASSERT_TRUE(s.SaveToFile(path, true));
    // With the header, the file starts with the byte count, 2, as 8 little-endian bytes, followed
    // by the data bytes CD AB.
    EXPECT_EQ(readBytes(path), std::string("\x02\0\0\0\0\0\0\0\xCD\xAB", 10));
    SharedBitStream back;
    ASSERT_TRUE(back.LoadFromFile(path, true));
    EXPECT_EQ(back.ReadInt(16), 0xABCDu);

    // A length far beyond the file fails instead of sizing a buffer from it.
    ASSERT_TRUE(writeBytes(path, std::string("\0\0\0\0\0\0\0\x80xy", 10)));
    tolva::console::Capture cap;
    EXPECT_FALSE(back.LoadFromFile(path, true));
    EXPECT_TRUE(cap.contains("ERROR: SharedBitStream::LoadFromStream()"));
}

TEST(BitStream, FileErrorsPrintTheirLines)
{
    TempDir dir;
    // One capture collects the output of all three failures, so each message is found in the same
    // text.
    tolva::console::Capture cap;
    SharedBitStream s;
    EXPECT_FALSE(s.LoadFromFile(dir.file("missing.bin"), false));
    // The message quotes the full path and ends in CR LF.
    EXPECT_TRUE(cap.contains("ERROR: SharedBitStream::LoadFromFile() - Failed to open file \"" + dir.file("missing.bin") +
                             "\"\r\n"));
    EXPECT_FALSE(s.LoadFromFile(dir.path(), false));   // a folder never opens
    EXPECT_FALSE(s.SaveToFile(dir.file("no/such/folder.bin"), false));
    EXPECT_TRUE(cap.contains("ERROR: SharedBitStream::SaveToFile() - Failed to open file"));
}

TEST(BitStream, SixtyFourBitAndWideForms)
{
    SharedBitStream s;
    // Each form is written in order and read back in the same order from bit 0: a 60-bit value, a
    // ranged 64-bit value, a wide string of up to 8 units, then 10 raw bits taken from a value's
    // storage.
    s.WriteInt64(0x123456789ABCDEFull, 60);
    s.WriteRangedInt64(-3, -10, 10);
    const char16_t wide[] = u"h\u00e9llo";
    // The wide text is 5 UTF-16 units, which ReadWideString returns as its count; back holds 8
    // units plus the terminator.
    s.WriteWideString(wide, 8);
    uint32_t v = 0x2AB;
    // Only the low 10 bits of v are written; 0x2AB is below 1024, so it comes back whole.
    s.WriteValueBits(&v, 10);
    s.SetCursor(0);
    EXPECT_EQ(s.ReadInt64(60), 0x123456789ABCDEFull);
    EXPECT_EQ(s.ReadRangedInt64(-10, 10), -3);
    char16_t back[9];
    EXPECT_EQ(s.ReadWideString(back, 8), 5);
    EXPECT_EQ(std::u16string(back), std::u16string(wide));
    uint32_t w = 0;
    s.ReadValueBits(&w, 10);
    EXPECT_EQ(w, 0x2ABu);
}

TEST(BitStream, BisectionWritesTheSearchDecisions)
{
    // 0..255 searches 0..256: 128 (left), 63 (right), 95, 79, 71, 67, 65 (left), then 64 is hit.
    SharedBitStream s;
    s.WriteBisection(64, 0, 255);
    // Each decision costs one bit: 7 decisions, 7 bits.
    EXPECT_EQ(s.GetCursor(), 7u);
    // A right decision is a 1 and a left a 0, from bit 0 up: left, right, then five lefts gives
    // 0b0000010 = 0x02.
    EXPECT_EQ(bytesOf(s), std::vector<uint8_t>{0x02});
    s.SetCursor(0);
    EXPECT_EQ(s.ReadBisection(0, 255), 64);

    SharedBitStream mid;
    mid.WriteBisection(128, 0, 255);   // the first guess: no decision at all
    EXPECT_EQ(mid.GetCursor(), 0u);
}
