/*
 * Draws the sample game's placeholder pictures straight into QImages and encodes them as PNG. Each
 * picture is tinted by colourFor, so the same name always gives the same colours, and numbers are
 * stamped on with drawNumber's built-in digit font. Drawing mixes QPainter shapes and direct
 * setPixel writes, and each function ends its painter before drawNumber runs. toPng turns a
 * finished picture into indexed PNG bytes with black as colour-table entry 0.
 */
#include "tools/SamplePictures.h"

#include "platform/gfx.h"

#include <QPainter>

namespace tolva::tools {

namespace sample {
namespace {
// Rows of a 3 x 5 digit font, three bits a row, high bit on the left.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

void dot(QImage& image, int x, int y, QRgb c)
{
    // Clips to the image, so digits drawn near an edge are cut off instead of writing outside it.
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        image.setPixel(x, y, c);
}
} // namespace

QRgb colourFor(std::string_view name)
{
    // A 32-bit FNV-1a hash of the name's bytes.
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    // Each channel takes 7 hash bits plus 64, so it stays in 64..191: never black, so never the
    // transparent key, and never white, so white frames and digits stay visible.
    return qRgb(64 + (h & 0x7F), 64 + ((h >> 8) & 0x7F), 64 + ((h >> 16) & 0x7F));
}

void drawNumber(QImage& image, int x, int y, int number, QRgb colour, int scale)
{
    // Only the magnitude is drawn; no minus sign.
    std::string digits = std::to_string(number < 0 ? -number : number);
    for (char d : digits) {
        const uint8_t* rows = kDigits[d - '0'];
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (rows[r] & (4 >> c))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                            dot(image, x + c * scale + sx, y + r * scale + sy, colour);
        // Three font columns plus one blank column per digit. With scale 2, a digit is 6 pixels
        // wide and the next one starts 8 pixels to the right.
        x += 4 * scale;
    }
}

QImage drawSurface(std::string_view name, int width, int height, int number)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(colourFor(name));
    QPainter p(&img);
    p.setPen(QColor(Qt::white));
    p.drawRect(0, 0, width - 1, height - 1);
    p.drawLine(0, 0, width - 1, height - 1);
    // The painter is ended before drawNumber sets pixels directly.
    p.end();
    drawNumber(img, 4, 4, number, qRgb(255, 255, 255), 2);
    return img;
}

QImage drawBackground(std::string_view name, int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    QRgb base = colourFor(name);
    for (int y = 0; y < height; ++y) {
        // Bands run from 0 at the top to 7 at the bottom. With height 64, row 40 is band 5, so red
        // and green are scaled by 3/8 while blue is kept. This gives the two tones.
        int band = (y * 8) / std::max(height, 1);
        QRgb c = qRgb(qRed(base) * (8 - band) / 8, qGreen(base) * (8 - band) / 8, qBlue(base));
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, (x % 16 == 0 && y % 16 == 0) ? qRgb(255, 255, 255) : c);
    }
    return img;
}

QImage drawSpriteSheet(std::string_view name, int columns, int rows)
{
    QImage img(columns * 16, rows * 16, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 0));   // black is the transparent key of sprite sheets
    QRgb body = colourFor(name);
    QPainter p(&img);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            int x = c * 16, y = r * 16;
            p.setPen(QColor(body));
            p.setBrush(QColor(qRed(body) / 2, qGreen(body) / 2, qBlue(body) / 2));
            p.drawEllipse(x + 2, y + 3, 11, 11);
            p.setPen(QColor(Qt::white));
            p.drawPoint(x + 5, y + 6);
            p.drawPoint(x + 10, y + 6);
        }
    p.end();
    // Cell numbers are stamped after the painter ends. Taken mod 100, a number has at most two
    // digits, 7 pixels wide at scale 1, so it fits inside its cell.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            drawNumber(img, c * 16 + 4, r * 16 + 8, (r * columns + c) % 100, qRgb(255, 255, 0));
    return img;
}

QImage drawTileset(std::string_view name, int rows)
{
    QImage img(256, rows * 16, QImage::Format_RGB32);
    QRgb base = colourFor(name);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 16; ++c) {
            int tile = r * 16 + c;
            // Tile 0 stays plain black, with no frame and no number, because black is the
            // transparent key. Other tiles shift the base colour by the tile index, wrapping each
            // channel at 8 bits. Tile 17 adds 119 to red.
            QRgb fill = tile == 0 ? qRgb(0, 0, 0)
                                  : qRgb((qRed(base) + tile * 7) & 0xFF, (qGreen(base) + tile * 3) & 0xFF,
                                         (qBlue(base) + tile * 5) & 0xFF);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    bool edge = x == 0 || y == 0 || x == 15 || y == 15;
                    img.setPixel(c * 16 + x, r * 16 + y, edge && tile ? qRgb(255, 255, 255) : fill);
                }
            if (tile)
                drawNumber(img, c * 16 + 2, r * 16 + 2, tile, qRgb(0, 0, 0));
        }
    return img;
}

std::vector<uint8_t> tilesetAttributes(int rows)
{
    // Row 0 is scenery, rows 1-2 solid ground, row 3 foreground, the rest mixed.
    static const uint8_t kByRow[] = {0x00, 0x41, 0x41, 0x43, 0x02, 0x44, 0x50, 0x60};
    std::vector<uint8_t> out(static_cast<size_t>(rows) * 16);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 16; ++c)
            out[static_cast<size_t>(r * 16 + c)] = r == 0 && c == 0 ? 0 : kByRow[r % 8];
    return out;
}

// Game pictures are indexed, with black as colour-table entry 0 (the transparent key of
// sprite sheets and tilesets); the sample pictures use few colours, so each fits a table.
std::vector<uint8_t> toPng(const QImage& image)
{
    // Black goes in first so that it is always colour-table entry 0.
    QList<QRgb> table = {qRgb(0, 0, 0)};
    for (int y = 0; y < image.height() && table.size() <= 256; ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Sets full alpha, so colours that differ only in alpha count as one entry.
            QRgb c = image.pixel(x, y) | 0xFF000000u;
            if (!table.contains(c)) {
                table.push_back(c);
                if (table.size() > 256)
                    break;
            }
        }
    // Above 256 distinct colours no 8-bit table fits, so the image is encoded unchanged.
    if (table.size() > 256)
        return tolva::gfx::encodeImagePng(image);
    // Every pixel colour is in the table, so converting to indexed form maps each pixel to its
    // exact colour.
    return tolva::gfx::encodeImagePng(
        image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither));
}

} // namespace sample

} // namespace tolva::tools
