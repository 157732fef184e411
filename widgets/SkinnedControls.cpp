/*
 * Both controls draw their whole look into a new 32-bit bitmap on each paint and copy it to the
 * widget at (0, 0). They use the skin given at construction, otherwise the main window's at paint
 * time; without a usable skin only the background fill shows. Hover is set on enter and cleared on
 * leave. The check box toggles on a left release and emits toggled. The button passes m_UserValue
 * to plain function callbacks on left press, left release and destruction.
 */
#include "widgets/SkinnedControls.h"

#include "widgets/MainWindowLink.h"
#include "model/TolvaBitMap.h"
#include "platform/text.h"

#include <QMouseEvent>
#include <QPainter>

using namespace tolva;
using namespace tolva::model;

namespace tolva::widgets {

namespace {
constexpr int kBoxSize = 12;
const gfx::Font kButtonFont{"MS Shell Dlg", 11};

void present(QWidget& widget, const gfx::Bitmap& picture)
{
    QPainter painter(&widget);
    painter.drawImage(0, 0, picture.displayImage());
}
} // namespace

// This is null while there is no main window.
const TolvaBitMap* CurrentSkinImage() { return g_MainDlg ? &g_MainDlg->skinImage() : nullptr; }

int VexaCheckBox::SkinCellX(bool hovered, bool disabled, bool checked)
{
    // For example, hovered and checked gives 64 + 12 + 48 = 124; disabled and checked gives 64 +
    // 24 + 48 = 136.
    return 64 + (hovered ? 12 : 0) + (disabled ? 24 : 0) + (checked ? 48 : 0);
}

VexaCheckBox::VexaCheckBox(QWidget* parent, const QString& accessibleName, const TolvaBitMap* skin)
    : QWidget(parent), m_skin(skin)
{
    // The size is fixed at 12 x 12, so the skin cell is drawn at its own size.
    setFixedSize(kBoxSize, kBoxSize);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(accessibleName);
}

gfx::Bitmap VexaCheckBox::DrawCheckBox() const
{
    gfx::Bitmap picture(width(), height(), 32);
    gfx::fillRect(picture, picture.rect(), gfx::rgb(240, 240, 240));
    const TolvaBitMap* skin = m_skin ? m_skin : CurrentSkinImage();
    if (skin && !skin->IsNull()) {
        const int x = SkinCellX(m_Hovered, !isEnabled(), m_Checked);
        // DrawStretched is called through a non-const pointer, hence the cast.
        const_cast<TolvaBitMap*>(skin)->DrawStretched(x, 0, kBoxSize, kBoxSize, picture, 0, 0, width(), height(),
                                                      true);
    }
    return picture;
}

void VexaCheckBox::paintEvent(QPaintEvent*) { present(*this, DrawCheckBox()); }

void VexaCheckBox::enterEvent(QEnterEvent*)
{
    // Enter repaints only when the hover state changes; leave always repaints.
    if (!m_Hovered) {
        m_Hovered = true;
        update();
    }
}

void VexaCheckBox::leaveEvent(QEvent*)
{
    m_Hovered = false;
    update();
}

void VexaCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release toggles; other buttons do nothing.
    if (event->button() != Qt::LeftButton)
        return;
    // The box toggles on release, wherever the press was.
    m_Checked = !m_Checked;
    update();
    emit toggled(m_Checked);
}

VexaButton::VexaButton(QWidget* parent, const TolvaBitMap* skin) : QWidget(parent), m_skin(skin)
{
    // This is only a start size; SetText resizes the button to fit its caption.
    resize(kBoxSize, kBoxSize);
    setAttribute(Qt::WA_Hover);
}

VexaButton::~VexaButton()
{
    // The destroy callback runs inside the destructor with the current user value.
    if (m_OnDestroy)
        m_OnDestroy(m_UserValue);
}

void VexaButton::SetText(const std::string& caption)
{
    m_Caption = caption;
    // For example, text 40 x 13 makes the button 54 x 21.
    m_TextSize = QSize(gfx::textWidth(kButtonFont, caption), gfx::textHeight(kButtonFont));
    resize(m_TextSize.width() + 14, m_TextSize.height() + 8);
    setAccessibleName(text::fromBytes(caption));
}

gfx::Bitmap VexaButton::DrawButton() const
{
    const int w = width(), h = height();
    gfx::Bitmap picture(w, h, 32);
    gfx::fillRect(picture, picture.rect(), gfx::rgb(25, 33, 66));
    const TolvaBitMap* skin = m_skin ? m_skin : CurrentSkinImage();
    if (skin && !skin->IsNull()) {
        const gfx::Bitmap& src = skin->bitmap();
        const int py = m_Hovered ? 97 : 84;
        // Nine slices of the 13 x 13 patch: 6-pixel corners, 1-pixel edges, 1-pixel centre.
        const int sx[3] = {0, 6, 7}, sw[3] = {6, 1, 6};
        // Corners take 6 pixels at each end and the middle stretches over w - 12. For example, w =
        // 60 gives columns at 0, 6 and 54, 6, 48 and 6 wide. Source rows reuse the column offsets
        // below py, so the normal (84) and hovered (97) patches are 13 pixels apart.
        const int dx[3] = {0, 6, w - 6}, dw[3] = {6, w - 12, 6};
        const int dy[3] = {0, 6, h - 6}, dh[3] = {6, h - 12, 6};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // A middle slice of zero or negative size, as on a button 12 or fewer pixels
                // across, is skipped.
                if (dw[col] <= 0 || dh[row] <= 0)
                    continue;
                gfx::stretch(picture, {dx[col], dy[row], dw[col], dh[row]}, src,
                             {sx[col], py + sx[row], sw[col], sw[row]});
            }
    }
    // The caption is centred with integer halves of the button and text sizes.
    if (!m_Caption.empty())
        gfx::drawText(picture, picture.rect(), w / 2 - m_TextSize.width() / 2, h / 2 - m_TextSize.height() / 2,
                      m_Caption, kButtonFont, gfx::rgb(255, 255, 255));
    return picture;
}

void VexaButton::paintEvent(QPaintEvent*) { present(*this, DrawButton()); }

void VexaButton::enterEvent(QEnterEvent*)
{
    if (!m_Hovered) {
        m_Hovered = true;
        update();
    }
}

void VexaButton::leaveEvent(QEvent*)
{
    m_Hovered = false;
    update();
}

void VexaButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // No pressed state is stored, so the repaint after the callback still shows the hover look.
    if (m_OnPress)
        m_OnPress(m_UserValue);
    update();
}

void VexaButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_OnRelease)
        m_OnRelease(m_UserValue);
    update();
}

} // namespace tolva::widgets
