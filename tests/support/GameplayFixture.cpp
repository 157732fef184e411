/*
 * Keeps a copy of the open mod's configuration and clears it. The cleared mod points at a new Mod
 * folder in the test's temporary folder, and the copy is put back on destruction. Static helpers
 * write PNG pictures and fill bullet and weapon records.
 */
#include "tests/support/GameplayFixture.h"

#include "platform/fs.h"

#include <cstring>

using namespace tolva::model;

GameplayModFixture::GameplayModFixture() : m_saved(g_OpenMod.config)
{
    tolva::fs::makeDirectories(modFolder());
    g_OpenMod.config.Clear();
    g_OpenMod.config.path = modFolder();
}

GameplayModFixture::~GameplayModFixture() { g_OpenMod.config = m_saved; }

bool GameplayModFixture::writePicture(const std::string& path, int width, int height,
                                      const std::function<QColor(int, int)>& colour)
{
    tolva::fs::makeDirectories(tolva::fs::parentFolder(path));
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, colour(x, y));
    // False when the PNG could not be written. A failure to create the parent folder shows only
    // through this result.
    return image.save(QString::fromStdString(path), "PNG");
}

QVMOD_BULLET_STRUCT GameplayModFixture::bullet(const char* name, int left, int top, int right, int bottom)
{
    QVMOD_BULLET_STRUCT b;
    // Names longer than the field less one byte are cut.
    std::strncpy(b.name, name, sizeof b.name - 1);
    b.spriteLeft = left;
    b.spriteTop = top;
    b.spriteRight = right;
    b.spriteBottom = bottom;
    return b;
}

QVMOD_WEAPON_STRUCT GameplayModFixture::weapon(const char* name, int bulletOfLevel1)
{
    QVMOD_WEAPON_STRUCT w;
    std::strncpy(w.name, name, sizeof w.name - 1);
    // Only level 1's bullet is set; every other field of the record is left as constructed.
    w.levels[0].bullet = bulletOfLevel1;
    return w;
}
