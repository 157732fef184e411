// libFuzzer target: any bytes as a picture file of a mod (PNG, BMP or whatever else the
// codec takes), read as the editor reads one (TolvaBitMap::Load) into its own pixel forms.
// A picture that reads must stay inside the size limits with a depth the editor knows and
// colour-table indices inside the table; its 32-bit rows must show the same colours as its
// dots; it must draw; and saved (PNG with the game's trailer) and read again it must keep
// its size, depth, alpha, colour table and dots. Opaque dots keep their colour through the
// first save; translucent ones may round once, after which a second save changes nothing.
// A Qt warning on the way stops the run.
#include "model/TolvaBitMap.h"
#include "platform/gfx.h"
#include "tools/fuzz/FuzzQtMessages.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

using namespace tolva::tools;
using namespace tolva::model;

namespace {

using tolva::gfx::Bitmap;
using tolva::gfx::Color;

[[noreturn]] void broken(const char* rule)
{
    std::fprintf(stderr, "picture: %s\n", rule);
    std::abort();
}

void expectSound(const Bitmap& b)
{
    const int bits = b.bitsPerPixel();
    if (b.width() <= 0 || b.height() <= 0 || b.width() > tolva::gfx::kMaxSide || b.height() > tolva::gfx::kMaxSide)
        broken("a picture outside the size limits");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        broken("a depth the editor does not know");
    if (b.hasAlpha() && bits != 32)
        broken("alpha on a picture that is not 32-bit");
    if (b.isIndexed() && (b.colorCount() < 1 || b.colorCount() > (1 << bits)))
        broken("a colour table larger than the depth holds");
    const Bitmap::Pixels32 rows = b.pixels32();
    if (!rows.bits)
        broken("no 32-bit rows");
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            if (b.isIndexed()) {
                const int index = b.pixelIndex(x, y);
                if (index < 0 || index >= b.colorCount())
                    broken("a dot outside the colour table");
            }
            const uint32_t p = rows.bits[size_t(y) * size_t(rows.stride) + size_t(x)];
            const int alpha = b.alpha(x, y);
            if (b.hasAlpha() ? int(p >> 24) != alpha : alpha != 255)
                broken("the 32-bit rows and the dots disagree on alpha");
            if (alpha != 255)
                continue;
            const Color c = b.pixel(x, y);
            const uint32_t asRow = (c & 0xFF) << 16 | (c >> 8 & 0xFF) << 8 | (c >> 16 & 0xFF);
            if ((p & 0xFFFFFF) != asRow)
                broken("the 32-bit rows and the dots disagree on colour");
        }
}

// opaqueOnly: translucent dots are compared by their alpha alone.
void expectSame(const Bitmap& a, const Bitmap& b, bool opaqueOnly)
{
    const int bits = a.bitsPerPixel() == 16 ? 24 : a.bitsPerPixel();   // 16-bit pictures are saved as 24-bit
    // A PNG has no 32-bit form without alpha: a 32-bit picture without it (a plain 32-bit
    // BMP) is saved with every dot opaque and reads back with alpha, dot for dot the same.
    const bool alphaAdded = bits == 32 && !a.hasAlpha() && b.hasAlpha();
    if (a.width() != b.width() || a.height() != b.height() || bits != b.bitsPerPixel()
        || (a.hasAlpha() != b.hasAlpha() && !alphaAdded))
        broken("a saved picture reads back with another size, depth or alpha");
    if (a.colorTable() != b.colorTable())
        broken("a saved picture reads back with another colour table");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.alpha(x, y) != b.alpha(x, y))
                broken("a saved picture reads back with other alpha");
            if (a.isIndexed() && a.pixelIndex(x, y) != b.pixelIndex(x, y))
                broken("a saved picture reads back with other indices");
            if ((!opaqueOnly || a.alpha(x, y) == 255) && a.pixel(x, y) != b.pixel(x, y))
                broken("a saved picture reads back with other colours");
        }
}

} // namespace

// The sample game's largest tileset is 13,863 bytes; room for tilesets of the size of a
// large game's (a few megabytes of busy dots).
TOLVA_FUZZ_MAX_LEN(4u << 20)

namespace {
// Tilesets of a large game: busy dots that compress little, in the depths mods use.
fuzz::GeneratedSeeds largeTilesets()
{
    fuzz::GeneratedSeeds seeds;
    for (const auto& [w, h, bits] : {std::tuple{1024, 1024, 8}, std::tuple{512, 1024, 24}, std::tuple{256, 2048, 32}}) {
        Bitmap b(w, h, bits);
        uint32_t state = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                state = state * 1103515245u + 12345u;
                if (bits == 8)
                    b.setPixelIndex(x, y, int(state >> 24));
                else
                    b.setPixel(x, y, Color(state >> 8 & 0xFFFFFF));
            }
        const std::string path = fuzz::scratchFile(nullptr, 0, "-seed.png");
        b.savePng(path);
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back("large_" + std::to_string(w) + "x" + std::to_string(h) + "_" + std::to_string(bits) + ".png",
                           std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    return seeds;
}
} // namespace

TOLVA_FUZZ_GENERATED_SEEDS(largeTilesets)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A picture's dots are not bounded by its bytes (a flat picture compresses to almost
    // nothing); the fixed part is what a tileset of the largest common size takes through
    // the reads, saves and draws here.
    const fuzz::InputCost cost(size, {.fixedBytes = 768u << 20, .bytesPerByte = 64, .fixedSeconds = 30});
    fuzz::abortOnQtWarnings();   // a warning of Qt's decoders is a picture read wrongly
    TolvaBitMap picture;
    if (!picture.Load(fuzz::scratchFile(data, size, ".png")))
        return 0;
    const Bitmap& read = picture.bitmap();
    expectSound(read);

    // The map editor draws pictures both ways onto its 32-bit layers.
    Bitmap layer(48, 48, 32);
    picture.Draw(0, 0, picture.GetWidth(), picture.GetHeight(), layer, 8, 8, true);
    picture.Draw(0, 0, picture.GetWidth(), picture.GetHeight(), layer, -4, -4, false);
    picture.DrawStretched(0, 0, picture.GetWidth(), picture.GetHeight(), layer, 0, 0, 40, 24, true);

    const std::string savedPath = fuzz::scratchFile(nullptr, 0, "-saved.png");
    if (!picture.Save(savedPath))
        broken("a picture that reads does not save");
    TolvaBitMap saved;
    if (!saved.Load(savedPath))
        broken("a saved picture does not read");
    expectSound(saved.bitmap());
    expectSame(read, saved.bitmap(), true);

    if (!saved.Save(savedPath))
        broken("a saved picture does not save again");
    TolvaBitMap again;
    if (!again.Load(savedPath))
        broken("a picture saved twice does not read");
    expectSame(saved.bitmap(), again.bitmap(), false);
    return 0;
}
