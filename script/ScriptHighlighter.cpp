#include "script/ScriptHighlighter.h"

#include "platform/text.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace script {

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

// The state no colouring gives: every block holding it is coloured anew.
constexpr int kRedo = -2;

int stateOf(const CarryData& data)
{
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(data.resume);
    auto mix = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
    for (const ColourSpan& s : data.carry) {
        mix(static_cast<uint32_t>(s.start));
        mix(static_cast<uint32_t>(s.length));
        mix(static_cast<uint32_t>(s.format));
    }
    return static_cast<int>(h & 0x7fffffff);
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
        b.setUserState(kRedo);
    colourFrom(document()->begin());
}

void ScriptHighlighter::colourFrom(QTextBlock block)
{
    const bool was = m_redoing;
    m_redoing = true;
    if (isLong(block)) {
        m_longBlock = block;
        m_longBlockForced = true;
    } else {
        rehighlightBlock(block);
    }
    colourLongBlocks();
    m_redoing = was;
}

void ScriptHighlighter::colourLongBlocks()
{
    const bool was = m_redoing;
    m_redoing = true;
    while (m_longBlock.isValid()) {
        QTextBlock block = m_longBlock;
        const bool forced = m_longBlockForced;
        m_longBlock = QTextBlock();
        m_longBlockForced = false;
        // The state the block before held back, so that QSyntaxHighlighter did not go on.
        if (QTextBlock before = block.previous(); before.isValid() && !forced)
            before.setUserState(m_heldState);
        const int state = block.userState();
        colourLongBlock(block);
        const QTextBlock next = block.next();
        if (block.userState() == state || !next.isValid())
            continue;
        if (isLong(next)) {
            m_longBlock = next;
            m_longBlockForced = true;
        } else {
            rehighlightBlock(next);
        }
    }
    m_redoing = was;
}

void ScriptHighlighter::colourLongBlock(QTextBlock block)
{
    // The control draws a line from its laid-out glyphs, and lays the glyphs of a line out
    // again for every paint unless the layout keeps them: a long line's are kept (they are
    // taken again at once anyway, the line being drawn).
    block.layout()->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> ranges;
    if (waiting(block)) {
        block.setUserData(nullptr);
        block.setUserState(-1);
    } else {
        // Only the characters a token coloured may reach are read.
        const int len = block.length() - 1;
        const int head = std::min(len, kColouredLineLength + m_longestToken + 1);
        QString text(head, Qt::Uninitialized);
        for (int i = 0; i < head; ++i)
            text[i] = document()->characterAt(block.position() + i);
        std::unique_ptr<CarryData> out = colourOf(block, text, len, [&](int start, int length, TokenFormat format) {
            QTextLayout::FormatRange r;
            r.start = start;
            r.length = length;
            r.format = m_formats[static_cast<size_t>(format)];
            ranges.push_back(r);
        });
        block.setUserState(stateOf(*out));
        block.setUserData(handsOn(*out) ? out.release() : nullptr);
    }
    if (block.layout()->formats() != ranges) {
        block.layout()->setFormats(ranges);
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
    colourLongBlocks();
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
        std::unique_ptr<CarryData> out =
            colourOf(block, text, static_cast<int>(text.size()), [this](int start, int length, TokenFormat format) {
                setFormat(start, length, m_formats[static_cast<size_t>(format)]);
            });
        state = stateOf(*out);
        setCurrentBlockUserData(handsOn(*out) ? out.release() : nullptr);
    }
    // QSyntaxHighlighter goes on to the next block when the state changes: a long block
    // is coloured here instead (colourLongBlocks), so the state is held back till then.
    if (state != currentBlockState() && isLong(block.next())) {
        m_longBlock = block.next();
        m_longBlockForced = false;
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

} // namespace script
