#pragma once
// The two palette windows of the picture editors: the floating palette that picks the
// painting colour (a grid of colour-table swatches, or three sliders for pictures without a
// table), and the modal editor of a colour table.
#include "platform/gfx.h"

#include <QDialog>
#include <array>
#include <span>

class QLabel;
class QSlider;
class QWidget;

namespace tolva::mapedit {

class PaletteSelectDlg final : public QDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_INDEX = 1125, IDC_RED = 1126, IDC_GREEN = 1127, IDC_BLUE = 1128,
        IDC_SLIDER_BLUE = 1173, IDC_SLIDER_GREEN = 1174, IDC_SLIDER_RED = 1175, IDC_COLOUR = 1176,
        IDC_RED_LABEL = 1177, IDC_GREEN_LABEL = 1178, IDC_BLUE_LABEL = 1179, IDC_FRAME = 1180,
    };
    static constexpr int kSwatch = 12;
    static constexpr int kLabelsWidth = 64;

    explicit PaletteSelectDlg(QWidget* owner);

    // count -1 switches to the sliders; otherwise the first count entries (at most 256) of
    // the table are shown and entry 0 is selected.
    void SetColours(std::span<const tolva::gfx::Color> table, int count);
    // Replaces the shown table's entries, keeping the selection.
    void ReplaceTable(std::span<const tolva::gfx::Color> table);

    // With a table: the selected index; with the sliders: the mixed colour.
    int m_Count = 0;
    std::array<tolva::gfx::Color, 256> m_Table{};
    int m_Rows = 1;
    int m_Selection = 0;

    int Columns() const;
    // The width of the strip right of the swatches that holds the four labels.
    int LabelsWidth() const;
    bool HasTable() const { return m_Count > 0; }
    // The painting colour: the selected entry's colour, or the sliders' mix.
    tolva::gfx::Color CurrentColour() const;
    // The swatch grid as last drawn (table mode).
    const tolva::gfx::Bitmap& Swatches() const { return m_swatches; }

public slots:
    void accept() override {}   // Enter does nothing
    void reject() override {}   // nor Escape

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Hands a key given to the palette to its editor; false without an editor.
    bool forwardToOwner(QKeyEvent* event);
    void DrawSwatches();
    void UpdateLabels();
    void OnSlider();

    QLabel* m_labels[4];
    QSlider* m_sliders[3];   // red, green, blue
    QLabel* m_sliderLabels[3];
    QWidget* m_colourField;
    QWidget* m_frame;
    tolva::gfx::Bitmap m_swatches;
};

class PaletteEditorDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSwatch = 16;

    explicit PaletteEditorDlg(QWidget* parent = nullptr);

    // Set by the caller before running; read back after OK.
    bool m_Changed = false;
    int m_Count = 0;
    std::array<tolva::gfx::Color, 256> m_Table{};
    int m_Rows = 1;

    int Columns() const;
    // The swatches as last drawn, with the hover frame.
    const tolva::gfx::Bitmap& Canvas() const { return m_canvas; }
    // The entry under a client point, or -1.
    int CellAt(int x, int y) const;

public slots:
    void accept() override;   // OK without a change ends as Cancel

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawSwatches(int hoverCell);
    void Layout();

    tolva::gfx::Bitmap m_canvas;
    int m_hover = -1;
};

} // namespace tolva::mapedit
