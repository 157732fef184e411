#include "script/ScriptColouring.h"
#include "script/ScriptHighlighter.h"
#include "tests/support/ScriptFixture.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <random>

using namespace tolva::model;

namespace {

using tolva::script::ColourSpan;
using tolva::script::TokenFormat;
using scripttest::makeCatalogue;

TEST(ScriptColouring, WholePassSpansFollowTheTokenRules)
{
    auto catalogue = makeCatalogue();
    struct Case {
        std::string text;
        std::vector<ColourSpan> spans;
    } cases[] = {
        {"#0100\n<MSG", {{1, 4, TokenFormat::EventNumber}, {6, 4, TokenFormat::Code}}},
        {"#01a0", {{1, 4, TokenFormat::BadEventNumber}}},
        // A '#' or '<' in the last four characters is not coloured.
        {"ab#012", {}},
        {"<MS", {}},
        {"<XYZ<msg", {{0, 4, TokenFormat::BadCode}, {4, 4, TokenFormat::BadCode}}},
        {"<FLJ0001;00x2Hi",
         {{0, 4, TokenFormat::Code}, {4, 4, TokenFormat::Argument}, {8, 1, TokenFormat::Separator},
          {9, 4, TokenFormat::BadArgument}}},
        // Arguments cut by the end of the text are coloured as far as the text goes.
        {"<FLJ00", {{0, 4, TokenFormat::Code}, {4, 2, TokenFormat::Argument}}},
        {"<FLJ0", {{0, 4, TokenFormat::Code}, {4, 1, TokenFormat::Argument}}},
        {"<FLJ+", {{0, 4, TokenFormat::Code}, {4, 1, TokenFormat::BadArgument}}},
        // A '#' inside an argument is no header.
        {"<WAI#123", {{0, 4, TokenFormat::Code}, {4, 4, TokenFormat::BadArgument}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tolva::script::colourSpans(c.text, *catalogue), c.spans);
    }
}

TEST(ScriptColouring, FormatsHaveThePartsColours)
{
    EXPECT_EQ(tolva::script::formatColour(TokenFormat::Code), 0xFF0000u);         // blue
    EXPECT_EQ(tolva::script::formatColour(TokenFormat::Argument), 0x800080u);     // purple
    EXPECT_EQ(tolva::script::formatColour(TokenFormat::Separator), 0x808080u);    // grey
    EXPECT_EQ(tolva::script::formatColour(TokenFormat::BadCode), 0x0000FFu);      // red
    EXPECT_TRUE(tolva::script::formatBold(TokenFormat::Separator));
    EXPECT_TRUE(tolva::script::formatBold(TokenFormat::BadEventNumber));
    EXPECT_FALSE(tolva::script::formatBold(TokenFormat::Code));
}

// The colour and weight of every character as the control shows it, against those of the
// whole pass over the control's text (formats of equal colour and weight look the same).
int look(uint32_t colour, bool bold) { return static_cast<int>(colour) * 2 + (bold ? 1 : 0); }

void expectDisplayEqualsWholePass(QPlainTextEdit& edit, const TscCommandInfo& catalogue)
{
    const QString raw = edit.document()->toRawText();
    const std::string bytes = tolva::script::scriptBytesOf(raw);
    std::vector<int> expected(bytes.size(), -1);
    for (const ColourSpan& s : tolva::script::colourSpans(bytes, catalogue))
        for (int i = s.start; i < s.start + s.length; ++i)
            expected[static_cast<size_t>(i)] = look(tolva::script::formatColour(s.format), tolva::script::formatBold(s.format));
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
        std::vector<int> shown(static_cast<size_t>(b.length()), -1);
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            const QColor c = r.format.foreground().color();
            const uint32_t colour = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
            for (int i = r.start; i < r.start + r.length; ++i)
                shown[static_cast<size_t>(i)] = look(colour, r.format.fontWeight() == QFont::Bold);
        }
        for (int i = 0; i + 1 < b.length(); ++i) {
            const size_t at = static_cast<size_t>(b.position() + i);
            ASSERT_EQ(shown[static_cast<size_t>(i)], expected[at])
                << "character " << at << " of \"" << bytes << "\"";
        }
    }
}

// A line past the coloured length shows as if its tail, from where the last token begun in
// its head ends, held no token; the lines before and after it as the whole pass colours them.
TEST(ScriptColouring, ALongLineIsColouredInItsHeadOnlyAndTheNextLineStartsAfresh)
{
    auto catalogue = makeCatalogue();
    const int cut = tolva::script::kColouredLineLength;
    const std::string head = "#0100\n<MSG" + std::string(static_cast<size_t>(cut - 6), 'a');
    struct Case {
        const char* what;
        std::string tail;   // from the long line's character cut - 2 on
        std::string after;  // the lines after it
    } cases[] = {
        {"a command across the cut, tokens in the tail", "<TRA0001:0002:0003:0004" + std::string(50, 'b') + "<MSG#0200<END",
         "\n#0300\n<END"},
        {"the tail's last command running into the next line", "ab" + std::string(40, 'c') + "<TRA0001:", "\n0002:0003:0004<END\n"},
        {"the long line last", "<END" + std::string(cut, '<'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = head + c.tail + c.after;
        const int longStart = 6;
        const int longEnd = static_cast<int>(head.size() + c.tail.size());
        ASSERT_GT(longEnd - longStart, cut);
        // The same text with the tail's tokens blanked, from where the scan of the text up
        // to the cut stops (past the last token begun before it).
        std::string blanked = text;
        std::vector<ColourSpan> head;
        const TscCodeLookup lookup(*catalogue);
        const int from = tolva::script::scanColourSpans(text, 0, longStart + cut, *catalogue, lookup, head);
        for (int i = from; i < longEnd; ++i)
            blanked[static_cast<size_t>(i)] = 'z';
        std::vector<int> lineStarts = {0};
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                lineStarts.push_back(static_cast<int>(i) + 1);
        EXPECT_EQ(tolva::script::shownColourSpans(text, lineStarts, *catalogue), tolva::script::colourSpans(blanked, *catalogue));
    }
}

TEST(ScriptHighlighter, DisplayEqualsTheWholePassAfterRandomEdits)
{
    auto catalogue = makeCatalogue();
    QPlainTextEdit edit;
    edit.setUndoRedoEnabled(false);
    auto* highlighter = new tolva::script::ScriptHighlighter(edit.document(), *catalogue);
    (void)highlighter;
    edit.setPlainText("#0100\n<MSGHello<WAI0010<TRA0001:\n0002:0003\n:0004\n#0200\n<FLJ0001:0002<END\n");
    expectDisplayEqualsWholePass(edit, *catalogue);

    std::mt19937 random(7);
    const char* pieces[] = {"#", "<", "\n", "0", "1", "a", ":", "<TRA", "<FLJ", "<WAI", "#0300", "9", " ", "<END"};
    for (int step = 0; step < 600; ++step) {
        QTextCursor cursor(edit.document());
        const int length = edit.document()->characterCount() - 1;
        cursor.setPosition(static_cast<int>(random() % static_cast<unsigned>(length + 1)));
        if (random() % 3 == 0 && length > 0) {
            const int at = cursor.position();
            cursor.setPosition(std::min(length, at + static_cast<int>(random() % 6)), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else {
            cursor.insertText(QString::fromLatin1(pieces[random() % std::size(pieces)]));
        }
        SCOPED_TRACE(step);
        expectDisplayEqualsWholePass(edit, *catalogue);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
