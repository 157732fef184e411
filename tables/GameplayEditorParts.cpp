/*
 * Provides helpers shared by the gameplay table editors: loading pictures against the mod's
 * picture budget, reading and writing fixed 64-byte name fields, range checks, list line text,
 * button and number-field factories, and PreviewPane, which holds a bitmap sized to the screen's
 * dots.
 */
#include "tables/GameplayEditorParts.h"

#include "model/EditorMod.h"
#include "model/TolvaBitMap.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/ScreenDots.h"
#include "widgets/WidgetHelpers.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <cstring>

using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::tables {

ModPicture LoadModPicture(TolvaBitMap& picture, const std::string& path, QWidget* parent)
{
    std::string why;
    if (picture.Load(path, g_OpenMod.pictureBudget, &why))
        return ModPicture::Loaded;
    // A failed load with no reason counts as missing; a load with a reason was refused and is
    // reported to the user.
    if (why.empty())
        return ModPicture::Missing;
    ShowPictureRefusal(parent, path, why);
    return ModPicture::Refused;
}

void ShowPictureRefusal(QWidget* parent, const std::string& path, const std::string& why)
{
    ui::messageBox(parent, text::fromPath(path + "\n\n" + PictureBudget::notLoadedText(path, why)),
                   QStringLiteral("Error loading file"));
}

void SetNameField(char (&field)[64], std::string_view text)
{
    // Zero-filled, then at most 63 bytes are copied, so the last byte always stays a terminator.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

std::string NameFieldText(const char (&field)[64])
{
    // strnlen stops at 64 bytes even when the field holds no terminator.
    return std::string(field, strnlen(field, sizeof field));
}

bool IsDrawableRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    // The widths and heights are checked too, because two in-range edges can still be too far
    // apart.
    for (int64_t v : {left, top, right, bottom, right - left, bottom - top})
        if (v < -kMaxPreviewCoordinate || v > kMaxPreviewCoordinate)
            return false;
    return true;
}

QString TableLine(int position, const char (&name)[64])
{
    // Pads the position to three digits: position 7 becomes "[007] ".
    return QString::asprintf("[%.3i] ", position) + text::fromBytes(NameFieldText(name));
}

QPushButton* MakeButton(int id, const char* text, QWidget* parent)
{
    auto* b = Named(new QPushButton(QString::fromLatin1(text), parent), id, QString::fromLatin1(text));
    // Not auto-default, so Enter never presses the button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* MakeNumberEdit(int id, const QString& label, QWidget* parent, NumberRange range)
{
    auto* e = Named(new QLineEdit(parent), id, label);
    // Compact, yet wide enough for the widest number the field takes.
    e->setMaximumWidth(60);
    SetNumberRange(e, range);
    return e;
}

PreviewPane::PreviewPane(int id, int width, int height, QWidget* parent) : QWidget(parent)
{
    setObjectName(idName(id));
    setFixedSize(width, height);
    clear();
}

gfx::Bitmap& PreviewPane::picture()
{
    m_dots = screendots::ratioOf(*this);
    const int w = screendots::length(width(), m_dots), h = screendots::length(height(), m_dots);
    // The bitmap is recreated, and blacked, only when the pane's size in device dots changes;
    // m_dots records the ratio used.
    if (m_picture.width() != w || m_picture.height() != h) {
        m_picture = gfx::Bitmap(w, h, 32);
        gfx::fillRect(m_picture, m_picture.rect(), gfx::rgb(0, 0, 0));
    }
    return m_picture;
}

void PreviewPane::clear()
{
    gfx::Bitmap& dc = picture();
    gfx::fillRect(dc, dc.rect(), gfx::rgb(0, 0, 0));
    update();
}

void PreviewPane::paintEvent(QPaintEvent*)
{
    // Drawn for another screen (the window moved, or the pane drew before it was shown):
    // the owner draws it again at this screen's dots.
    if (screendots::ratioOf(*this) != m_dots && !m_redrawing) {
        // Guards against re-entering the redraw while one is already under way.
        m_redrawing = true;
        if (m_redraw)
            m_redraw();
        else
            clear();
        m_redrawing = false;
    }
    QPainter painter(this);
    screendots::paint(painter, m_picture.displayImage(), m_dots);
}

} // namespace tolva::tables
