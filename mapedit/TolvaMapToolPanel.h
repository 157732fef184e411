#pragma once
// The tile tool panel of a map editor: the tools "Draw", "Fill", "Rectangle" and
// "Replace", the preview of the tileset selection and "Show Tileset".
#include "platform/gfx.h"

#include <QWidget>

class QRadioButton;

namespace tolva::mapedit {

class TolvaMapEditDlg;

enum ToolId : int { IDC_TOOL_DRAW = 1090, IDC_TOOL_FILL = 1091, IDC_TOOL_RECTANGLE = 1092, IDC_TOOL_REPLACE = 1093,
                    IDC_TOOL_PREVIEW = 1094, IDC_SHOW_TILESET = 1122 };
enum class Tool { Draw, Fill, Rectangle, Replace };

class TolvaMapToolPanel final : public QWidget {
    Q_OBJECT
public:
    TolvaMapToolPanel(TolvaMapEditDlg* editor, QWidget* parent);
    mapedit::Tool CheckedTool() const;
    void CheckTool(mapedit::Tool tool);
    // The selection of the picture, centred in a magenta square, stretched over the preview
    // frame; a null picture leaves the frame empty. Only the frame's own dots are kept.
    void SetPreview(const tolva::gfx::Bitmap& picture, tolva::gfx::Rect selection);
    QWidget* previewFrame() const { return m_preview; }
    // What the frame shows (its own size; null when empty).
    QImage previewImage() const;

private:
    TolvaMapEditDlg* m_pMapEditor;
    QRadioButton* m_tools[4] = {};
    QWidget* m_preview = nullptr;
};

} // namespace tolva::mapedit
