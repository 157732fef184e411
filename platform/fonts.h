#pragma once
// Fonts: the editor names Windows faces; each is mapped to an installed substitute
// ("Arial Narrow" to Liberation Sans Narrow, "Arial" to Liberation Sans, "Courier New" to
// Liberation Mono, every other face to DejaVu Sans).
#include <QFont>
#include <QString>
#include <string_view>

namespace tolva::fonts {

// The installed family that stands in for a face name (compared without regard to case).
QString substituteFamily(std::string_view face);

// A font of that face with the given character height in pixels (at least 1).
QFont makeFont(std::string_view face, int pixelHeight, bool bold = false, bool italic = false);

} // namespace tolva::fonts
