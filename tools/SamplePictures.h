#pragma once
// The sample game's pictures, drawn by code: plain but recognisable, never blank. Numbers are
// drawn with a small built-in digit font, so the bytes never depend on installed fonts.
#include <QImage>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tolva::tools {

namespace sample {

// A deterministic colour for a name.
QRgb colourFor(std::string_view name);

// A labelled picture: a tinted field with a frame, a diagonal and the seed number.
QImage drawSurface(std::string_view name, int width, int height, int number);
// A background: a two-tone gradient of bands with a grid of dots.
QImage drawBackground(std::string_view name, int width, int height);
// A sprite sheet: 16 x 16 cells, each an outlined creature with its cell number.
QImage drawSpriteSheet(std::string_view name, int columns, int rows);
// A tileset of numbered 16 x 16 tiles, 16 to a row; solid-looking tiles on the lower rows.
QImage drawTileset(std::string_view name, int rows);
// Tile attributes for such a tileset: 16 bytes per row.
std::vector<uint8_t> tilesetAttributes(int rows);

std::vector<uint8_t> toPng(const QImage& image);

// Draws a number with the built-in 3 x 5 digit font, each font dot scale x scale pixels.
void drawNumber(QImage& image, int x, int y, int number, QRgb colour, int scale = 1);

} // namespace sample

} // namespace tolva::tools
