#pragma once
// Pictures. Every picture of the editor (backgrounds, sprite sheets, tilesets, the open
// mod's game surfaces, the icon sheets) is a TolvaBitMap: a picture together with the path
// it came from. Tilesets are in model/TolvaTileset.h.
#include "platform/gfx.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tolva::model {

// What the pictures of one mod may decode to in all: their dots at 32 bits, the form they
// are painted in (a small file can stand for a huge picture). A picture loaded against it
// holds its share until it is dropped or loaded again.
class PictureBudget {
public:
    explicit PictureBudget(int64_t bytes) : m_total(bytes), m_left(bytes) {}
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    // A part of the budget, given back when it goes; a copy holds nothing.
    class Share {
    public:
        Share() = default;
        Share(const Share&) {}
        Share(Share&& other) noexcept : m_budget(other.m_budget), m_bytes(other.m_bytes) { other.m_budget = nullptr; }
        Share& operator=(const Share&)
        {
            release();
            return *this;
        }
        Share& operator=(Share&& other) noexcept;
        ~Share() { release(); }
        int64_t bytes() const { return m_budget ? m_bytes : 0; }
        // The budget it is of, or null for none.
        PictureBudget* budget() const { return m_budget; }
        // Makes the share that many bytes: true when it holds them, false (nothing
        // changed) when the budget has fewer left than the share would grow by. A share of
        // no budget stays empty and is always true.
        bool resize(int64_t bytes);

    private:
        friend class PictureBudget;
        Share(PictureBudget* budget, int64_t bytes) : m_budget(budget), m_bytes(bytes) {}
        void release();
        PictureBudget* m_budget = nullptr;
        int64_t m_bytes = 0;
    };

    int64_t total() const { return m_total; }
    int64_t left() const { return m_left.load(); }
    // The bytes out of what is left; nothing (and nothing taken) when fewer are left.
    std::optional<Share> take(int64_t bytes);
    // Why a picture of that many bytes was refused, as the end of a sentence about it:
    // "takes 128 MiB in memory, more than the 2 MiB left of the 128 MiB all pictures of a
    // mod may take".
    std::string overText(int64_t bytes) const;
    // The whole sentence of a picture refused: "The picture "<path>" was not loaded: it "
    // and why (as overText gives it).
    static std::string notLoadedText(const std::string& path, const std::string& why);

private:
    int64_t m_total;
    std::atomic<int64_t> m_left;
};

class TolvaBitMap {
public:
    TolvaBitMap() = default;
    virtual ~TolvaBitMap() = default;
    // A copy holds no share of a budget; a move takes the share along.
    TolvaBitMap(const TolvaBitMap&) = default;
    TolvaBitMap& operator=(const TolvaBitMap&) = default;
    TolvaBitMap(TolvaBitMap&&) = default;
    TolvaBitMap& operator=(TolvaBitMap&&) = default;

    // Drops the current picture, stores the path and decodes the file (PNG, BMP and the
    // other formats the codec reads). On failure the picture stays empty. A picture whose
    // pixels at 32 bits would take more than maxPixelBytes is refused undecoded.
    bool Load(const std::string& path, int64_t maxPixelBytes = tolva::gfx::kMaxPixelBytes);
    // As Load, the picture's dots taken from the budget before it is decoded: a picture
    // over what is left is refused undecoded, with why (the end of a sentence naming the
    // file) in refusal.
    bool Load(const std::string& path, PictureBudget& budget, std::string* refusal = nullptr);
    // Holds a share taken for the loaded picture, until it is dropped or loaded again.
    void keepShare(PictureBudget::Share share) { m_share = std::move(share); }
    // As Load, from bytes (an embedded resource); the path becomes "resource".
    bool LoadFromStream(std::span<const uint8_t> bytes);
    // Writes the picture as PNG followed by 8 zero bytes, atomically; a read-only file is
    // made writable first when g_Options.clearReadOnly is on. True only when written;
    // a successful save clears the modified mark.
    bool Save(const std::string& path);
    bool SaveToLoadedPath();

    // Replaces the picture by one of the given size with the same depth and colour table,
    // the old picture at its top-left corner and the rest 0. Refused (false, nothing
    // changed) for sizes of 0 or below, an empty picture, a picture that cannot be had,
    // and, for a picture that holds a share of a budget, a size whose share is more than
    // what is left of the budget beside the picture's own (the old picture and the new one
    // are both held while the new one is made; then why, as ResizeRefusal gives it, in
    // refusal). Marks the picture modified. The share follows the size.
    bool ResizeCanvas(int width, int height, std::string* refusal = nullptr);
    // Why the picture cannot take its share of its budget at that size, as a sentence
    // naming its file; empty when it can, or when it holds no share of a budget.
    std::string ResizeRefusal(int width, int height) const;

    // Copies a source block to (dx, dy) of the destination, 1:1.
    // Transparent: indexed pictures are keyed on colour-table entry 0, 32-bit pictures
    // blended with their own alpha, others drawn with DrawGeneral. Opaque: a plain copy
    // (32-bit pictures: onto black, with their alpha).
    void Draw(int sx, int sy, int w, int h, tolva::gfx::Bitmap& dc, int dx, int dy,
              bool transparent);
    // As Draw, stretched onto the destination size when transparent (an opaque draw copies
    // at the source size).
    void DrawStretched(int sx, int sy, int sw, int sh, tolva::gfx::Bitmap& dc, int dx, int dy,
                       int dw, int dh, bool transparent);
    // DrawStretched with both rectangles given by their edges.
    void DrawRect(int sLeft, int sTop, int sRight, int sBottom, tolva::gfx::Bitmap& dc,
                  int dLeft, int dTop, int dRight, int dBottom, bool transparent);
    // The general draw (used for backgrounds): keyed on the transparent colour when one is
    // set, else blended with the picture's alpha when it has one, else a stretched copy.
    void DrawGeneral(tolva::gfx::Bitmap& dc, int dx, int dy, int dw, int dh, int sx, int sy,
                     int sw, int sh) const;

    bool IsNull() const { return m_bitmap.isNull(); }
    int GetWidth() const { return m_bitmap.width(); }
    int GetHeight() const { return m_bitmap.height(); }
    int GetBPP() const { return m_bitmap.bitsPerPixel(); }
    bool IsIndexed() const { return m_bitmap.isIndexed(); }
    bool HasAlphaChannel() const { return m_bitmap.hasAlpha(); }
    void SetHasAlphaChannel(bool alpha) { m_bitmap.setHasAlpha(alpha); }

    // Colour table entries as colour values (red + green * 256 + blue * 65536).
    int GetMaxColorTableEntries() const { return m_bitmap.colorCount(); }
    std::vector<tolva::gfx::Color> GetColorTable() const { return m_bitmap.colorTable(); }
    // Writes entries first .. first + colours.size() - 1 and marks the picture modified
    // when any of them changed.
    void SetColorTable(int first, std::span<const tolva::gfx::Color> colours);

    tolva::gfx::Color GetPixel(int x, int y) const { return m_bitmap.pixel(x, y); }
    // Sets a dot (an indexed picture takes the table entry of that colour) and marks the
    // picture modified when the dot changed.
    void SetPixel(int x, int y, tolva::gfx::Color colour);
    void SetPixelIndex(int x, int y, int index);

    // The colour-table index that keys general draws; -1 for none. A transparent Draw of
    // an indexed picture sets it to 0, and it stays set.
    int GetTransparentColor() const { return m_transparentIndex; }
    void SetTransparentColor(int index) { m_transparentIndex = index; }

    // Resizes, colour-table edits and dot changes mark the picture modified; Load and a
    // successful Save clear the mark.
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // The file the picture was last loaded from, or "resource".
    const std::string& GetPath() const { return path; }

    const tolva::gfx::Bitmap& bitmap() const { return m_bitmap; }
    tolva::gfx::Bitmap& bitmap() { return m_bitmap; }

    std::string path;

private:
    tolva::gfx::Bitmap m_bitmap;
    int m_transparentIndex = -1;
    bool m_modified = false;
    PictureBudget::Share m_share;
};

// Why the picture at the path did not load, as a sentence naming it: what stands in the way
// of reading it (a file too large with its size and the limit), or that it holds no picture
// the editor reads.
std::string PictureLoadFailure(const std::string& path);

} // namespace tolva::model
