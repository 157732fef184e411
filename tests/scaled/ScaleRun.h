#pragma once
// What the tests run at a scale factor share: the factor this run's screen has, as the
// environment asks Qt for it, and one dot of a grabbed picture as the editor's colour.
#include "platform/gfx.h"

#include <QImage>
#include <cstdlib>

namespace scalerun {

inline double askedFactor()
{
    const char* f = std::getenv("QT_SCALE_FACTOR");
    return f && *f ? std::atof(f) : 1.0;
}

inline tolva::gfx::Color dotOf(const QImage& image, int x, int y)
{
    const QRgb dot = image.pixel(x, y);
    return tolva::gfx::rgb(qRed(dot), qGreen(dot), qBlue(dot));
}

}   // namespace scalerun
