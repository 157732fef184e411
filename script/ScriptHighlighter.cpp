#include "script/ScriptHighlighter.h"

#include "platform/text.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>
#include <algorithm>

namespace script {
namespace {

// The longest reach of a token past its first character: a code with 32 arguments.
constexpr int kLongestToken = 4 + 5 * kTscMaxArgs;

struct CarryData final : QTextBlockUserData {
    int resume = 0;                  // where the scan goes on in the next block
    std::vector<ColourSpan> carry;   // spans that lie in the next blocks, from its start
};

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

QColor qColour(uint32_t rgb) { return QColor(int(rgb & 0xff), int(rgb >> 8 & 0xff), int(rgb >> 16 & 0xff)); }

} // namespace

char scriptByteOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u < 0x100))
        return static_cast<char>(u);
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
    for (size_t i = 0; i < m_formats.size(); ++i) {
        const auto format = static_cast<TokenFormat>(i);
        m_formats[i].setForeground(qColour(formatColour(format)));
        m_formats[i].setFontWeight(formatBold(format) ? QFont::Bold : QFont::Normal);
    }
    // Runs after the highlighter's own pass over the changed blocks.
    connect(document, &QTextDocument::contentsChange, this, &ScriptHighlighter::redoBlocksBefore);
}

ScriptHighlighter::~ScriptHighlighter()
{
    if (document())
        disconnect(document(), nullptr, this, nullptr);
}

void ScriptHighlighter::catalogueChanged()
{
    m_lookup = std::make_unique<TscCodeLookup>(m_catalogue);
    const bool was = m_redoing;
    m_redoing = true;
    rehighlight();
    m_redoing = was;
}

void ScriptHighlighter::redoBlocksBefore(int position, int, int)
{
    if (m_redoing || !document())
        return;
    m_redoing = true;
    QTextBlock changed = document()->findBlock(position);
    std::vector<QTextBlock> before;
    for (QTextBlock b = changed.previous(); b.isValid() && position - b.position() <= kLongestToken + 1;
         b = b.previous())
        before.push_back(b);
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        rehighlightBlock(*it);
    m_redoing = false;
}

void ScriptHighlighter::highlightBlock(const QString& text)
{
    const QTextBlock block = currentBlock();
    const int len = static_cast<int>(text.size());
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
            setFormat(s.start, paintEnd - s.start, m_formats[static_cast<size_t>(s.format)]);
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
        // The block's text and enough of the following text for a token's reach.
        m_buffer = scriptBytesOf(text);
        for (QTextBlock next = block.next(); next.isValid() && static_cast<int>(m_buffer.size()) < len + kLongestToken + 1;
             next = next.next()) {
            m_buffer.push_back('\n');
            const QString nextText = next.text();
            const qsizetype room = len + kLongestToken + 1 - static_cast<qsizetype>(m_buffer.size());
            m_buffer += scriptBytesOf(QStringView(nextText).left(std::max<qsizetype>(room, 0)));
        }
        m_spans.clear();
        const int stop = scanColourSpans(m_buffer, resume, len, m_catalogue, *m_lookup, m_spans);
        for (const ColourSpan& s : m_spans)
            place(s);
        out->resume = std::max(0, stop - (len + 1));
    }
    setCurrentBlockState(stateOf(*out));
    setCurrentBlockUserData(out.release());
}

} // namespace script
