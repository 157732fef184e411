// Dot painting in the image editor: 10,000 dots on a 1024 x 1024 sheet at zoom 4, each
// through the editor's own press handler and through real mouse events, against the
// baseline of setting the same pixels and scaling the same cells once (and, for the event
// path, of the same events sent to a plain widget). Also one full
// drawing of the tileset editor (256 x 1024 tileset at zoom 4, grid 16).
#include "mapedit/PBMEditorDlg.h"
#include "mapedit/TilesetEditorDlg.h"
#include "res/Resources.h"
#include "tests/support/PictureFixtures.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tolva;
using namespace tolva::res;
using namespace tolva::mapedit;

namespace {
constexpr int kDots = 10000;
constexpr int kZoom = 4;
constexpr int kSheet = 1024;

std::vector<QPoint> dotPositions(QSize view)
{
    std::vector<QPoint> out;
    const int cols = view.width() / kZoom, rows = view.height() / kZoom;
    for (int i = 0; i < kDots; ++i)
        out.emplace_back((i * 37) % cols, (i * 53 + i / cols) % rows);
    return out;
}

std::unique_ptr<PBMEditorDlg> makeEditor()
{
    auto editor = std::make_unique<PBMEditorDlg>();
    editor->m_Image.bitmap() = flatPicture(kSheet, kSheet, gfx::rgb(10, 20, 30));
    editor->resize(1000, 800);
    editor->show();
    editor->m_Zoom = kZoom;
    editor->UpdateScrollBars();
    QApplication::processEvents();
    return editor;
}

void PaintDotsThroughTheHandler(benchmark::State& state)
{
    auto editor = makeEditor();
    const std::vector<QPoint> dots = dotPositions(editor->View()->size());
    for (auto _ : state) {
        for (const QPoint& d : dots)
            editor->PaintAt(QPoint(d.x() * kZoom + 1, d.y() * kZoom + 1));
        QApplication::processEvents();   // the repaint of the cells' regions
    }
    state.SetItemsProcessed(state.iterations() * kDots);
}

void PaintDotsThroughMouseEvents(benchmark::State& state)
{
    auto editor = makeEditor();
    const std::vector<QPoint> dots = dotPositions(editor->View()->size());
    QWidget* view = editor->View();
    for (auto _ : state) {
        sendPress(view, QPoint(1, 1));
        for (const QPoint& d : dots)
            sendMove(view, QPoint(d.x() * kZoom + 1, d.y() * kZoom + 1), Qt::LeftButton);
        sendRelease(view, QPoint(1, 1));
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kDots);
}

void BaselineSetPixelsAndScaleCells(benchmark::State& state)
{
    gfx::Bitmap sheet = flatPicture(kSheet, kSheet, gfx::rgb(10, 20, 30));
    gfx::Bitmap canvas(1000, 800, 32);
    const std::vector<QPoint> dots = dotPositions(QSize(1000, 780));
    for (auto _ : state) {
        for (const QPoint& d : dots) {
            sheet.setPixel(d.x(), d.y(), gfx::rgb(200, 0, 0));
            gfx::stretch(canvas, {d.x() * kZoom, d.y() * kZoom, kZoom, kZoom}, sheet, {d.x(), d.y(), 1, 1});
        }
        benchmark::DoNotOptimize(canvas.row32(0));
    }
    state.SetItemsProcessed(state.iterations() * kDots);
}

// The window system's share of the event path: the same events to a widget that ignores them.
void BaselineMouseEventsToAPlainWidget(benchmark::State& state)
{
    QWidget plain;
    plain.resize(1000, 800);
    plain.show();
    const std::vector<QPoint> dots = dotPositions(QSize(1000, 780));
    for (auto _ : state) {
        sendPress(&plain, QPoint(1, 1));
        for (const QPoint& d : dots)
            sendMove(&plain, QPoint(d.x() * kZoom + 1, d.y() * kZoom + 1), Qt::LeftButton);
        sendRelease(&plain, QPoint(1, 1));
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kDots);
}

void ImageEditorFullDraw(benchmark::State& state)
{
    auto editor = makeEditor();
    for (auto _ : state)
        editor->Draw();
}

void TilesetEditorFullDraw(benchmark::State& state)
{
    TilesetEditorDlg editor;
    editor.m_Tileset.picture.bitmap() = flatPicture(256, 1024, gfx::rgb(10, 20, 30));
    editor.m_Tileset.tileCount = 16 * 64;
    editor.m_Tileset.attributes.assign(16 * 64, 3);
    editor.show();
    editor.m_Zoom = 4;
    editor.UpdateScrollBars();
    for (auto _ : state)
        editor.Draw();
}

BENCHMARK(BaselineSetPixelsAndScaleCells)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintDotsThroughTheHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineMouseEventsToAPlainWidget)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintDotsThroughMouseEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageEditorFullDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(TilesetEditorFullDraw)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitEmbeddedResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
