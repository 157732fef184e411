#include "platform/fonts.h"

#include "platform/text.h"

#include <algorithm>

namespace tolva::fonts {

QString substituteFamily(std::string_view face)
{
    face = text::trim(face);
    if (text::equalsNoCase(face, "Arial Narrow"))
        return QStringLiteral("Liberation Sans Narrow");
    if (text::equalsNoCase(face, "Arial"))
        return QStringLiteral("Liberation Sans");
    if (text::equalsNoCase(face, "Courier New"))
        return QStringLiteral("Liberation Mono");
    return QStringLiteral("DejaVu Sans");
}

QFont makeFont(std::string_view face, int pixelHeight, bool bold, bool italic)
{
    QFont font(substituteFamily(face));
    font.setPixelSize(std::clamp(pixelHeight, 1, 4096));
    font.setBold(bold);
    font.setItalic(italic);
    // Memory-bitmap text is drawn without smoothing: every glyph pixel has the text colour
    // exactly, so colour keys and later copies see clean edges.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace tolva::fonts
