#pragma once
// The lines of a log, kept compactly while it is written. A job's log can run to hundreds of
// thousands of lines (a table import writes several per row), and those lines are mostly the
// same few phrases: the finished lines are kept in compressed blocks of about 64 KiB, and only
// the newest lines stay as written. Nothing is kept per line but in the block being read.
//
// A line ends at "\r\n", "\n" or a lone "\r", as a text view breaks it; a "\r" at the very
// end waits for the next bytes to tell whether "\n" follows. The last line is the one being
// written (empty after a final break), so a log has at least one line.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::widgets {

class LogLines {
public:
    void append(std::string_view bytes);
    void clear();

    // The bytes as written.
    std::string text() const;
    size_t byteCount() const { return m_bytes; }
    bool empty() const { return m_bytes == 0; }

    size_t lineCount() const { return m_tailFirstLine + m_tailStarts.size(); }
    // Line i (i < lineCount()) without its line break, as written.
    std::string line(size_t i) const;
    // Lines first..last (inclusive), each without its break, joined by "\n".
    std::string lines(size_t first, size_t last) const;
    // The bytes of the longest line seen, without its break.
    size_t longestLine() const { return m_longest; }
    size_t longestLineNumber() const { return m_longestNumber; }
    // The memory the log holds, in bytes (its blocks, the newest lines, the block being read).
    size_t heldBytes() const;

private:
    struct Block {
        size_t firstLine = 0;
        uint32_t lineCount = 0;
        QByteArray packed;   // the block's bytes as written, compressed
    };
    // The block's bytes and the starts of its lines, decompressed once for a run of reads.
    struct Unpacked {
        size_t block = SIZE_MAX;
        std::string bytes;
        std::vector<uint32_t> starts;
    };

    void seal();
    const Unpacked& unpack(size_t block) const;
    static std::string_view lineIn(std::string_view bytes, const std::vector<uint32_t>& starts, size_t k);

    std::vector<Block> m_blocks;
    std::string m_tail;                  // the newest lines as written
    std::vector<uint32_t> m_tailStarts{0};  // where each of them starts in m_tail (the first at 0)
    size_t m_tailFirstLine = 0;          // the number of the tail's first line
    size_t m_bytes = 0;
    size_t m_longest = 0;
    size_t m_longestNumber = 0;
    mutable Unpacked m_unpacked;
};

} // namespace tolva::widgets
