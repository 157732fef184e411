#pragma once
// An open mod for the gameplay table editors: a mod folder in a test's own folder, the
// pictures the editors read, and the open mod restored afterwards.
#include "model/EditorMod.h"
#include "tests/support/TempDir.h"

#include <QColor>
#include <QImage>
#include <functional>
#include <string>

class GameplayModFixture {
public:
    GameplayModFixture();   // g_OpenMod: an empty mod at modFolder()
    ~GameplayModFixture();

    std::string modFolder() const { return m_dir.file("Mod"); }
    std::string path(const std::string& relative) const { return m_dir.file(relative); }

    // Writes a PNG of the given size (32-bit with alpha), every pixel from colour(x, y).
    static bool writePicture(const std::string& path, int width, int height,
                             const std::function<QColor(int, int)>& colour);

    static tolva::model::QVMOD_BULLET_STRUCT bullet(const char* name, int left, int top, int right, int bottom);
    static tolva::model::QVMOD_WEAPON_STRUCT weapon(const char* name, int bulletOfLevel1);

private:
    TempDir m_dir;
    tolva::model::ModConfigResource m_saved;
};
