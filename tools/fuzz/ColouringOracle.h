#pragma once
// What the script editor's block-by-block colouring must show: every character of the
// control in the colour and weight the whole colouring pass gives it over the control's
// text (the line breaks, which no pass colours, left out), a line past the coloured length
// cut as the editor cuts it. Shared by the fuzz target and the editor's colouring tests.
#include "script/ScriptColouring.h"
#include "script/ScriptHighlighter.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <string>
#include <vector>

namespace tolva::tools::colouringoracle {

// The first character shown otherwise than the whole pass colours it (a format set past
// the text counts as one too); -1 when every character is right.
inline int firstColourDifference(const QTextDocument& document, const model::TscCommandInfo& catalogue)
{
    const std::string bytes = tolva::script::scriptBytesOf(document.toRawText());
    const int n = static_cast<int>(bytes.size());
    std::vector<int> expected(bytes.size(), -1), shown(bytes.size(), -1);
    std::vector<int> lineStarts;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        lineStarts.push_back(b.position());
    for (const tolva::script::ColourSpan& s : tolva::script::shownColourSpans(bytes, lineStarts, catalogue))
        for (int i = s.start; i < s.start + s.length && i < n; ++i)
            expected[size_t(i)] = int(tolva::script::formatColour(s.format)) * 2 + tolva::script::formatBold(s.format);
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            const QColor c = r.format.foreground().color();
            const int colour = c.red() | c.green() << 8 | c.blue() << 16;
            for (int i = r.start; i < r.start + r.length; ++i) {
                const int at = b.position() + i;
                if (i < 0 || i >= b.length() - 1 || at >= n)
                    return at;
                shown[size_t(at)] = colour * 2 + (r.format.fontWeight() == QFont::Bold);
            }
        }
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (int i = b.position(); i < b.position() + b.length() - 1 && i < n; ++i)
            if (shown[size_t(i)] != expected[size_t(i)])
                return i;
    return -1;
}

} // namespace tolva::tools::colouringoracle
