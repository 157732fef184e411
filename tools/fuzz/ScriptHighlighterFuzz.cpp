// libFuzzer target: the script editor's own colouring, block by block, over any text, as
// the editor opens a script (the first blocks at once, the rest in idle slices) and as an
// edit then changes it: with the colouring done, every character shows the colour and
// weight the whole colouring pass gives it (ColouringOracle.h), before the edit and after.
// The input: an options byte (bit 0: the edit comes while blocks still wait; bit 1: the text
// is put in without the open's deferred colouring), the number of blocks coloured at once,
// the edit's place (two bytes, low first, taken within the text) and the characters it
// removes, then two parts (see fuzz::splitParts): the script and the text the edit puts in.
#include "script/ScriptHighlighter.h"

#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "platform/text.h"
#include "tools/fuzz/ColouringOracle.h"
#include "tools/fuzz/FuzzQt.h"
#include "tools/fuzz/FuzzSupport.h"
#include "tools/fuzz/TscCheckOracle.h"

#include <QCoreApplication>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tolva::tools;
using namespace tolva::model;

// Scripts of the game's own length run to tens of kilobytes.
TOLVA_FUZZ_MAX_LEN(128u << 10)

namespace {
void check(const QTextDocument& document, const TscCommandInfo& catalogue, const char* when)
{
    const int at = colouringoracle::firstColourDifference(document, catalogue);
    if (at >= 0) {
        std::fprintf(stderr, "%s: character %d is shown otherwise than the whole pass colours it\n", when, at);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::qtApplication();
    tolva::console::Capture quiet;
    // The oracle's catalogue: every argument count and kind, one code of 32 arguments.
    static const std::unique_ptr<TscCommandInfo> catalogue = [] {
        auto info = std::make_unique<TscCommandInfo>();
        info->count = tolva::model::ParseTscCatalogueText(tscoracle::kCatalogue, info->entries.data(),
                                                          tolva::model::kTscMaxCommands, 0).count;
        return info;
    }();
    // The document of the editor's control: laid out as plain text, for a document tells of
    // its changes only when it has a layout.
    static QTextDocument document;
    static const bool laidOut = [] {
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        return true;
    }();
    (void)laidOut;
    static tolva::script::ScriptHighlighter highlighter(&document, *catalogue);
    if (size < 5)
        return 0;
    const uint8_t options = data[0];
    const int firstBlocks = 1 + data[1];
    const int place = data[2] | data[3] << 8;
    const int removed = data[4];
    const auto parts = fuzz::splitParts(data + 5, size - 5, 2);
    const QString text = tolva::text::fromBytes(parts[0]);

    if (options & 2) {
        highlighter.finishColouring();
        document.setPlainText(text);
    } else {
        highlighter.replaceText(firstBlocks, [&] { document.setPlainText(text); });
    }
    if (!(options & 1)) {
        highlighter.finishColouring();
        check(document, *catalogue, "opened");
    }

    QTextCursor cursor(&document);
    const int length = document.characterCount() - 1;
    const int from = length > 0 ? place % (length + 1) : 0;
    cursor.setPosition(from);
    cursor.setPosition(std::min(from + removed, length), QTextCursor::KeepAnchor);
    cursor.insertText(tolva::text::fromBytes(parts[1]));
    // A few idle slices, then the rest at once.
    for (int turn = 0; turn < 4 && highlighter.colouringPending(); ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    highlighter.finishColouring();
    check(document, *catalogue, "edited");
    return 0;
}
