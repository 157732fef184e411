#pragma once
// The dot-painting editor of one picture (a sprite sheet or a background): the picture
// zoomed and scrolled with an optional grid; single dots painted in the floating palette's
// colour; canvas resize, colour-table edit and save to the file the picture came from.
#include "mapedit/PictureEditorBase.h"

#include <string>

namespace tolva::mapedit {

class PBMEditorDlg final : public PictureEditorBase {
    Q_OBJECT
public:
    // Template 148: the resizable window with menu 146.
    explicit PBMEditorDlg(int templateId = 148, QWidget* parent = nullptr);

    std::string m_Title = "PBM Editor";
    model::TolvaBitMap m_Image;

    void Draw() override;
    // A left press (or a move with the left button held) at a view point: paints one dot.
    void PaintAt(QPointF p);

protected:
    model::TolvaBitMap& Picture() override { return m_Image; }
    bool SaveFiles() override;
    void OnResize() override;
    void OnLeftPress(QPointF p) override { PaintAt(p); }
    void OnInitDialog() override;
};

} // namespace tolva::mapedit
