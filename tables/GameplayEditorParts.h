#pragma once
// Pieces the bullet and weapon editors share: reading their number edits, their fixed
// name fields, and the pane that shows an off-screen preview picture.
#include "platform/gfx.h"
#include "widgets/NumberField.h"
#include "widgets/WidgetHelpers.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
namespace tolva::model {
class TolvaBitMap;
}
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tolva::tables {

// A 64-byte name field: at most 63 bytes, the rest zero.
void SetNameField(char (&field)[64], std::string_view text);
std::string NameFieldText(const char (&field)[64]);

// Rectangles from a mod file or typed digits can hold any 32-bit value; the previews draw
// only those whose edges and size stay within this many pixels of the origin, so that no
// step of their arithmetic can overflow.
inline constexpr int64_t kMaxPreviewCoordinate = 1 << 20;
bool IsDrawableRect(int64_t left, int64_t top, int64_t right, int64_t bottom);

// "[%.3i] %s": a table line with its position and name.
QString TableLine(int position, const char (&name)[64]);

// Controls carry the object name id<number> of their template id and their label as
// accessible name. Buttons never take Enter: it must not end an editor.
template <class T>
T* Named(T* widget, int id, const QString& accessible = {})
{
    widget->setObjectName(widgets::idName(id));
    if (!accessible.isEmpty())
        widget->setAccessibleName(accessible);
    return widget;
}
QPushButton* MakeButton(int id, const char* text, QWidget* parent);
// A number edit that takes only what its record field holds (widgets/NumberField.h); the
// editors read it with NumberFieldValue.
QLineEdit* MakeNumberEdit(int id, const QString& label, QWidget* parent, widgets::NumberRange range);

// A picture of the open mod, loaded against the mod's picture budget: it holds its share
// until it is dropped or loaded again. One over what is left is not decoded, and one box on
// the parent names the file and why.
enum class ModPicture { Loaded, Missing, Refused };
ModPicture LoadModPicture(model::TolvaBitMap& picture, const std::string& path, QWidget* parent);
// The box of a picture refused by the mod's budget: its path, and why below it.
void ShowPictureRefusal(QWidget* parent, const std::string& path, const std::string& why);

// Shows a picture drawn off screen; the owner redraws the picture and calls update(). The
// picture holds the screen's own dots (the pane's size times its screen's dots per logical
// dot), so that the owner draws its frames one screen dot wide.
class PreviewPane : public QWidget {
public:
    PreviewPane(int id, int width, int height, QWidget* parent);
    // The picture to draw on, of the screen's present size.
    gfx::Bitmap& picture();
    const gfx::Bitmap& picture() const { return m_picture; }
    // Screen dots per logical dot of the picture.
    double dots() const { return m_dots; }
    // Back to the empty pane it starts as: what a preview shows when there is nothing to show.
    void clear();
    // Called to draw the picture again when the pane finds itself on a screen of another size.
    void setRedraw(std::function<void()> redraw) { m_redraw = std::move(redraw); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    gfx::Bitmap m_picture;
    double m_dots = 1;
    std::function<void()> m_redraw;
    bool m_redrawing = false;
};

} // namespace tolva::tables
