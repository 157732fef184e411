#include "model/TolvaBitMap.h"

#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "model/TileTypeTable.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace tolva;

namespace tolva::model {

void PictureBudget::Share::release()
{
    if (m_budget)
        m_budget->m_left += m_bytes;
    m_budget = nullptr;
}

PictureBudget::Share& PictureBudget::Share::operator=(Share&& other) noexcept
{
    if (this != &other) {
        release();
        m_budget = other.m_budget;
        m_bytes = other.m_bytes;
        other.m_budget = nullptr;
    }
    return *this;
}

bool PictureBudget::Share::resize(int64_t bytes)
{
    if (!m_budget)
        return true;
    if (bytes < 0)
        return false;
    // Only the growth comes out of what is left; a smaller share gives the rest back.
    const int64_t growth = bytes - m_bytes;
    int64_t left = m_budget->m_left.load();
    do {
        if (growth > left)
            return false;
    } while (!m_budget->m_left.compare_exchange_weak(left, left - growth));
    m_bytes = bytes;
    return true;
}

std::optional<PictureBudget::Share> PictureBudget::take(int64_t bytes)
{
    int64_t left = m_left.load();
    do {
        if (bytes < 0 || bytes > left)
            return std::nullopt;
    } while (!m_left.compare_exchange_weak(left, left - bytes));
    return Share(this, bytes);
}

std::string PictureBudget::overText(int64_t bytes) const
{
    return "takes " + fs::shortSizeText(uint64_t(std::max<int64_t>(bytes, 0))) + " in memory, more than the " +
           fs::shortSizeText(uint64_t(std::max<int64_t>(left(), 0))) + " left of the " +
           fs::shortSizeText(uint64_t(m_total)) + " all pictures of a mod may take";
}

std::string PictureBudget::notLoadedText(const std::string& path, const std::string& why)
{
    return "The picture \"" + path + "\" was not loaded: it " + why + ".";
}

bool TolvaBitMap::Load(const std::string& file, PictureBudget& budget, std::string* refusal)
{
    // The picture this one replaces gives its share back first.
    m_share = {};
    const std::optional<int64_t> bytes = gfx::pictureFileBytes(fs::resolveCaseInsensitive(file));
    if (!bytes)
        return Load(file);   // no picture: the decode says so
    // The decode's own buffers come out of the budget too, while it decodes.
    const std::string actual = fs::resolveCaseInsensitive(file);
    const int64_t extra = gfx::pictureDecodeExtraBytes(actual).value_or(0);
    std::optional<PictureBudget::Share> share = budget.take(*bytes);
    std::optional<PictureBudget::Share> decoding = share ? budget.take(extra) : std::nullopt;
    if (!share || !decoding) {
        // What was too much: the picture itself, or the picture while it decodes.
        const int64_t asked = share ? *bytes + extra : *bytes;
        share.reset();
        if (refusal)
            *refusal = budget.overText(asked);
        // As a failed load: no picture, the path kept.
        *this = TolvaBitMap();
        path = file;
        return false;
    }
    if (!Load(file, *bytes))
        return false;
    m_share = std::move(*share);
    return true;
}

bool TolvaBitMap::Load(const std::string& file, int64_t maxPixelBytes)
{
    m_share = {};
    m_bitmap = {};
    m_transparentIndex = -1;
    m_modified = false;
    path = file;
    gfx::Bitmap loaded;
    if (!loaded.loadFile(file, maxPixelBytes))
        return false;
    m_bitmap = std::move(loaded);
    return true;
}

bool TolvaBitMap::LoadFromStream(std::span<const uint8_t> bytes)
{
    m_bitmap = {};
    m_transparentIndex = -1;
    m_modified = false;
    path = "resource";
    gfx::Bitmap loaded;
    if (!loaded.loadBytes(bytes))
        return false;
    m_bitmap = std::move(loaded);
    return true;
}

bool TolvaBitMap::Save(const std::string& file)
{
    // The game's picture reader expects 8 zero bytes after the PNG data.
    static constexpr std::array<uint8_t, 8> kTrailer{};
    if (!m_bitmap.savePng(file, kTrailer, g_Options.clearReadOnly))
        return false;
    m_modified = false;
    return true;
}

bool TolvaBitMap::SaveToLoadedPath() { return Save(path); }

namespace {
// What a picture of that size takes of a budget: its dots at 32 bits, as a load counts them.
int64_t budgetBytes(int width, int height) { return int64_t(width) * int64_t(height) * 4; }
} // namespace

std::string TolvaBitMap::ResizeRefusal(int width, int height) const
{
    const PictureBudget* budget = m_share.budget();
    if (!budget || width <= 0 || height <= 0)
        return {};
    const int64_t bytes = budgetBytes(width, height);
    // The picture's own share is held until the new one is made: it does not count as left.
    if (bytes <= budget->left())
        return {};
    return "The picture \"" + path + "\" keeps its size: at " + std::to_string(width) + " x " +
           std::to_string(height) + " dots it " + budget->overText(bytes) + ".";
}

bool TolvaBitMap::ResizeCanvas(int width, int height, std::string* refusal)
{
    if (width <= 0 || height <= 0 || m_bitmap.isNull())
        return false;
    // The old picture and the new one are both held while the new one is made: the new size
    // takes its whole share beside the old one's before its dots are had, and the old share
    // goes back only once the old picture is gone. A failure gives the new share back.
    PictureBudget::Share share;
    if (PictureBudget* budget = m_share.budget()) {
        std::optional<PictureBudget::Share> taken = budget->take(budgetBytes(width, height));
        if (!taken) {
            if (refusal)
                *refusal = ResizeRefusal(width, height);
            return false;
        }
        share = std::move(*taken);
    }
    gfx::Bitmap resized = m_bitmap.resized(width, height);
    if (resized.isNull())
        return false;
    std::swap(m_bitmap, resized);
    resized = {};
    m_share = std::move(share);
    m_modified = true;
    return true;
}

void TolvaBitMap::Draw(int sx, int sy, int w, int h, gfx::Bitmap& dc, int dx, int dy, bool transparent)
{
    DrawStretched(sx, sy, w, h, dc, dx, dy, w, h, transparent);
}

void TolvaBitMap::DrawStretched(int sx, int sy, int sw, int sh, gfx::Bitmap& dc, int dx, int dy,
                                int dw, int dh, bool transparent)
{
    if (m_bitmap.isNull())
        return;
    const gfx::Rect src{sx, sy, sw, sh};
    const int bits = m_bitmap.bitsPerPixel();
    if (transparent) {
        if (m_bitmap.isIndexed() && bits >= 4) {
            // The transparent blit keys on the colour of entry 0, so every entry of that
            // colour is transparent; the key stays set on the picture.
            m_transparentIndex = 0;
            gfx::stretchKeyed(dc, {dx, dy, dw, dh}, m_bitmap, src, gfx::paletteKey(m_bitmap));
        } else if (bits == 32) {
            gfx::blend(dc, {dx, dy, dw, dh}, m_bitmap, src, 255, true);
        } else {
            DrawGeneral(dc, dx, dy, dw, dh, sx, sy, sw, sh);
        }
        return;
    }
    // Opaque draws copy at the source size. A 32-bit picture is laid onto black with its
    // own alpha, which gives exactly its premultiplied pixels: a plain copy.
    gfx::copy(dc, dx, dy, m_bitmap, src);
}

void TolvaBitMap::DrawRect(int sLeft, int sTop, int sRight, int sBottom, gfx::Bitmap& dc, int dLeft,
                           int dTop, int dRight, int dBottom, bool transparent)
{
    DrawStretched(sLeft, sTop, sRight - sLeft, sBottom - sTop, dc, dLeft, dTop, dRight - dLeft,
                  dBottom - dTop, transparent);
}

void TolvaBitMap::DrawGeneral(gfx::Bitmap& dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                              int sh) const
{
    if (m_bitmap.isNull())
        return;
    const gfx::Rect d{dx, dy, dw, dh}, s{sx, sy, sw, sh};
    if (m_transparentIndex >= 0 && m_bitmap.isIndexed())
        gfx::stretchKeyed(dc, d, m_bitmap, s, m_bitmap.colorTableEntry(m_transparentIndex));
    else if (m_bitmap.hasAlpha())
        gfx::blend(dc, d, m_bitmap, s, 255, true);
    else
        gfx::stretch(dc, d, m_bitmap, s);
}

void TolvaBitMap::SetColorTable(int first, std::span<const gfx::Color> colours)
{
    if (!m_bitmap.isIndexed())
        return;
    std::vector<gfx::Color> before = m_bitmap.colorTable();
    m_bitmap.setColorTable(colours, first);
    if (m_bitmap.colorTable() != before)
        m_modified = true;
}

void TolvaBitMap::SetPixel(int x, int y, gfx::Color colour)
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return;
    const gfx::Color oldColour = m_bitmap.pixel(x, y);
    const int oldIndex = m_bitmap.pixelIndex(x, y);
    const int oldAlpha = m_bitmap.alpha(x, y);
    m_bitmap.setPixel(x, y, colour);
    if (m_bitmap.pixel(x, y) != oldColour || m_bitmap.pixelIndex(x, y) != oldIndex
        || m_bitmap.alpha(x, y) != oldAlpha)
        m_modified = true;
}

void TolvaBitMap::SetPixelIndex(int x, int y, int index)
{
    const int old = m_bitmap.pixelIndex(x, y);
    m_bitmap.setPixelIndex(x, y, index);
    if (m_bitmap.pixelIndex(x, y) != old)
        m_modified = true;
}

std::string PictureLoadFailure(const std::string& path)
{
    const uint64_t limit = fs::sizeLimit(fs::FileKind::Picture).maxBytes;
    const fs::FileProblem problem = fs::readProblem(path, limit);
    if (problem == fs::FileProblem::TooLarge)
        return fs::tooLargeMessage(path, fs::FileKind::Picture, fs::fileSize(fs::resolveCaseInsensitive(path)).value_or(0));
    if (problem != fs::FileProblem::None)
        return "\"" + path + "\" " + fs::problemText(problem) + ".";
    return "\"" + path + "\" holds no picture the editor reads: a whole PNG or BMP file of at most " +
           std::to_string(gfx::kMaxSide) + " x " + std::to_string(gfx::kMaxSide) + " dots.";
}

} // namespace tolva::model
