#include "mapedit/TolvaMapToolPanel.h"

#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace mapedit;

namespace {
// The frame 1094: the preview square stretched over the whole frame.
class PreviewFrame final : public QWidget {
public:
    explicit PreviewFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("id%1").arg(IDC_TOOL_PREVIEW));
        setAccessibleName(QString());
        setFixedSize(64, 64);
    }
    void setPicture(const tolva::gfx::Bitmap& picture)
    {
        m_image = picture.isNull() ? QImage() : picture.displayImage().copy();
        update();
    }
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_image.isNull())
            p.fillRect(rect(), palette().window());
        else
            p.drawImage(rect(), m_image);
    }

private:
    QImage m_image;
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

void TolvaMapToolPanel::SetPreview(const tolva::gfx::Bitmap& picture)
{
    static_cast<PreviewFrame*>(m_preview)->setPicture(picture);
}

QImage TolvaMapToolPanel::previewImage() const { return static_cast<PreviewFrame*>(m_preview)->image(); }
