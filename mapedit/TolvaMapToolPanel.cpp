#include "mapedit/TolvaMapToolPanel.h"

#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "widgets/ScreenDots.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace tolva::widgets;

namespace tolva::mapedit {

namespace {
// The frame 1094: the selection centred in a magenta square as large as its longest side,
// the square stretched over the whole frame. Only the frame's dots are made, each taken
// from the picture where the square shows it: the dots Qt's nearest-dot stretch of the
// whole square would give, without the square.
constexpr tolva::gfx::Color kPreviewMagenta = tolva::gfx::rgb(255, 0, 255);

// For each of `frame` dots along an axis, the dot of a square `side` dots long that a
// nearest-dot stretch of the square onto them shows (the dot under each one's centre, in
// 16.16 fixed point, as QPainter steps it).
std::vector<int> squareDots(int side, int frame)
{
    std::vector<int> at(size_t(std::max(0, frame)));
    const double scale = double(side) / double(frame);
    const int step = int(65536 * scale);
    const int base = int(std::ceil(0.5 * scale * 65536)) - 1;
    for (int d = 0; d < frame; ++d)
        at[size_t(d)] = int((int64_t(base) + int64_t(d) * step) >> 16);
    return at;
}

class PreviewFrame final : public QWidget {
public:
    explicit PreviewFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("id%1").arg(IDC_TOOL_PREVIEW));
        setAccessibleName(QStringLiteral("Tile preview"));
        setFixedSize(64, 64);
    }
    void setPicture(const tolva::gfx::Bitmap& picture, tolva::gfx::Rect sel)
    {
        m_dots = tolva::gfx::Bitmap();
        if (!picture.isNull() && !sel.isEmpty()) {
            m_ratio = screendots::ratioOf(*this);
            const int fw = screendots::length(width(), m_ratio), fh = screendots::length(height(), m_ratio);
            const int side = std::max(sel.w, sel.h);
            const int left = side / 2 - sel.w / 2, top = side / 2 - sel.h / 2;
            const std::vector<int> xs = squareDots(side, fw), ys = squareDots(side, fh);
            m_dots = tolva::gfx::Bitmap(fw, fh, 32);
            tolva::gfx::fillRect(m_dots, m_dots.rect(), kPreviewMagenta);
            m_dots.detach();
            const tolva::gfx::Bitmap::Pixels32 src = picture.pixels32();
            for (int y = 0; y < fh; ++y) {
                const int sy = ys[size_t(y)] - top;
                if (sy < 0 || sy >= sel.h || sel.y + sy >= picture.height())
                    continue;
                const uint32_t* from = src.bits + qsizetype(sel.y + sy) * src.stride;
                uint32_t* to = m_dots.row32(y);
                for (int x = 0; x < fw; ++x) {
                    const int sx = xs[size_t(x)] - left;
                    if (sx >= 0 && sx < sel.w && sel.x + sx < picture.width())
                        to[x] = from[sel.x + sx];
                }
            }
        }
        update();
    }
    QImage image() const { return m_dots.isNull() ? QImage() : m_dots.displayImage().copy(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_dots.isNull())
            p.fillRect(rect(), palette().window());
        else
            screendots::paint(p, m_dots.displayImage(), m_ratio);
    }

private:
    tolva::gfx::Bitmap m_dots;   // the frame's dots, at its size on the screen
    double m_ratio = 1;          // the screen dots per logical dot they were made for
};
} // namespace

TolvaMapToolPanel::TolvaMapToolPanel(TolvaMapEditDlg* editor, QWidget* parent) : QWidget(parent), m_pMapEditor(editor)
{
    setObjectName(QStringLiteral("id142"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(4);
    const std::pair<int, const char*> tools[] = {
        {IDC_TOOL_DRAW, "Draw"}, {IDC_TOOL_FILL, "Fill"}, {IDC_TOOL_RECTANGLE, "Rectangle"}, {IDC_TOOL_REPLACE, "Replace"}};
    // One exclusive group of their own, whatever other radio buttons the editor holds.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(tools[i].second), this);
        b->setObjectName(QStringLiteral("id%1").arg(tools[i].first));
        b->setAccessibleName(b->text());
        group->addButton(b, tools[i].first);
        layout->addWidget(b, i, 0);
        m_tools[i] = b;
    }
    auto* preview = new PreviewFrame(this);
    m_preview = preview;
    layout->addWidget(preview, 0, 1, 4, 1);
    auto* show = new QPushButton(QStringLiteral("Show Tileset"), this);
    show->setObjectName(QStringLiteral("id%1").arg(IDC_SHOW_TILESET));
    show->setAccessibleName(show->text());
    layout->addWidget(show, 4, 0, 1, 2);
    // The tools are one group at the panel's top; the panel's spare height goes below them.
    layout->setRowStretch(5, 1);
    connect(show, &QPushButton::clicked, this, [this] {
        if (!m_pMapEditor)
            return;
        m_pMapEditor->ShowPicker();
        m_pMapEditor->setFocus();
    });
}

Tool TolvaMapToolPanel::CheckedTool() const
{
    for (int i = 0; i < 4; ++i)
        if (m_tools[i]->isChecked())
            return Tool(i);
    return Tool::Draw;
}

void TolvaMapToolPanel::CheckTool(Tool tool) { m_tools[int(tool)]->setChecked(true); }

void TolvaMapToolPanel::SetPreview(const tolva::gfx::Bitmap& picture, tolva::gfx::Rect selection)
{
    static_cast<PreviewFrame*>(m_preview)->setPicture(picture, selection);
}

QImage TolvaMapToolPanel::previewImage() const { return static_cast<PreviewFrame*>(m_preview)->image(); }

} // namespace tolva::mapedit
