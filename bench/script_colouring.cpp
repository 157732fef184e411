// A 500 KB script: the whole colouring pass and the syntax check against a plain scan of the
// same bytes that finds the same tokens (headers, codes, arguments by the catalogue's
// counts) and does nothing else; the highlighter's work for one keystroke against its
// whole pass over the same document.
#include "bench/BenchScripts.h"
#include "model/TscCommandInfo.h"
#include "model/TscLanguage.h"
#include "script/ScriptColouring.h"
#include "script/ScriptHighlighter.h"
#include "res/Resources.h"

#include <QApplication>
#include <QSyntaxHighlighter>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

using namespace tolva::res;
using namespace tolva::model;

namespace {

TscCommandInfo& catalogue()
{
    static TscCommandInfo info;   // the built-in catalogue
    return info;
}

const std::string& script()
{
    static const std::string text = makeBenchScript();
    return text;
}

// Finds the tokens the colouring finds, counting them.
int64_t plainScan(std::string_view text, const std::unordered_map<uint32_t, int>& counts)
{
    int64_t tokens = 0;
    const size_t n = text.size();
    size_t p = 0;
    while (p < n) {
        const char c = text[p];
        if (c == '#' && n - p >= 5) {
            ++tokens;
            p += 5;
        } else if (c == '<' && n - p >= 4) {
            uint32_t key;
            std::memcpy(&key, text.data() + p, 4);
            auto it = counts.find(key);
            const int args = it == counts.end() ? 0 : it->second;
            tokens += 1 + args;
            p += args == 0 ? 4 : 3 + 5 * static_cast<size_t>(args);
        } else {
            ++p;
        }
    }
    return tokens;
}

void BM_PlainScan(benchmark::State& state)
{
    std::unordered_map<uint32_t, int> counts;
    for (int i = catalogue().count - 1; i >= 0; --i) {
        const TscCommandEntry& e = catalogue().entries[static_cast<size_t>(i)];
        if (std::strlen(e.code) == 4) {
            uint32_t key;
            std::memcpy(&key, e.code, 4);
            counts[key] = e.argCount;
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(plainScan(script(), counts));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script().size()));
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

void BM_ColourWholePass(benchmark::State& state)
{
    const TscCodeLookup lookup(catalogue());
    std::vector<tolva::script::ColourSpan> spans;
    for (auto _ : state) {
        spans.clear();
        tolva::script::scanColourSpans(script(), 0, static_cast<int>(script().size()), catalogue(), lookup, spans);
        benchmark::DoNotOptimize(spans.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script().size()));
}
BENCHMARK(BM_ColourWholePass)->Unit(benchmark::kMillisecond);

void BM_SyntaxCheck(benchmark::State& state)
{
    if (FindScriptError(script(), 0, catalogue())) {
        state.SkipWithError("the benchmark script has a fault");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FindScriptError(script(), 0, catalogue()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script().size()));
}
BENCHMARK(BM_SyntaxCheck)->Unit(benchmark::kMillisecond);

// The script control's document: plain text layout, colouring by the highlighter.
struct Document {
    QTextDocument document;
    tolva::script::ScriptHighlighter* highlighter;
    Document()
    {
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        highlighter = new tolva::script::ScriptHighlighter(&document, catalogue());
        QString text = QString::fromLatin1(script().data(), static_cast<qsizetype>(script().size()));
        text.remove(QChar('\r'));
        document.setPlainText(text);
    }
};

void BM_HighlighterWholePass(benchmark::State& state)
{
    Document doc;
    for (auto _ : state)
        doc.highlighter->rehighlight();
}
BENCHMARK(BM_HighlighterWholePass)->Unit(benchmark::kMillisecond);

// Qt's own part of a whole pass: a highlighter that colours nothing, over the same document.
class EmptyHighlighter final : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;
    void highlightBlock(const QString&) override {}
};

void BM_EmptyHighlighterWholePass(benchmark::State& state)
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    auto* highlighter = new EmptyHighlighter(&document);
    QString text = QString::fromLatin1(script().data(), static_cast<qsizetype>(script().size()));
    text.remove(QChar('\r'));
    document.setPlainText(text);
    for (auto _ : state)
        highlighter->rehighlight();
}
BENCHMARK(BM_EmptyHighlighterWholePass)->Unit(benchmark::kMillisecond);

// Qt's floor for showing the colours at all: the whole pass's spans, computed beforehand,
// handed to every line's layout directly.
void BM_QtSetFormatsFloor(benchmark::State& state)
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    QString text = QString::fromLatin1(script().data(), static_cast<qsizetype>(script().size()));
    text.remove(QChar('\r'));
    document.setPlainText(text);
    const std::string bytes = text.toStdString();
    const std::vector<tolva::script::ColourSpan> spans = tolva::script::colourSpans(bytes, catalogue());
    tolva::script::ScriptHighlighter formats(nullptr, catalogue());
    for (auto _ : state) {
        size_t k = 0;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
            const int start = b.position(), end = start + b.length();
            QList<QTextLayout::FormatRange> ranges;
            for (; k < spans.size() && spans[k].start < end; ++k)
                ranges.push_back({spans[k].start - start, spans[k].length, formats.tokenFormat(spans[k].format)});
            b.layout()->setFormats(ranges);
        }
        document.markContentsDirty(0, document.characterCount());
    }
}
BENCHMARK(BM_QtSetFormatsFloor)->Unit(benchmark::kMillisecond);

// One typed character in the middle of a command's argument, and its removal: two edits.
void BM_HighlighterKeystroke(benchmark::State& state)
{
    Document doc;
    const int at = doc.document.characterCount() / 2;
    QTextCursor cursor(&doc.document);
    for (auto _ : state) {
        cursor.setPosition(at);
        cursor.insertText(QStringLiteral("7"));
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    state.counters["edits"] = benchmark::Counter(2.0 * double(state.iterations()));
}
BENCHMARK(BM_HighlighterKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    InitEmbeddedResources();   // the built-in command catalogue
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
