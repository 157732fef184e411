// The script editor's colours for a long script: what shows once the colouring is done,
// pinned to the digest of a colouring known to be right, and the colouring of an opened
// script spread over the idle time, visible text first, edits on the way included.
#include "model/EditorSettings.h"
#include "model/TscFile.h"
#include "script/ScriptColouring.h"
#include "script/ScriptEditorDlg.h"
#include "script/ScriptHighlighter.h"
#include "tests/support/Digest.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TempDir.h"
#include "tools/fuzz/ColouringOracle.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <random>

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
    script::ScriptHighlighter* highlighter() const
    {
        return dlg->editor()->document()->findChild<script::ScriptHighlighter*>();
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

} // namespace
