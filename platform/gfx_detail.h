#pragma once
// What the picture core and the PNG codec of the drawing layer share: the storage form of
// each depth and the size limit every new picture is checked against.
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

} // namespace tolva::gfx::detail
