#include "mapedit/PaletteWindows.h"
#include "widgets/CellPickerAccessible.h"

#include "model/EditorSettings.h"
#include "platform/ui.h"
#include "widgets/ScreenDots.h"
#include "widgets/WidestText.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

using gfx::Color;

namespace {
// How a screen reader reads a swatch: its entry and colour, as the labels show them.
QString swatchName(int index, tolva::gfx::Color c)
{
    return QStringLiteral("Index %1: red %2, green %3, blue %4")
        .arg(index)
        .arg(tolva::gfx::redOf(c))
        .arg(tolva::gfx::greenOf(c))
        .arg(tolva::gfx::blueOf(c));
}
// Lets a screen reader read a swatch grid as its cells: count entries of table, in columns()
// columns of swatch dots each.
void readSwatchCells(QWidget* grid, int swatch, std::function<int()> columns, const int& count,
                     const std::array<Color, 256>& table, std::function<bool(int cell)> selected)
{
    tolva::widgets::PickerCells cells;
    cells.shown = [&count] { return std::max(count, 0); };
    cells.cell = [](int n) { return n; };
    cells.rect = [swatch, columns = std::move(columns)](int cell) {
        const int across = std::max(1, columns());
        return QRect(cell % across * swatch, cell / across * swatch, swatch + 1, swatch + 1);
    };
    cells.name = [&table](int cell) { return swatchName(cell, table[size_t(cell) & 0xFF]); };
    cells.selected = std::move(selected);
    tolva::widgets::ReadPickerCells(grid, std::move(cells));
}
constexpr Color kWhite = gfx::rgb(255, 255, 255);
constexpr Color kBlack = gfx::rgb(0, 0, 0);
// Size of the slider layout (the hidden frame's size is the window's client size then).
constexpr int kSliderWidth = 200;
constexpr int kSliderHeight = 80;

int offscreenDepth()
{
    const int d = g_Options.colorDepth;
    return d == 16 || d == 24 || d == 32 ? d : 32;
}

QColor toQColor(Color c) { return QColor(gfx::redOf(c), gfx::greenOf(c), gfx::blueOf(c)); }

// A field that shows one colour; custom-drawn, so it names itself for accessibility.
class ColourField final : public QWidget {
public:
    explicit ColourField(QWidget* parent) : QWidget(parent) {}
    Color colour = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), toQColor(colour));
    }
};
} // namespace

// ---- palette window ------------------------------------------------------------------------

// A window of its editor (transient for it): the window system keeps it above the editor
// and places it with it (a Wayland compositor places it by its editor alone), and the modal
// editor does not block it. A dialog rather than a tool window: a window manager may keep a
// modal window's own dialogs above it, but its helpers (tool windows) below it, as openbox
// does when the user clicks into the editor. It never takes the keyboard: the editor keeps
// it while the user picks colours here, so the editor's menu and keys stay at hand.
PaletteSelectDlg::PaletteSelectDlg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowDoesNotAcceptFocus)
{
    setWindowTitle(QStringLiteral("Palette"));
    setObjectName(QStringLiteral("id136"));
    readSwatchCells(this, kSwatch, [this] { return Columns(); }, m_Count, m_Table,
                    [this](int cell) { return cell == m_Selection; });
    const char* const labelTexts[4] = {"Index: 0", "Red: 0", "Green:", "Blue:"};
    const int labelIds[4] = {IDC_INDEX, IDC_RED, IDC_GREEN, IDC_BLUE};
    // The labels show the selected entry's index and colour: room for three digits each.
    const char* const widestTexts[4] = {"Index: 255", "Red: 255", "Green: 255", "Blue: 255"};
    for (int i = 0; i < 4; ++i) {
        m_labels[i] = new QLabel(QString::fromLatin1(labelTexts[i]), this);
        m_labels[i]->setObjectName(QStringLiteral("id%1").arg(labelIds[i]));
        KeepRoomForWidest(m_labels[i], {QString::fromLatin1(labelTexts[i]), QString::fromLatin1(widestTexts[i])});
        m_labels[i]->hide();
    }
    const int sliderIds[3] = {IDC_SLIDER_RED, IDC_SLIDER_GREEN, IDC_SLIDER_BLUE};
    const int sliderLabelIds[3] = {IDC_RED_LABEL, IDC_GREEN_LABEL, IDC_BLUE_LABEL};
    const char* const sliderTexts[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        m_sliderLabels[i] = new QLabel(QString::fromLatin1(sliderTexts[i]), this);
        m_sliderLabels[i]->setObjectName(QStringLiteral("id%1").arg(sliderLabelIds[i]));
        m_sliderLabels[i]->setMinimumSize(40, 16);
        m_sliders[i] = new QSlider(Qt::Horizontal, this);
        m_sliders[i]->setObjectName(QStringLiteral("id%1").arg(sliderIds[i]));
        m_sliders[i]->setAccessibleName(QString::fromLatin1(sliderTexts[i]));
        m_sliders[i]->setRange(0, 255);
        m_sliders[i]->setFixedSize(100, 20);
        connect(m_sliders[i], &QSlider::valueChanged, this, &PaletteSelectDlg::OnSlider);
        m_sliderLabels[i]->hide();
        m_sliders[i]->hide();
    }
    m_colourField = new ColourField(this);
    m_colourField->setObjectName(QStringLiteral("id%1").arg(IDC_COLOUR));
    m_colourField->setAccessibleName(QStringLiteral("Colour"));
    m_colourField->setFixedSize(44, 3 * 20 + 2 * 4);
    m_colourField->hide();
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("id%1").arg(IDC_FRAME));
    m_frame->resize(kSliderWidth, kSliderHeight);
    m_frame->hide();
    m_Selection = 0;

    // One layout for both modes, of which only one shows: the labels right of the swatches
    // (the margins keep the swatches' room), or the sliders with their labels and the mixed
    // colour right of them.
    auto* top = new QHBoxLayout(this);
    top->setSpacing(6);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(1);
    for (QLabel* l : m_labels)
        labels->addWidget(l);
    labels->addStretch(1);
    top->addLayout(labels, 1);
    auto* sliders = new QGridLayout;
    sliders->setHorizontalSpacing(0);
    sliders->setVerticalSpacing(4);
    for (int i = 0; i < 3; ++i) {
        sliders->addWidget(m_sliderLabels[i], i, 0, Qt::AlignVCenter);
        sliders->addWidget(m_sliders[i], i, 1);
    }
    top->addLayout(sliders);
    top->addWidget(m_colourField, 0, Qt::AlignTop);
}

int PaletteSelectDlg::LabelsWidth() const
{
    int widest = 0;
    for (const QLabel* l : m_labels)
        widest = std::max(widest, l->minimumWidth());
    // The strip right of the swatches is 64 pixels unless the font needs more for "Green: 255".
    return std::max(kLabelsWidth, widest + 4);
}

int PaletteSelectDlg::Columns() const
{
    if (m_Count <= 0 || m_Rows <= 0)
        return 0;
    // Counts that do not fill whole rows get a last, partial column rather than hidden entries.
    return (m_Count + m_Rows - 1) / m_Rows;
}

Color PaletteSelectDlg::CurrentColour() const
{
    if (m_Count < 0)
        return Color(m_Selection) & 0xFFFFFF;
    if (m_Selection >= 0 && m_Selection < m_Count)
        return m_Table[size_t(m_Selection)];
    return 0;
}

void PaletteSelectDlg::SetColours(std::span<const Color> table, int count)
{
    if (count < 0) {
        m_Count = -1;
        for (QLabel* l : m_labels)
            l->hide();
        for (int i = 0; i < 3; ++i) {
            m_sliders[i]->show();
            m_sliderLabels[i]->show();
        }
        m_colourField->show();
        m_Selection = int(gfx::rgb(m_sliders[0]->value(), m_sliders[1]->value(), m_sliders[2]->value()));
        static_cast<ColourField*>(m_colourField)->colour = Color(m_Selection);
        // The sliders' row and the colour fill the frame's size exactly.
        layout()->setContentsMargins(4, 4, 6, 8);
        setFixedSize(m_frame->size());
        layout()->activate();
        update();
        return;
    }
    m_Count = std::clamp(std::min<int>(count, int(table.size())), 0, 256);
    m_Table.fill(0);
    std::copy_n(table.begin(), m_Count, m_Table.begin());
    m_Selection = 0;
    for (int i = 0; i < 3; ++i) {
        m_sliders[i]->hide();
        m_sliderLabels[i]->hide();
    }
    m_colourField->hide();
    for (QLabel* l : m_labels)
        l->show();
    switch (m_Count) {
    case 2:
    case 4: m_Rows = 1; break;
    case 8: m_Rows = 2; break;
    case 16: m_Rows = 4; break;
    case 256: m_Rows = 16; break;
    default: m_Rows = 8; break;
    }
    const int width = Columns() * kSwatch + LabelsWidth();
    const int height = std::max(64, m_Rows * kSwatch + 1);
    layout()->setContentsMargins(Columns() * kSwatch + 4, 2, 0, 0);
    setFixedSize(width, height);
    layout()->activate();
    DrawSwatches();
}

void PaletteSelectDlg::ReplaceTable(std::span<const Color> table)
{
    if (m_Count <= 0)
        return;
    std::copy_n(table.begin(), std::min<size_t>(size_t(m_Count), table.size()), m_Table.begin());
    DrawSwatches();
}

void PaletteSelectDlg::DrawSwatches()
{
    const int columns = Columns();
    if (columns <= 0)
        return;
    // In the screen's own dots: the lines between the swatches and the selection's frame
    // are one screen dot wide, on the logical swatch lines.
    const double d = screendots::ratioOf(*this);
    auto at = [d](int logical) { return screendots::edge(logical, d); };
    m_swatches = gfx::Bitmap(at(columns * kSwatch) + 1, at(m_Rows * kSwatch) + 1, offscreenDepth());
    gfx::fillRect(m_swatches, m_swatches.rect(), kBlack);
    const int selColumn = m_Selection % columns, selRow = m_Selection / columns;
    gfx::fillRect(m_swatches,
                  gfx::Rect::fromEdges(at(selColumn * kSwatch), at(selRow * kSwatch), at((selColumn + 1) * kSwatch) + 1,
                                       at((selRow + 1) * kSwatch) + 1),
                  kWhite);
    for (int row = 0; row < m_Rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const int i = row * columns + column;
            if (i >= m_Count)
                continue;
            gfx::fillRect(m_swatches,
                          gfx::Rect::fromEdges(at(column * kSwatch) + 1, at(row * kSwatch) + 1,
                                               at((column + 1) * kSwatch), at((row + 1) * kSwatch)),
                          m_Table[size_t(i)]);
        }
    UpdateLabels();
    update();
}

void PaletteSelectDlg::UpdateLabels()
{
    const Color c = CurrentColour();
    m_labels[0]->setText(QStringLiteral("Index: %1").arg(m_Selection));
    m_labels[1]->setText(QStringLiteral("Red: %1").arg(gfx::redOf(c)));
    m_labels[2]->setText(QStringLiteral("Green: %1").arg(gfx::greenOf(c)));
    m_labels[3]->setText(QStringLiteral("Blue: %1").arg(gfx::blueOf(c)));
}

void PaletteSelectDlg::OnSlider()
{
    if (m_Count >= 0)
        return;
    m_Selection = int(gfx::rgb(m_sliders[0]->value(), m_sliders[1]->value(), m_sliders[2]->value()));
    static_cast<ColourField*>(m_colourField)->colour = Color(m_Selection);
    m_colourField->update();
}

void PaletteSelectDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (m_Count > 0 && !m_swatches.isNull()) {
        QPainter p(this);
        // The swatches hold the screen's own dots: laid on them one to one.
        screendots::paint(p, m_swatches.displayImage(), screendots::ratioOf(*this));
    }
}

// A window system that gives the palette the keyboard all the same (a Wayland compositor
// does on a click) has the keys go on to the editor, where the user means them.
void PaletteSelectDlg::keyPressEvent(QKeyEvent* event)
{
    if (!forwardToOwner(event))
        QDialog::keyPressEvent(event);
}

void PaletteSelectDlg::keyReleaseEvent(QKeyEvent* event)
{
    if (!forwardToOwner(event))
        QDialog::keyReleaseEvent(event);
}

bool PaletteSelectDlg::forwardToOwner(QKeyEvent* event)
{
    QWidget* owner = parentWidget();
    if (!owner)
        return false;
    QWidget* target = owner->focusWidget() ? owner->focusWidget() : owner;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                   event->nativeModifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
    QCoreApplication::sendEvent(target, &copy);
    event->setAccepted(true);
    return true;
}

void PaletteSelectDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_Count <= 0)
        return;
    const QPoint pt = screendots::logicalDot(event->position());
    const int columns = Columns();
    // Only a press on a swatch picks: the strip right of the last column belongs to the
    // labels, and cells past the table's end hold no entry.
    if (pt.x() < 0 || pt.y() < 0 || pt.x() >= columns * kSwatch || pt.y() >= m_Rows * kSwatch)
        return;
    const int index = pt.x() / kSwatch + columns * (pt.y() / kSwatch);
    if (index >= m_Count)
        return;
    m_Selection = index;
    DrawSwatches();
}

// ---- palette editor ------------------------------------------------------------------------

PaletteEditorDlg::PaletteEditorDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Palette Editor"));
    setObjectName(QStringLiteral("id151"));
    readSwatchCells(this, kSwatch, [this] { return Columns(); }, m_Count, m_Table, [](int) { return false; });
    setMouseTracking(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("id2"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &PaletteEditorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &PaletteEditorDlg::reject);
    // The buttons stand right of the swatches: the left margin keeps the swatches' room.
    auto* buttons = new QVBoxLayout(this);
    buttons->setSpacing(5);
    for (QPushButton* b : {ok, cancel}) {
        b->setFixedSize(75, 23);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
}

int PaletteEditorDlg::Columns() const
{
    if (m_Count <= 0 || m_Rows <= 0)
        return 0;
    return (m_Count + m_Rows - 1) / m_Rows;
}

int PaletteEditorDlg::CellAt(int x, int y) const
{
    const int columns = Columns();
    if (x < 0 || y < 0 || columns <= 0)
        return -1;
    // The hit test follows the drawn grid, so that tables of fewer than 16 entries per row
    // edit the swatch the user clicked.
    const int column = x / kSwatch, row = y / kSwatch;
    if (column >= columns || row >= m_Rows)
        return -1;
    const int cell = column + row * columns;
    return cell < m_Count ? cell : -1;
}

void PaletteEditorDlg::Layout()
{
    m_Count = std::clamp(m_Count, 0, 256);
    m_Rows = std::max(1, (m_Count + 15) / 16);
    const int width = std::max(Columns(), 1) * kSwatch + 1;
    const int height = m_Rows * kSwatch + 1;
    layout()->setContentsMargins(width + 8, 8, 8, 0);
    setFixedSize(width + 8 + 75 + 8, std::max(height, 67));
    layout()->activate();
}

void PaletteEditorDlg::showEvent(QShowEvent* event)
{
    Layout();
    DrawSwatches(-1);
    QDialog::showEvent(event);
}

void PaletteEditorDlg::DrawSwatches(int hoverCell)
{
    if (m_canvas.isNull() || m_Rows != std::max(1, (m_Count + 15) / 16))
        Layout();
    const int columns = std::max(Columns(), 1);
    m_canvas = gfx::Bitmap(columns * kSwatch + 1, m_Rows * kSwatch + 1, offscreenDepth());
    gfx::fillRect(m_canvas, m_canvas.rect(), kBlack);
    for (int row = 0; row < m_Rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const int i = row * columns + column;
            if (i < m_Count)
                gfx::fillRect(m_canvas, {column * kSwatch + 1, row * kSwatch + 1, kSwatch - 1, kSwatch - 1},
                              m_Table[size_t(i)]);
        }
    m_hover = hoverCell;
    if (hoverCell >= 0)
        gfx::frameRect(m_canvas, {hoverCell % columns * kSwatch, hoverCell / columns * kSwatch, kSwatch + 1, kSwatch + 1},
                       kWhite);
    update();
}

void PaletteEditorDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_canvas.isNull()) {
        QPainter p(this);
        p.drawImage(0, 0, m_canvas.displayImage());
    }
}

void PaletteEditorDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = screendots::logicalDot(event->position());
    const int cell = CellAt(pt.x(), pt.y());
    if (cell >= 0)
        DrawSwatches(cell);
}

void PaletteEditorDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pt = screendots::logicalDot(event->position());
    const int cell = CellAt(pt.x(), pt.y());
    if (cell < 0)
        return;
    const Color old = m_Table[size_t(cell)];
    const std::optional<uint32_t> chosen = ui::host().chooseColour(this, old);
    if (!chosen)
        return;
    const Color colour = *chosen & 0xFFFFFF;
    if (colour != old)
        m_Changed = true;
    m_Table[size_t(cell)] = colour;
    DrawSwatches(m_hover);
}

void PaletteEditorDlg::accept()
{
    if (m_Changed)
        QDialog::accept();
    else
        QDialog::reject();
}

} // namespace tolva::mapedit
