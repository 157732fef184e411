#include "widgets/LogLines.h"

#include <algorithm>

namespace tolva::widgets {

namespace {
// Blocks of this size compress well (the phrases repeat within a few lines) and unpack in a
// fraction of a millisecond when the user scrolls back into one.
constexpr size_t kBlockBytes = 64 * 1024;
// Fastest compression: a log of tens of MiB is packed in a small part of the job's time.
constexpr int kCompressionLevel = 1;

// Adds the starts of the lines that begin in bytes[from, end) after a break: after "\n", and
// after a "\r" whose next byte is known and is no "\n". A start at the very end is added only
// when atEnd is set (a block's last break starts the next block's first line).
void scanStarts(std::string_view bytes, size_t from, std::vector<uint32_t>& starts, bool atEnd)
{
    const size_t n = bytes.size();
    for (size_t i = from; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && (i + 1 >= n || bytes[i + 1] == '\n'))
            continue;   // "\r\n" breaks at its "\n"; a final "\r" waits for the next bytes
        if (i + 1 < n || atEnd)
            starts.push_back(static_cast<uint32_t>(i + 1));
    }
}

// A line's bytes without its break.
std::string_view withoutBreak(std::string_view line)
{
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
        return line.substr(0, line.size() - 2);
    if (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        return line.substr(0, line.size() - 1);
    return line;
}
} // namespace

void LogLines::append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const size_t old = m_tail.size();
    const size_t firstNew = m_tailStarts.size();
    m_tail.append(bytes);
    m_bytes += bytes.size();
    // A "\r" that ended the bytes before is a break of its own unless they go on with "\n".
    if (old > 0 && m_tail[old - 1] == '\r' && m_tail[old] != '\n')
        m_tailStarts.push_back(static_cast<uint32_t>(old));
    scanStarts(m_tail, old, m_tailStarts, true);
    // The longest line: among those that ended now, and the one being written.
    for (size_t k = firstNew - 1; k < m_tailStarts.size(); ++k)
        if (const size_t length = lineIn(m_tail, m_tailStarts, k).size(); length > m_longest) {
            m_longest = length;
            m_longestNumber = m_tailFirstLine + k;
        }
    seal();
}

void LogLines::seal()
{
    size_t from = 0, firstStart = 0;
    while (m_tail.size() - from >= kBlockBytes) {
        // Cut after the last line that ends within a block's size, or after the first line
        // that ends past it (a very long line makes a block of its own size).
        const std::string_view rest(m_tail.data() + from, m_tail.size() - from);
        size_t end = rest.rfind('\n', kBlockBytes - 1);
        if (end == std::string_view::npos)
            end = rest.find('\n', kBlockBytes);
        if (end == std::string_view::npos)
            break;
        const size_t cut = from + end + 1;
        const auto last = std::lower_bound(m_tailStarts.begin() + static_cast<std::ptrdiff_t>(firstStart),
                                           m_tailStarts.end(), static_cast<uint32_t>(cut));
        const size_t lastStart = static_cast<size_t>(last - m_tailStarts.begin());
        Block block;
        block.firstLine = m_tailFirstLine + firstStart;
        block.lineCount = static_cast<uint32_t>(lastStart - firstStart);
        block.packed = qCompress(reinterpret_cast<const uchar*>(m_tail.data() + from),
                                 static_cast<qsizetype>(cut - from), kCompressionLevel);
        block.packed.squeeze();
        m_blocks.push_back(std::move(block));
        from = cut;
        firstStart = lastStart;
    }
    if (from == 0)
        return;
    m_tail.erase(0, from);
    m_tailStarts.erase(m_tailStarts.begin(), m_tailStarts.begin() + static_cast<std::ptrdiff_t>(firstStart));
    for (uint32_t& start : m_tailStarts)
        start -= static_cast<uint32_t>(from);
    m_tailFirstLine += firstStart;
    // One large write leaves no large buffer behind.
    if (m_tail.capacity() > 4 * kBlockBytes)
        m_tail.shrink_to_fit();
    if (m_tailStarts.capacity() > 4 * std::max<size_t>(m_tailStarts.size(), 1024))
        m_tailStarts.shrink_to_fit();
}

void LogLines::clear()
{
    std::vector<Block>().swap(m_blocks);
    std::string().swap(m_tail);
    std::vector<uint32_t>(1, 0).swap(m_tailStarts);
    m_tailFirstLine = 0;
    m_bytes = 0;
    m_longest = 0;
    m_longestNumber = 0;
    m_unpacked = Unpacked();
}

std::string LogLines::text() const
{
    std::string text;
    text.reserve(m_bytes);
    for (const Block& block : m_blocks)
        text += qUncompress(block.packed).toStdString();
    text += m_tail;
    return text;
}

std::string_view LogLines::lineIn(std::string_view bytes, const std::vector<uint32_t>& starts, size_t k)
{
    const size_t begin = starts[k];
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
    return withoutBreak(bytes.substr(begin, end - begin));
}

const LogLines::Unpacked& LogLines::unpack(size_t block) const
{
    if (m_unpacked.block != block) {
        m_unpacked.block = block;
        const QByteArray bytes = qUncompress(m_blocks[block].packed);
        m_unpacked.bytes.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        m_unpacked.starts.assign(1, 0);
        scanStarts(m_unpacked.bytes, 0, m_unpacked.starts, false);
    }
    return m_unpacked;
}

std::string LogLines::line(size_t i) const
{
    if (i >= lineCount())
        return {};
    if (i >= m_tailFirstLine)
        return std::string(lineIn(m_tail, m_tailStarts, i - m_tailFirstLine));
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), i,
                                        [](size_t line, const Block& b) { return line < b.firstLine; });
    const size_t block = static_cast<size_t>(after - m_blocks.begin()) - 1;
    const Unpacked& u = unpack(block);
    const size_t k = i - m_blocks[block].firstLine;
    return k < u.starts.size() ? std::string(lineIn(u.bytes, u.starts, k)) : std::string();
}

std::string LogLines::lines(size_t first, size_t last) const
{
    std::string text;
    last = std::min(last, lineCount() - 1);
    for (size_t i = first; i <= last && i < lineCount(); ++i) {
        if (i > first)
            text += '\n';
        text += line(i);
    }
    return text;
}

size_t LogLines::heldBytes() const
{
    size_t held = m_blocks.capacity() * sizeof(Block) + m_tail.capacity() +
                  m_tailStarts.capacity() * sizeof(uint32_t) + m_unpacked.bytes.capacity() +
                  m_unpacked.starts.capacity() * sizeof(uint32_t);
    for (const Block& block : m_blocks)
        held += static_cast<size_t>(block.packed.capacity());
    return held;
}

} // namespace tolva::widgets
