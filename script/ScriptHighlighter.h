#pragma once
// Colours the script control as the whole colouring pass would colour its current text,
// block by block. Tokens cross line ends (an argument list may run over several lines), so
// every block hands the spans that run into the blocks after it, and the place where the
// scan goes on, to the next block; its state is a hash of both, so that a change there
// redoes the next block too. An edit also redoes the blocks just before it whose tokens may
// reach into the edited text.
//
// A whole script is coloured in slices: colourAnew() colours the first blocks at once (those
// the control shows first), and the rest follows in the idle time, a slice of about
// kSliceMs each, so that the window paints and takes input meanwhile.
// Blocks not reached yet show no colours; an edit among the coloured blocks is coloured at
// once, as always.
//
// The passes over many blocks (a script opened, the idle slices, a catalogue read again)
// set each block's formats on its layout here rather than through QSyntaxHighlighter, which
// makes a layout for every block it colours, one with nothing to colour too, and holds a
// format for every character of it. A block with nothing to colour that shows no colours
// gets no layout then: the control makes layouts only for the lines it shows. An edit goes
// through QSyntaxHighlighter's own pass over the few blocks it changes.
//
// A line longer than kColouredLineLength is coloured in its head only (ScriptColouring.h);
// QSyntaxHighlighter colours it only when an edit touches the line itself.
#include "model/TscLanguage.h"
#include "script/ScriptColouring.h"

#include <QElapsedTimer>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace tolva::script {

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

struct CarryData;

class ScriptHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    ScriptHighlighter(QTextDocument* document, const model::TscCommandInfo& catalogue);
    ~ScriptHighlighter() override;

    // The catalogue was read again: colour everything anew (in slices).
    void catalogueChanged();
    // The catalogue was read again and the text is about to be replaced: the lookup is
    // made anew and the colouring starts over; the replacement's own pass colours the first
    // firstBlocks blocks, the rest waits for the idle time.
    void colourAnew(int firstBlocks);
    // The catalogue was read again and replace() puts a new text in the document: the
    // first firstBlocks blocks are coloured when it is in, the rest in the idle time.
    void replaceText(int firstBlocks, const std::function<void()>& replace);
    // Blocks are still waiting for the idle time.
    bool colouringPending() const { return m_deferred; }
    // Colours the blocks still waiting, now.
    void finishColouring();
    static constexpr int kSliceMs = 4;
    static constexpr int kFirstBlocks = 200;
    // The format the highlighter gives a kind of token.
    // While the highlighter itself changes formats: the document then reports a change of
    // its contents that is none.
    bool busy() const { return m_redoing; }
    const QTextCharFormat& tokenFormat(TokenFormat format) const { return m_formats[static_cast<size_t>(format)]; }

protected:
    void highlightBlock(const QString& text) override;

private:
    // Colours the block and on while the states change, each with colourBlock.
    void colourFrom(QTextBlock block);
    // Colours the long block QSyntaxHighlighter's pass stopped before (see highlightBlock),
    // and goes on from it while the states change.
    void colourHeldBlock();
    // A block coloured without QSyntaxHighlighter: its formats set on its layout directly,
    // and no layout made for a block with nothing to colour that shows none.
    void colourBlock(QTextBlock block);
    // The colours of a block of len characters whose first characters are text (all of
    // them, or as many as a token coloured may reach), painted through paint; what the
    // block hands on.
    std::unique_ptr<CarryData> colourOf(const QTextBlock& block, QStringView text, int len,
                                        const std::function<void(int, int, TokenFormat)>& paint);
    void redoBlocksBefore(int position, int charsRemoved, int charsAdded);
    void refreshCatalogue();
    // One idle slice: the blocks from the first one waiting on, until the slice is used.
    void colourSlice();
    // Whether the block is one of those the present slice may not colour.
    bool waiting(const QTextBlock& block);

    const model::TscCommandInfo& m_catalogue;
    std::unique_ptr<model::TscCodeLookup> m_lookup;
    int m_longestToken = 4;   // the reach of the longest code of the catalogue with its arguments
    std::array<QTextCharFormat, 7> m_formats;
    // The first of m_formats equal to each (QSyntaxHighlighter makes one range of a run of
    // equal formats), and each character's painted so far in a block coloured directly.
    std::array<uint8_t, 7> m_sameFormat{};
    static constexpr uint8_t kUnpainted = 0xff;
    std::vector<uint8_t> m_painted;
    std::string m_buffer;
    std::vector<ColourSpan> m_spans;
    bool m_redoing = false;
    // The colouring in slices: the blocks from m_frontier's block on wait; the present
    // slice ends at m_sliceEnd (milliseconds of m_clock).
    bool m_deferred = false;
    QTextCursor m_frontier;
    QElapsedTimer m_clock;
    qint64 m_sliceEnd = 0;
    int m_firstBlocks = 0;   // blocks the present pass colours whatever the time
    // The long block to colour next, and the state the block before it holds back.
    QTextBlock m_longBlock;
    int m_heldState = -1;
    QTimer m_idle;
};

} // namespace tolva::script
