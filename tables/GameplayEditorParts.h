#pragma once
// Pieces the bullet and weapon editors share: reading their number edits, their fixed
// name fields, and the pane that shows an off-screen preview picture.
#include "platform/gfx.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
#include <cstdint>
#include <string>
#include <string_view>

namespace tolva::tables {

// The leading decimal number of an edit's text (at most its first 255 characters):
// blanks, a sign and digits up to the first other character; 0 when there are no
// digits. Values beyond 32 bits are clamped rather than wrapped.
int32_t LeadingNumber(const QString& text);

// A 64-byte name field: at most 63 bytes, the rest zero.
void SetNameField(char (&field)[64], std::string_view text);
std::string NameFieldText(const char (&field)[64]);
// "[%.3i] %s": a table line with its position and name.
QString TableLine(int position, const char (&name)[64]);

// Controls carry the object name id<number> of their template id and their label as
// accessible name. Buttons never take Enter: it must not end an editor.
template <class T>
T* Named(T* widget, int id, const QString& accessible = {})
{
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    if (!accessible.isEmpty())
        widget->setAccessibleName(accessible);
    return widget;
}
QPushButton* MakeButton(int id, const char* text, QWidget* parent);
// An edit that takes digits only.
QLineEdit* MakeDigitsEdit(int id, const QString& label, QWidget* parent);

// Shows a picture drawn off screen; the owner redraws the picture and calls update().
class PreviewPane : public QWidget {
public:
    PreviewPane(int id, int width, int height, QWidget* parent);
    gfx::Bitmap& picture() { return m_picture; }
    const gfx::Bitmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    gfx::Bitmap m_picture;
};

} // namespace tolva::tables
