#pragma once
// The tile-type pop-up: the 256 tile-type icons under the pointer; a release on one picks
// its type, anything else closes the pop-up with none.
#include "platform/gfx.h"

#include <QDialog>
#include <QPoint>

namespace tolva::mapedit {

class TileTypeSelectDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TileTypeSelectDlg(QWidget* parent = nullptr);

    QPoint m_Pos;          // screen point where the pop-up appears
    int m_Selected = -1;   // the chosen tile type
    int m_CellSize = 0;

    const tolva::gfx::Bitmap& Canvas() const { return m_canvas; }

public slots:
    void accept() override;   // Enter does nothing; a release on an icon ends with OK

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Compose();
    tolva::gfx::Bitmap m_canvas;
    bool m_choosing = false;
};

}   // namespace tolva::mapedit
