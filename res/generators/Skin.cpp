// The main window's control skin (PNG 2, 168 x 110 with alpha) and the application icon
// (ICON 128). Every region is drawn in its own colours so that the controls drawing from it
// can be checked dot by dot:
//   check-box cells  (64 + 12k, 0) 12 x 12, k = hovered + 2 disabled + 4 checked:
//                    frame kCheckFrame[k & 3], inside kCheckInside[k >> 1 & 1], the tick
//                    (checked cells only) in the frame colour
//   hand cursor      (12, 0)-(38, 20): white hand, black outline, pointing right
//   yes/no box       (0, 20)-(168, 84): kBoxFill with a 2-dot kBoxEdge border, "Yes" and "No"
//                    in white
//   button patches   (0, 84)-(13, 97) normal, (0, 97)-(13, 110) hovered: 6 x 6 rounded
//                    corners, a 1-dot edge in kButtonEdge[h], the inside kButtonFill[h]
// Everything else is fully transparent.
#include "res/ResourceGenerator.h"

#include "platform/gfx.h"

#include <QImage>
#include <algorithm>

using namespace tolva::res;

namespace {

constexpr QRgb kCheckFrame[4] = {qRgb(64, 64, 64), qRgb(0, 102, 204), qRgb(160, 160, 160), qRgb(120, 150, 200)};
constexpr QRgb kCheckInside[2] = {qRgb(255, 255, 255), qRgb(224, 224, 224)};
constexpr QRgb kBoxFill = qRgb(16, 24, 64);
constexpr QRgb kBoxEdge = qRgb(200, 208, 240);
constexpr QRgb kButtonFill[2] = {qRgb(45, 60, 110), qRgb(70, 95, 160)};
constexpr QRgb kButtonEdge[2] = {qRgb(110, 130, 190), qRgb(170, 190, 240)};
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);


void fill(QImage& img, int x, int y, int w, int h, QRgb c)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            img.setPixel(i, j, c);
}

void checkCell(QImage& img, int k)
{
    const int x0 = 64 + 12 * k;
    const QRgb frame = kCheckFrame[k & 3];
    fill(img, x0, 0, 12, 12, frame);
    fill(img, x0 + 1, 1, 10, 10, kCheckInside[(k >> 1) & 1]);
    if (k & 4) {
        // A tick: down from (2,6) to (4,8), then up to (9,3), two dots thick.
        const int tick[][2] = {{2, 6}, {3, 7}, {4, 8}, {5, 7}, {6, 6}, {7, 5}, {8, 4}, {9, 3}};
        for (const auto& p : tick) {
            img.setPixel(x0 + p[0], p[1], frame);
            img.setPixel(x0 + p[0], p[1] + 1, frame);
        }
    }
}

void handCursor(QImage& img)
{
    // Rows of the hand, 26 dots wide, 20 high: '#' outline, '.' inside.
    static const char* const rows[20] = {
        "                          ", "                          ", "                          ",
        "      ######              ", "     #......######        ", "    #.............#####   ",
        "   #..................#   ", "  #...........#######.#   ", "  #..........#      ##    ",
        "  #...........####.#      ", "  #..........#    ##      ", "  #...........####.#      ",
        "  #..........#    ##      ", "   #..........####.#      ", "    #...........##        ",
        "     ##########           ", "                          ", "                          ",
        "                          ", "                          ",
    };
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 26; ++x) {
            char c = rows[y][x];
            if (c == '#')
                img.setPixel(12 + x, y, kBlack);
            else if (c == '.')
                img.setPixel(12 + x, y, kWhite);
        }
}

// 5 x 7 letters, drawn at twice their size.
void letter(QImage& img, int x, int y, const char* const rows[7])
{
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 5; ++i)
            if (rows[j][i] == '#')
                fill(img, x + 2 * i, y + 2 * j, 2, 2, kWhite);
}

void yesNoBox(QImage& img)
{
    fill(img, 0, 20, 168, 64, kBoxEdge);
    fill(img, 2, 22, 164, 60, kBoxFill);
    static const char* const Y[7] = {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "};
    static const char* const E[7] = {"     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "};
    static const char* const S[7] = {"     ", "     ", " ####", "#    ", " ### ", "    #", "#### "};
    static const char* const N[7] = {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"};
    static const char* const O[7] = {"     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "};
    // The hand points at x 18 (Yes) and x 100 (No), 24 dots below the top of the box.
    letter(img, 22, 41, Y);
    letter(img, 34, 41, E);
    letter(img, 46, 41, S);
    letter(img, 104, 41, N);
    letter(img, 116, 41, O);
}

void buttonPatch(QImage& img, int y0, int hovered)
{
    // Rounded corners: the two outermost dots of each corner stay transparent.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) {
            int dx = std::min(x, 12 - x), dy = std::min(y, 12 - y);
            if (dx + dy < 2)
                continue;
            bool edge = dx == 0 || dy == 0 || dx + dy == 2;
            img.setPixel(x, y0 + y, edge ? kButtonEdge[hovered] : kButtonFill[hovered]);
        }
}

std::vector<uint8_t> drawSkin()
{
    QImage img(168, 110, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int k = 0; k < 8; ++k)
        checkCell(img, k);
    handCursor(img);
    yesNoBox(img);
    buttonPatch(img, 84, 0);
    buttonPatch(img, 97, 1);
    return tolva::gfx::encodeImagePng(img);
}

std::vector<uint8_t> drawIcon()
{
    // A dark blue tile with a light "T" and a green map strip below it.
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    fill(img, 1, 1, 30, 30, qRgb(24, 36, 84));
    fill(img, 6, 5, 20, 5, qRgb(230, 230, 240));
    fill(img, 13, 10, 6, 12, qRgb(230, 230, 240));
    fill(img, 3, 24, 26, 5, qRgb(70, 170, 80));
    return tolva::gfx::encodeImagePng(img);
}

const ResourceRegistration kSkin("PNG", "2", drawSkin);
const ResourceRegistration kIcon("ICON", "128", drawIcon);

} // namespace
