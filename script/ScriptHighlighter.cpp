#include "script/ScriptHighlighter.h"

#include "platform/text.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

using namespace tolva::model;

namespace tolva::script {

// What a coloured block hands on to the next.
struct CarryData final : QTextBlockUserData {
    int resume = 0;                  // where the scan goes on in the next block
    std::vector<ColourSpan> carry;   // spans that lie in the next blocks, from its start
};

namespace {

// A block longer than this is coloured without QSyntaxHighlighter, which holds a format for
// every character of a block it colours (16 bytes a character, and the room stays taken).
constexpr int kLongBlock = kColouredLineLength;

bool isLong(const QTextBlock& block) { return block.isValid() && block.length() - 1 > kLongBlock; }

// A block's state tells what it hands on (a hash of it) and whether it shows colours, so
// that a block with nothing to colour and none shown is passed by without a layout. A block
// not coloured (new, or waiting) holds -1 and shows none.
constexpr int kShowsColours = 1 << 30;

// The states no colouring gives: every block holding one is coloured anew.
constexpr int kRedo = -2;
constexpr int kRedoShowingColours = -3;

bool hasFormats(int state) { return state >= 0 ? (state & kShowsColours) != 0 : state == kRedoShowingColours; }

int blockState(const CarryData& data, bool colours)
{
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(data.resume);
    auto mix = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
    for (const ColourSpan& s : data.carry) {
        mix(static_cast<uint32_t>(s.start));
        mix(static_cast<uint32_t>(s.length));
        mix(static_cast<uint32_t>(s.format));
    }
    return static_cast<int>(h & (kShowsColours - 1)) | (colours ? kShowsColours : 0);
}

// Whether the block hands anything on; one that does not keeps no data (most lines of a
// script end in no token), and the next block starts its scan afresh.
bool handsOn(const CarryData& data) { return data.resume != 0 || !data.carry.empty(); }

int longestTokenOf(const TscCommandInfo& catalogue)
{
    int args = 0;
    for (int i = 0; i < catalogue.count && i < static_cast<int>(catalogue.entries.size()); ++i)
        args = std::max(args, std::clamp(catalogue.entries[static_cast<size_t>(i)].argCount, 0, tolva::model::kTscMaxArgs));
    return std::max(5, 4 + 5 * args);
}

QColor qColour(uint32_t rgb) { return QColor(int(rgb & 0xff), int(rgb >> 8 & 0xff), int(rgb >> 16 & 0xff)); }

} // namespace

char scriptByteOfWide(QChar c)
{
    const char16_t u = c.unicode();
    if (u == 0x2028 || u == 0x2029)
        return '\n';
    return tolva::text::toBytes(QString(c))[0];
}

std::string scriptBytesOf(QStringView text)
{
    std::string out;
    out.resize(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
        out[static_cast<size_t>(i)] = scriptByteOf(text[i]);
    return out;
}

ScriptHighlighter::ScriptHighlighter(QTextDocument* document, const TscCommandInfo& catalogue)
    : QSyntaxHighlighter(document), m_catalogue(catalogue), m_lookup(std::make_unique<TscCodeLookup>(catalogue))
{
    m_longestToken = longestTokenOf(catalogue);
    for (size_t i = 0; i < m_formats.size(); ++i) {
        const auto format = static_cast<TokenFormat>(i);
        m_formats[i].setForeground(qColour(formatColour(format)));
        m_formats[i].setFontWeight(formatBold(format) ? QFont::Bold : QFont::Normal);
    }
    for (size_t i = 0; i < m_formats.size(); ++i)
        m_sameFormat[i] = static_cast<uint8_t>(std::find(m_formats.begin(), m_formats.end(), m_formats[i]) - m_formats.begin());
    // Runs after the highlighter's own pass over the changed blocks.
    if (document)
        connect(document, &QTextDocument::contentsChange, this, &ScriptHighlighter::redoBlocksBefore);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &ScriptHighlighter::colourSlice);
    m_clock.start();
}

ScriptHighlighter::~ScriptHighlighter()
{
    if (document())
        disconnect(document(), nullptr, this, nullptr);
}

void ScriptHighlighter::refreshCatalogue()
{
    m_lookup = std::make_unique<TscCodeLookup>(m_catalogue);
    m_longestToken = longestTokenOf(m_catalogue);
}

void ScriptHighlighter::colourAnew(int firstBlocks)
{
    refreshCatalogue();
    if (!document())
        return;
    m_frontier = QTextCursor(document());
    // Text put in at the first waiting block belongs to it (the new text of an open too).
    m_frontier.setKeepPositionOnInsert(true);
    m_deferred = true;
    m_firstBlocks = std::max(1, firstBlocks);
    m_idle.start();
}

void ScriptHighlighter::replaceText(int firstBlocks, const std::function<void()>& replace)
{
    QTextDocument* doc = document();
    if (!doc) {
        replace();
        return;
    }
    // The highlighter's own pass over the whole new text would find nothing but blocks that
    // wait: it is left out, and the first blocks are coloured once the text is in.
    // No cursor of the colouring before it has to follow every line put in.
    m_frontier = QTextCursor();
    const bool off = disconnect(doc, SIGNAL(contentsChange(int,int,int)), this, SLOT(_q_reformatBlocks(int,int,int)));
    disconnect(doc, &QTextDocument::contentsChange, this, &ScriptHighlighter::redoBlocksBefore);
    replace();
    if (off)
        connect(doc, SIGNAL(contentsChange(int,int,int)), this, SLOT(_q_reformatBlocks(int,int,int)));
    connect(doc, &QTextDocument::contentsChange, this, &ScriptHighlighter::redoBlocksBefore);
    colourAnew(firstBlocks);
    colourFrom(doc->begin());
}

void ScriptHighlighter::catalogueChanged()
{
    colourAnew(kFirstBlocks);
    if (!document())
        return;
    // Every block is coloured anew (or made to wait): each one's state changes, so the pass
    // goes on to the end.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        b.setUserState(hasFormats(b.userState()) ? kRedoShowingColours : kRedo);
    colourFrom(document()->begin());
}

void ScriptHighlighter::colourFrom(QTextBlock block)
{
    const bool was = m_redoing;
    m_redoing = true;
    // The block is coloured whatever its state; the next one when the state changes.
    while (block.isValid()) {
        const int before = block.userState();
        colourBlock(block);
        if (block.userState() == before)
            break;
        block = block.next();
    }
    m_redoing = was;
}

void ScriptHighlighter::colourHeldBlock()
{
    if (!m_longBlock.isValid())
        return;
    const QTextBlock block = m_longBlock;
    m_longBlock = QTextBlock();
    // The state the block before held back, so that QSyntaxHighlighter did not go on.
    if (QTextBlock before = block.previous(); before.isValid())
        before.setUserState(m_heldState);
    colourFrom(block);
}

void ScriptHighlighter::colourBlock(QTextBlock block)
{
    QList<QTextLayout::FormatRange> ranges;
    int state = -1;
    if (waiting(block)) {
        block.setUserData(nullptr);
    } else {
        const int len = block.length() - 1;
        QString text;
        if (isLong(block)) {
            // Only the characters a token coloured may reach are read.
            const int head = std::min(len, kColouredLineLength + m_longestToken + 1);
            text = QString(head, Qt::Uninitialized);
            for (int i = 0; i < head; ++i)
                text[i] = document()->characterAt(block.position() + i);
        } else {
            text = block.text();
        }
        // Each character's format as QSyntaxHighlighter keeps it (the last one painted), and
        // the ranges it makes of them: the runs of equal formats.
        m_painted.clear();
        std::unique_ptr<CarryData> out = colourOf(block, text, len, [&](int start, int length, TokenFormat format) {
            if (static_cast<int>(m_painted.size()) < start + length)
                m_painted.resize(static_cast<size_t>(start + length), kUnpainted);
            std::fill_n(m_painted.begin() + start, length, m_sameFormat[static_cast<size_t>(format)]);
        });
        for (int i = 0, n = static_cast<int>(m_painted.size()); i < n;) {
            const uint8_t f = m_painted[static_cast<size_t>(i)];
            int end = i + 1;
            while (end < n && m_painted[static_cast<size_t>(end)] == f)
                ++end;
            if (f != kUnpainted) {
                QTextLayout::FormatRange r;
                r.start = i;
                r.length = end - i;
                r.format = m_formats[f];
                ranges.push_back(r);
            }
            i = end;
        }
        state = blockState(*out, !ranges.empty());
        block.setUserData(handsOn(*out) ? out.release() : nullptr);
    }
    const bool hadFormats = hasFormats(block.userState());
    block.setUserState(state);
    // A block with nothing to colour that shows no colours is left without a layout: the
    // control makes one only for the lines it shows (a script of a million empty lines
    // would otherwise hold a layout for each).
    if (ranges.empty() && !hadFormats)
        return;
    QTextLayout* layout = block.layout();
    // The control draws a line from its laid-out glyphs, and lays the glyphs of a line out
    // again for every paint unless the layout keeps them: a long line's are kept (they are
    // taken again at once anyway, the line being drawn).
    if (isLong(block))
        layout->setCacheEnabled(true);
    // Text being composed in the line keeps its own formats, and the colours after it move
    // past it, as QSyntaxHighlighter places them.
    const int preeditStart = layout->preeditAreaPosition();
    const int preeditLength = static_cast<int>(layout->preeditAreaText().size());
    if (preeditLength != 0) {
        QList<QTextLayout::FormatRange> kept;
        for (const QTextLayout::FormatRange& r : layout->formats())
            if (r.start >= preeditStart && r.start + r.length <= preeditStart + preeditLength)
                kept.push_back(r);
        for (QTextLayout::FormatRange& r : ranges) {
            if (r.start >= preeditStart)
                r.start += preeditLength;
            else if (r.start + r.length >= preeditStart)
                r.length += preeditLength;
        }
        ranges = kept + ranges;
    }
    if (layout->formats() != ranges) {
        layout->setFormats(ranges);
        // The control lays the block out anew; the document's notice of a change of its
        // contents, which is none, is not sent (QSyntaxHighlighter would colour the block
        // again on it).
        const QSignalBlocker quiet(document());
        document()->markContentsDirty(block.position(), block.length());
    }
}

bool ScriptHighlighter::waiting(const QTextBlock& block)
{
    if (!m_deferred)
        return false;
    const int frontier = m_frontier.position();
    if (block.position() + block.length() <= frontier)
        return false;   // coloured already
    if (block.position() > frontier)
        return true;
    if (m_firstBlocks > 0)
        --m_firstBlocks;
    else if (m_clock.elapsed() >= m_sliceEnd)
        return true;
    // The first block waiting, and the slice has time for it. Moved within an edit of the
    // document, the cursor does not lay out the block it lands in to find its place on the
    // screen (the layout of a long line is dear).
    m_frontier.beginEditBlock();
    m_frontier.setPosition(std::min(block.position() + block.length(), document()->characterCount() - 1));
    m_frontier.endEditBlock();
    return false;
}

void ScriptHighlighter::colourSlice()
{
    if (!m_deferred || !document()) {
        m_idle.stop();
        return;
    }
    m_firstBlocks = 0;
    m_sliceEnd = m_clock.elapsed() + kSliceMs;
    const QTextBlock next = document()->findBlock(m_frontier.position());
    // Each block coloured changes its state, so the pass goes on to the next until the
    // slice is used and a waiting block keeps its state.
    if (next.isValid())
        colourFrom(next);
    const QTextBlock last = document()->lastBlock();
    if (!next.isValid() || m_frontier.position() >= last.position() + last.length() - 1) {
        m_deferred = false;
        m_idle.stop();
        m_frontier = QTextCursor();
    }
}

void ScriptHighlighter::finishColouring()
{
    if (!m_deferred)
        return;
    m_deferred = false;
    m_firstBlocks = 0;
    m_idle.stop();
    const QTextBlock next = document()->findBlock(m_frontier.position());
    // A block coloured hands a new state on, so one call colours on to the end; blocks
    // still without a state after it are coloured one by one.
    for (QTextBlock b = next; b.isValid(); b = b.next())
        if (b.userState() < 0)
            colourFrom(b);
    m_frontier = QTextCursor();
}

void ScriptHighlighter::redoBlocksBefore(int position, int, int)
{
    if (m_redoing || !document())
        return;
    // A long block that QSyntaxHighlighter's pass over the change stopped before.
    colourHeldBlock();
    m_redoing = true;
    QTextBlock changed = document()->findBlock(position);
    std::vector<QTextBlock> before;
    // Every block whose last characters lie within a token's reach of the change.
    for (QTextBlock b = changed.previous(); b.isValid() && position - (b.position() + b.length()) < m_longestToken;
         b = b.previous())
        before.push_back(b);
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        colourFrom(*it);
    m_redoing = false;
}

void ScriptHighlighter::highlightBlock(const QString& text)
{
    const QTextBlock block = currentBlock();
    int state = -1;
    if (waiting(block)) {
        setCurrentBlockUserData(nullptr);
    } else {
        bool colours = false;
        std::unique_ptr<CarryData> out =
            colourOf(block, text, static_cast<int>(text.size()), [&](int start, int length, TokenFormat format) {
                setFormat(start, length, m_formats[static_cast<size_t>(format)]);
                colours = true;
            });
        state = blockState(*out, colours);
        setCurrentBlockUserData(handsOn(*out) ? out.release() : nullptr);
    }
    // QSyntaxHighlighter goes on to the next block when the state changes: a long block
    // is coloured here instead (colourHeldBlock), so the state is held back till then.
    if (state != currentBlockState() && isLong(block.next())) {
        m_longBlock = block.next();
        m_heldState = state;
        return;
    }
    setCurrentBlockState(state);
}

std::unique_ptr<CarryData> ScriptHighlighter::colourOf(const QTextBlock& block, QStringView text, int len,
                                                       const std::function<void(int, int, TokenFormat)>& paint)
{
    int resume = 0;
    std::vector<ColourSpan> carryIn;
    if (QTextBlock prev = block.previous(); prev.isValid()) {
        if (auto* data = static_cast<CarryData*>(prev.userData())) {
            resume = data->resume;
            carryIn = data->carry;
        }
    }

    auto out = std::make_unique<CarryData>();
    // A span of the whole text, given from this block's start: its part in this block is
    // painted, its part in later blocks is handed on (the line break itself has no format).
    auto place = [&](const ColourSpan& s) {
        const int end = s.start + s.length;
        if (s.start < len) {
            const int paintEnd = std::min(end, len);
            paint(s.start, paintEnd - s.start, s.format);
        }
        if (end > len + 1) {
            const int from = std::max(s.start, len + 1);
            out->carry.push_back({from - (len + 1), end - from, s.format});
        }
    };
    for (const ColourSpan& s : carryIn)
        place(s);

    if (resume >= len + 1) {
        out->resume = resume - (len + 1);
    } else {
        // Tokens start in the block's first colourTo characters (all of a line of a usual
        // length). The text read is as much as such a token may reach (one character
        // more, for the checks of what remains), from the following blocks too when it
        // reaches past the block.
        const int colourTo = std::min(len, kColouredLineLength);
        const int own = std::min(len, colourTo + m_longestToken + 1);
        m_buffer.resize(static_cast<size_t>(own));
        for (int i = 0; i < own; ++i)
            m_buffer[static_cast<size_t>(i)] = scriptByteOf(text[i]);
        const int lastStart = colourTo > 0 ? static_cast<int>(m_buffer.find_last_of("#<", static_cast<size_t>(colourTo - 1))) : -1;
        const int want = own < len || lastStart < resume || lastStart == -1 ? 0 : lastStart + m_longestToken + 1 - len;
        for (QTextBlock next = block.next(); own == len && next.isValid() && static_cast<int>(m_buffer.size()) < len + want;
             next = next.next()) {
            m_buffer.push_back('\n');
            const QString nextText = next.text();
            const qsizetype room = len + want - static_cast<qsizetype>(m_buffer.size());
            for (qsizetype i = 0; i < nextText.size() && i < room; ++i)
                m_buffer.push_back(scriptByteOf(nextText[i]));
        }
        m_spans.clear();
        const int stop = scanColourSpans(m_buffer, resume, colourTo, m_catalogue, *m_lookup, m_spans);
        for (const ColourSpan& s : m_spans)
            place(s);
        out->resume = std::max(0, stop - (len + 1));
    }
    return out;
}

} // namespace tolva::script
