#pragma once
// Colours the script control as the whole colouring pass would colour its current text,
// block by block. Tokens cross line ends (an argument list may run over several lines), so
// every block hands the spans that run into the blocks after it, and the place where the
// scan goes on, to the next block; its state is a hash of both, so that a change there
// redoes the next block too. An edit also redoes the blocks just before it whose tokens may
// reach into the edited text.
#include "model/TscLanguage.h"
#include "script/ScriptColouring.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>
#include <memory>

namespace script {

// One character of the control's text as the script byte it stands for (Windows-1252; the
// control's own line separators read as line feeds).
char scriptByteOfWide(QChar c);
inline char scriptByteOf(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 || (u >= 0xA0 && u < 0x100) ? static_cast<char>(u) : scriptByteOfWide(c);
}
// The control's text as script bytes; the positions stay those of the control.
std::string scriptBytesOf(QStringView text);

class ScriptHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    ScriptHighlighter(QTextDocument* document, const TscCommandInfo& catalogue);
    ~ScriptHighlighter() override;

    // The catalogue was read again: colour everything anew.
    void catalogueChanged();
    // The format the highlighter gives a kind of token.
    // While the highlighter itself changes formats: the document then reports a change of
    // its contents that is none.
    bool busy() const { return m_redoing; }
    const QTextCharFormat& tokenFormat(TokenFormat format) const { return m_formats[static_cast<size_t>(format)]; }

protected:
    void highlightBlock(const QString& text) override;

private:
    void redoBlocksBefore(int position, int charsRemoved, int charsAdded);

    const TscCommandInfo& m_catalogue;
    std::unique_ptr<TscCodeLookup> m_lookup;
    int m_longestToken = 4;   // the reach of the longest code of the catalogue with its arguments
    std::array<QTextCharFormat, 7> m_formats;
    std::string m_buffer;
    std::vector<ColourSpan> m_spans;
    bool m_redoing = false;
};

} // namespace script
