#pragma once
// What the picture core and the PNG codec of the drawing layer share: the storage form of
// each depth, the size limit every new picture is checked against, and the per-byte pixel
// arithmetic of its blends (which the map editor's layer stacks repeat exactly).
#include "platform/gfx.h"

#include <QImage>
#include <cstdint>

namespace tolva::gfx::detail {

// Colour values are 0x00BBGGRR; 32-bit pixels are 0xAARRGGBB.
constexpr uint32_t rgbMask = 0x00FFFFFF;

inline int bytesPerPixelOf(QImage::Format f)
{
    switch (f) {
    case QImage::Format_Indexed8: return 1;
    case QImage::Format_RGB16: return 2;
    case QImage::Format_RGB888: return 3;
    default: return 4;
    }
}

inline QImage::Format storageFormat(int bits)
{
    switch (bits) {
    case 1: case 4: case 8: return QImage::Format_Indexed8;
    case 16: return QImage::Format_RGB16;
    case 24: return QImage::Format_RGB888;
    case 32: return QImage::Format_ARGB32_Premultiplied;
    default: return QImage::Format_Invalid;
    }
}

inline bool sizeAllowed(int w, int h, int bits, int64_t maxBytes = kMaxPixelBytes)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    return int64_t(w) * h * bytesPerPixelOf(storageFormat(bits)) <= maxBytes;
}

inline int bitsForIndexed(int colours)
{
    return colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
}

// The ink mask of a drawn text is never wider or taller than this.
constexpr int kMaxTextInkWidth = 8192;
constexpr int kMaxTextInkHeight = 1024;
// The largest ink mask (in dots) any text has needed since the last reset: what a text
// costs to draw, seen from outside.
int64_t largestTextInkDots();
void resetLargestTextInk();

// Exact round(x * a / 255) on each byte of a pixel.
inline uint32_t mulBytes(uint32_t p, uint32_t a)
{
    uint32_t rb = (p & 0x00FF00FF) * a + 0x00800080;
    rb = ((rb + (rb >> 8 & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = (p >> 8 & 0x00FF00FF) * a + 0x00800080;
    ag = (ag + (ag >> 8 & 0x00FF00FF)) & 0xFF00FF00;
    return rb | ag;
}

// Byte-wise saturating sum (premultiplied pixels that are not really premultiplied, such
// as a filled pixel with alpha 0, would otherwise carry into the next byte).
inline uint32_t addBytesSat(uint32_t a, uint32_t b)
{
    uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF);
    rb |= 0x01000100 - (rb >> 8 & 0x00010001);
    uint32_t ag = (a >> 8 & 0x00FF00FF) + (b >> 8 & 0x00FF00FF);
    ag |= 0x01000100 - (ag >> 8 & 0x00010001);
    return (rb & 0x00FF00FF) | (ag & 0x00FF00FF) << 8;
}

} // namespace tolva::gfx::detail
