// The script editor's colours for a long script: what shows once the colouring is done,
// pinned to the digest of a colouring known to be right, and the colouring of an opened
// script spread over the idle time, visible text first, edits on the way included.
#include "model/EditorSettings.h"
#include "model/TscFile.h"
#include "script/ScriptColouring.h"
#include "script/ScriptEditorDlg.h"
#include "script/ScriptHighlighter.h"
#include "tests/support/Digest.h"
#include "tests/support/HostileMod.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TempDir.h"
#include "tools/fuzz/ColouringOracle.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>
#include <QInputMethodEvent>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <random>

using namespace tolva::script;
using namespace tolva::tools;
using namespace tolva::model;

namespace {

// Events of every token kind, good and bad, over and over; about `bytes` long.
std::string longScript(size_t bytes)
{
    std::string s;
    char line[64];
    for (int e = 0; s.size() < bytes; ++e) {
        std::snprintf(line, sizeof line, "#%04d\r\n", e % 10000);
        s += line;
        s += "<MSGWell met.<NOD<FLJ0010:02\r\n00<WAI0040<CMP0012:0007:0003\r\n<XYZ<TRA0002:0100:0010:00a0<END\r\n";
        if (e % 7 == 0)
            s += "#01a0\r\n<FAC+001<EVE0003\r\n";
    }
    return s;
}

// Every block's formats: start, length, colour and weight.
uint64_t formatsDigest(const QTextDocument& document)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            const int v[4] = {r.start, r.length, int(r.format.foreground().color().rgb()),
                              r.format.fontWeight()};
            h = digestBytes(v, sizeof v, h);
        }
    return h;
}

class ScriptEditorColouring : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedStart = g_StartDirectory;
        g_StartDirectory = dir.path();
        ASSERT_TRUE(writeBytes(dir.file("TE_TSC_Info.txt"), scripttest::kCatalogueText));
        dlg = std::make_unique<ScriptEditorDlg>();
    }
    void TearDown() override
    {
        dlg.reset();
        g_StartDirectory = m_savedStart;
    }
    std::string writeScript(const std::string& plain)
    {
        const std::string path = dir.file("long.tsc");
        EXPECT_TRUE(writeBytes(path, EncodeTsc(plain)));
        return path;
    }
    tolva::script::ScriptHighlighter* highlighter() const
    {
        return dlg->editor()->document()->findChild<tolva::script::ScriptHighlighter*>();
    }
    // Runs the idle time until the colouring is done; the number of turns it took.
    int finishColouring()
    {
        int turns = 0;
        while (highlighter()->colouringPending() && turns < 100000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++turns;
        }
        return turns;
    }

    void expectManyEmptyLinesOpenWithoutALayoutForEachLine(bool shownFirst);

    TempDir dir;
    std::unique_ptr<ScriptEditorDlg> dlg;

private:
    std::string m_savedStart;
};

TEST_F(ScriptEditorColouring, ALongScriptShowsItsPinnedColours)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript(longScript(60 * 1024)), -1));
    finishColouring();
    EXPECT_EQ(digestHex(formatsDigest(*dlg->editor()->document())), "0aab79ebcb38a898");
}

bool coloured(const QTextBlock& b) { return !b.layout()->formats().isEmpty(); }

// The whole pass over the control's text, as each character's colour and weight.
void expectColoursOfTheWholePass(QTextDocument& document, const TscCommandInfo& catalogue)
{
    ASSERT_EQ(colouringoracle::firstColourDifference(document, catalogue), -1) << "the character shown otherwise";
}

TEST_F(ScriptEditorColouring, AnOpenedScriptIsColouredFromTheTopInIdleSlices)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript(longScript(300 * 1024)), -1));
    QTextDocument& document = *dlg->editor()->document();
    // The top, which the control shows, is coloured when the open returns; the end waits.
    EXPECT_TRUE(coloured(document.begin()));
    EXPECT_TRUE(highlighter()->colouringPending());
    EXPECT_FALSE(coloured(document.lastBlock().previous()));
    // Edits while it waits: among the coloured blocks, and among the waiting ones.
    QTextCursor cursor(&document);
    cursor.setPosition(3);
    cursor.insertText(QStringLiteral("<TRA0001:"));
    cursor.setPosition(document.characterCount() - 40);
    cursor.insertText(QStringLiteral("\n<FLJ0001:0002"));
    EXPECT_GT(finishColouring(), 1);
    EXPECT_FALSE(highlighter()->colouringPending());
    const auto catalogue = scripttest::makeCatalogue();
    expectColoursOfTheWholePass(document, *catalogue);
}

TEST_F(ScriptEditorColouring, ASecondOpenStartsOverAndFinishingColoursEverything)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript(longScript(300 * 1024)), -1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(dlg->OpenScript(writeScript(longScript(200 * 1024) + "#9999\r\n<XYZ"), -1));
    highlighter()->finishColouring();
    EXPECT_FALSE(highlighter()->colouringPending());
    const auto catalogue = scripttest::makeCatalogue();
    expectColoursOfTheWholePass(*dlg->editor()->document(), *catalogue);
}


// A line three times the coloured length, of tokens from end to end, between coloured lines.
std::string scriptWithALongLine()
{
    std::string line = "<MSG";
    while (line.size() < 3 * static_cast<size_t>(tolva::script::kColouredLineLength))
        line += "ab<WAI0010";
    return "#0100\r\n" + line + "\r\n#0200\r\n<TRA0001:0002:0003:0004\r\n<END\r\n";
}

// What the control holds for a script: its lines with LF ends.
std::string controlForm(std::string plain)
{
    for (size_t at = plain.find("\r\n"); at != std::string::npos; at = plain.find("\r\n", at))
        plain.erase(at, 1);
    return plain;
}

TEST_F(ScriptEditorColouring, AVeryLongLineOpensWholeShowsItsColouredHeadAndIsSavedByteExact)
{
    const std::string plain = scriptWithALongLine();
    const std::string path = writeScript(plain);
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    dlg->show();
    finishColouring();
    EXPECT_EQ(dlg->controlText(), controlForm(plain));
    QTextDocument& document = *dlg->editor()->document();
    const QTextBlock longLine = document.begin().next();
    ASSERT_GT(longLine.length() - 1, 2 * tolva::script::kColouredLineLength);
    // Its head is coloured, token by token up to the coloured length (a token begun there
    // whole); its tail shows in the plain face; the lines after it are coloured.
    int reach = 0;
    for (const QTextLayout::FormatRange& r : longLine.layout()->formats())
        reach = std::max(reach, r.start + r.length);
    EXPECT_GE(reach, tolva::script::kColouredLineLength - 10);
    EXPECT_LE(reach, tolva::script::kColouredLineLength + 10);
    EXPECT_FALSE(longLine.next().layout()->formats().isEmpty());
    expectColoursOfTheWholePass(document, dlg->commands());

    // Typed at the end of the long line and at its start, the way the user goes there.
    QTest::keyClick(dlg->editor(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(dlg->editor(), Qt::Key_Down);
    QTest::keyClick(dlg->editor(), Qt::Key_End);
    QTest::keyClicks(dlg->editor(), QStringLiteral("<END"));
    QTest::keyClick(dlg->editor(), Qt::Key_Home);
    QTest::keyClicks(dlg->editor(), QStringLiteral("<WAI0001"));
    finishColouring();
    expectColoursOfTheWholePass(document, dlg->commands());

    ScriptedUi ui;
    ASSERT_TRUE(dlg->SaveScript());
    const size_t lineEnd = plain.find("\r\n", 7);
    std::string expected = plain;
    expected.insert(lineEnd, "<END");
    expected.insert(7, "<WAI0001");
    EXPECT_EQ(DecodeTsc(readBytes(dir.file("long.tsc"))), expected);
}

// The control's drawing of a rect of its viewport (as a paint of that rect alone draws it).
QImage drawingOf(QWidget* viewport, const QRect& rect)
{
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    viewport->render(&image, rect.topLeft(), QRegion(rect));
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A long line is drawn in its exposed part only (the caret's blink repaints its own rect):
// what shows is pixel for pixel what the plain control draws of the whole line.
TEST_F(ScriptEditorColouring, ALongLineIsDrawnInItsExposedPartExactlyAsWhole)
{
    // A line of tokens of every colour (bold separators too), twice the coloured length,
    // between short coloured lines.
    std::string line;
    while (line.size() < 2 * static_cast<size_t>(tolva::script::kColouredLineLength))
        line += "<FLJ0010:0200<XYZab<WAI0010<NOD";
    ASSERT_TRUE(dlg->OpenScript(writeScript("#0100\r\n" + line + "\r\n<END\r\n#0200\r\n<TRA0001:0002:0003:0004\r\n"), -1));
    // The caret shown steadily while the control has focus.
    struct SteadyCaret {
        int flashTime = QApplication::cursorFlashTime();
        SteadyCaret() { QApplication::setCursorFlashTime(0); }
        ~SteadyCaret() { QApplication::setCursorFlashTime(flashTime); }
    } steadyCaret;
    dlg->resize(700, 400);
    dlg->show();
    finishColouring();
    tolva::script::ScriptTextEdit* edit = dlg->editor();
    QWidget* viewport = edit->viewport();
    const int lineStart = edit->document()->begin().next().position();
    const int length = static_cast<int>(line.size());
    struct Case {
        const char* name;
        int caret, anchor;   // in the long line
        bool focus;          // the caret shown
        const char* typed;   // typed at the caret first
    };
    const int head = tolva::script::kColouredLineLength, mid = length / 2;
    const Case cases[] = {
        {"start, caret shown", 3, 3, true, ""},
        {"start, no caret", 3, 3, false, ""},
        {"start, a selection", 40, 15, true, ""},
        {"coloured head's end, a selection backwards", head - 6, head + 6, true, ""},
        {"middle, caret shown", mid, mid, true, ""},
        {"middle, no caret", mid, mid, false, ""},
        {"middle, a selection without focus", mid, mid - 30, false, ""},
        {"middle, typed into", mid, mid, true, "<WAI0001:<END"},
        {"end, caret shown", length, length, true, ""},
        {"end, a selection to the line's end", length, length - 9, true, ""},
        {"end, a selection into the next line", length - 5, length + 3, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextCursor cursor(edit->document());
        cursor.setPosition(lineStart + c.anchor);
        cursor.setPosition(lineStart + c.caret, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
        if (c.focus) {
            dlg->activateWindow();
            edit->setFocus();
        } else {
            edit->clearFocus();
        }
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        finishColouring();
        QCoreApplication::processEvents();
        ASSERT_EQ(edit->hasFocus(), c.focus);
        const QRect caret = edit->cursorRect();
        ASSERT_TRUE(viewport->rect().intersects(caret));
        // The whole viewport, the caret's own rect (as its blink repaints it), and rects
        // that cut through glyphs.
        const QRect rects[] = {viewport->rect(), caret, caret.adjusted(-7, -3, 5, 2),
                               QRect(caret.x() - 40, 0, 33, viewport->height())};
        for (const QRect& r : rects) {
            SCOPED_TRACE(QString("rect %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString());
            edit->m_longLinesDrawnPartly = true;
            const QImage partly = drawingOf(viewport, r);
            edit->m_longLinesDrawnPartly = false;
            const QImage whole = drawingOf(viewport, r);
            edit->m_longLinesDrawnPartly = true;
            EXPECT_EQ(differingPixels(partly, whole), 0);
        }
        // The caret is drawn when shown.
        const QImage shown = drawingOf(viewport, caret);
        edit->setCursorWidth(0);
        EXPECT_EQ(shown == drawingOf(viewport, caret), !c.focus);
        edit->setCursorWidth(1);
    }
}

TEST_F(ScriptEditorColouring, LinesJoinedIntoALongLineOrSplitFromOneShowTheColoursOfTheLinesTheyMake)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript(scriptWithALongLine()), -1));
    finishColouring();
    QTextDocument& document = *dlg->editor()->document();
    // A command on the line before whose arguments run into the long line, made another
    // code and the command again: the long line's head follows each time.
    struct Before {
        const char* what;
        int position;
        int removed;
        const char* added;
    } before[] = {
        {"a command running into the long line", 5, 0, "<TRA0001:"},
        {"its code made unknown", 6, 3, "XYZ"},
        {"the command again", 6, 3, "TRA"},
    };
    for (const Before& e : before) {
        SCOPED_TRACE(e.what);

        QTextCursor cursor(&document);
        cursor.setPosition(e.position);
        cursor.setPosition(e.position + e.removed, QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromLatin1(e.added));
        finishColouring();
        expectColoursOfTheWholePass(document, dlg->commands());
    }
    const int longEnd = document.begin().next().position() + document.begin().next().length() - 1;
    struct Edit {
        const char* what;
        int position;   // from the long line's end
        int removed;
        const char* added;
    } edits[] = {
        {"the line after joined to the long line", 0, 1, ""},
        {"a token across the joint", -2, 0, "<TRA0001:00"},
        {"split again inside the tail", -30000, 0, "\n"},
        {"split within the coloured head", -50000, 0, "\n#0300\n"},
        {"a command whose arguments run into the long line", -59990, 0, "<TRA0001:\n"},
        {"the head made short by a removal", -55000, 30000, ""},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        QTextCursor cursor(&document);
        cursor.setPosition(std::clamp(longEnd + e.position, 0, document.characterCount() - 1));
        cursor.setPosition(std::min(cursor.position() + e.removed, document.characterCount() - 1), QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromLatin1(e.added));
        finishColouring();
        expectColoursOfTheWholePass(document, dlg->commands());
    }
    // The catalogue read again: every line coloured anew, the long ones too.
    highlighter()->catalogueChanged();
    finishColouring();
    expectColoursOfTheWholePass(document, dlg->commands());
}

} // namespace

namespace {

// Events in groups: commands whose arguments run on into the next line, a line coloured
// only by what runs into it, and runs of empty lines between them.
std::string scriptOfEmptyRuns(int groups, int emptyRun)
{
    std::string empty;
    for (int i = 0; i < emptyRun; ++i)
        empty += "\r\n";
    std::string s;
    char head[16];
    for (int g = 0; g < groups; ++g) {
        std::snprintf(head, sizeof head, "#%04d\r\n", g % 10000);
        s += head;
        s += "<MSG<TRA0001:\r\n0002:0003:0004\r\n" + empty + "<FLJ0010:02\r\n00<END\r\n" + empty;
    }
    return s;
}

// The fixture's catalogue with <TRA taking no arguments: the lines its arguments ran into
// lose their colours.
std::string catalogueWithoutTraArguments()
{
    std::string text = scripttest::kCatalogueText;
    const size_t at = text.find("<TRA\t2\t1\t4\t");
    text.replace(at, 11, "<TRA\t2\t1\t0\t");
    return text;
}

} // namespace

TEST_F(ScriptEditorColouring, EmptyLinesBetweenColouredOnesShowTheWholeColouringThroughTypingAndCatalogueChanges)
{
    dlg->show();
    ASSERT_TRUE(dlg->OpenScript(writeScript(scriptOfEmptyRuns(40, 60)), -1));
    QTextDocument& document = *dlg->editor()->document();
    ASSERT_GT(document.blockCount(), 10 * tolva::script::ScriptHighlighter::kFirstBlocks);
    QWidget* editor = dlg->editor();
    auto type = [&](const QString& text) { QTest::keyClicks(editor, text); };
    auto key = [&](Qt::Key k, int times = 1, Qt::KeyboardModifiers m = Qt::NoModifier) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(editor, k, m);
    };
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        finishColouring();
        expectColoursOfTheWholePass(document, dlg->commands());
    };
    // While the end still waits: a command typed on the last empty line.
    ASSERT_TRUE(highlighter()->colouringPending());
    key(Qt::Key_End, 1, Qt::ControlModifier);
    key(Qt::Key_Up, 3);
    type(QStringLiteral("<WAI0001"));
    check("typed among the waiting lines");

    // A command whose arguments run into the empty line after it, typed there.
    key(Qt::Key_Home, 1, Qt::ControlModifier);
    key(Qt::Key_Down, 5);
    type(QStringLiteral("<TRA0001:"));
    key(Qt::Key_Return);
    type(QStringLiteral("0002:0003:0004"));
    check("a command and its arguments typed on empty lines");
    // The colons taken away and the arguments joined to the command's line.
    key(Qt::Key_Up);
    key(Qt::Key_End);
    key(Qt::Key_Backspace);
    key(Qt::Key_Delete);
    check("a line joined to the one before");
    // Lines split and a token typed far down.
    key(Qt::Key_PageDown, 20);
    type(QStringLiteral("<END"));
    key(Qt::Key_Left, 2);
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    check("a token split over empty lines");
    // A line coloured only by the arguments that run into it, typed.
    key(Qt::Key_PageDown, 10);
    type(QStringLiteral("<TRA0001:"));
    key(Qt::Key_Return);
    type(QStringLiteral("0002:0003:0004"));
    check("arguments typed on the line after their command");

    // The catalogue read again with <TRA taking no arguments, and again as it was: the lines
    // of its arguments lose their colours and get them back, the typed ones too.
    ASSERT_TRUE(writeBytes(dir.file("TE_TSC_Info.txt"), catalogueWithoutTraArguments()));
    dlg->commands().Parse();
    dlg->ColorizeScript(false);
    check("the catalogue changed");
    ASSERT_TRUE(writeBytes(dir.file("TE_TSC_Info.txt"), scripttest::kCatalogueText));
    dlg->commands().Parse();
    dlg->ColorizeScript(false);
    // Typed while the catalogue's colouring waits.
    key(Qt::Key_End, 1, Qt::ControlModifier);
    key(Qt::Key_Up, 30);
    type(QStringLiteral("<TRA0001:"));
    check("the catalogue as it was");
}

// Opens a script of many empty lines between coloured ones, the editor shown first or (as
// Edit Script first makes it) opened while hidden, then shown, made narrower and wider; the
// memory that took stays well below a layout for each line, and the colours are those of
// the whole colouring. Qt's document holds about a hundred bytes for each line; a layout of
// a line takes some three hundred more (and a colouring through QSyntaxHighlighter makes
// one for every line it colours, an empty one too, as does Qt's relayout at a change of the
// control's width). The address checks about treble both. Each case in a test of its own,
// so that the memory one frees does not make room for the other.
void ScriptEditorColouring::expectManyEmptyLinesOpenWithoutALayoutForEachLine(bool shownFirst)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr uint64_t kBytesALine = 1000;
#else
    constexpr uint64_t kBytesALine = 250;
#endif
    constexpr int kLines = 200000;
    const std::string plain = "#0001\r\n<MSG<TRA0001:\r\n" + std::string(kLines, '\n') + "<END\r\n";
    const std::string path = writeScript(plain);
    dlg->resize(700, 500);
    if (shownFirst) {
        dlg->show();
        QCoreApplication::processEvents();
    }
    uint64_t grown = 0;
    {
        PeakMemoryGrowth peak;
        ASSERT_TRUE(dlg->OpenScript(path, -1));
        if (!shownFirst) {
            dlg->show();
            QCoreApplication::processEvents();
            for (const int width : {500, 900}) {
                dlg->resize(width, 500);
                QCoreApplication::processEvents();
            }
        }
        dlg->repaint();
        finishColouring();
        grown = peak.bytes();
    }
    EXPECT_LT(grown, kBytesALine * kLines) << grown / kLines << " bytes a line";
    expectColoursOfTheWholePass(*dlg->editor()->document(), dlg->commands());
    // No line reaches past the window: there is nothing to scroll to sideways.
    EXPECT_EQ(dlg->editor()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ScriptEditorColouring, AScriptOfManyEmptyLinesOpensWithoutALayoutForEachLine)
{
    expectManyEmptyLinesOpenWithoutALayoutForEachLine(true);
}

TEST_F(ScriptEditorColouring, AScriptOfManyEmptyLinesOpenedBeforeTheEditorShowsKeepsNoLayoutForEachLineThroughResizes)
{
    expectManyEmptyLinesOpenWithoutALayoutForEachLine(false);
}

TEST_F(ScriptEditorColouring, TextBeingComposedInALineTheIdleColouringReachesKeepsItsFormatsAndTheColoursMovePastIt)
{
    dlg->show();
    ASSERT_TRUE(dlg->OpenScript(writeScript(longScript(300 * 1024)), -1));
    ASSERT_TRUE(highlighter()->colouringPending());
    // A coloured line near the end, still waiting, where an input method composes text.
    QTest::keyClick(dlg->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(dlg->editor(), Qt::Key_Up);
    QTest::keyClick(dlg->editor(), Qt::Key_Up);
    QTest::keyClick(dlg->editor(), Qt::Key_Home);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(dlg->editor(), Qt::Key_Right);
    const QTextBlock block = dlg->editor()->textCursor().block();
    QTextCharFormat composing;
    composing.setFontUnderline(true);
    QInputMethodEvent compose(QStringLiteral("<MSG"), {{QInputMethodEvent::TextFormat, 0, 4, composing}});
    QCoreApplication::sendEvent(dlg->editor(), &compose);
    ASSERT_EQ(block.layout()->preeditAreaText(), QStringLiteral("<MSG"));
    finishColouring();
    const QList<QTextLayout::FormatRange> shown = block.layout()->formats();
    ASSERT_GT(shown.size(), 1);
    // The formats QSyntaxHighlighter's own pass gives the line as it is.
    highlighter()->rehighlightBlock(block);
    EXPECT_EQ(block.layout()->formats(), shown);
    // The text put in: the line shows the colours of the whole pass.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("<MSG"));
    QCoreApplication::sendEvent(dlg->editor(), &commit);
    finishColouring();
    expectColoursOfTheWholePass(*dlg->editor()->document(), dlg->commands());
}
