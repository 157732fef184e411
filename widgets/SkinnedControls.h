#pragma once
// Two small controls drawn from pieces of the main window's skin picture: a 12 x 12 check
// box with hover, disabled and checked looks, and a nine-slice button with a centred white
// caption and press, release and destruction callbacks.
#include "platform/gfx.h"

#include <QWidget>
#include <cstdint>
#include <string>

namespace tolva::model {
class TolvaBitMap;
}

namespace tolva::widgets {

// The skin the controls draw from: the main window's skin picture while there is one.
const model::TolvaBitMap* CurrentSkinImage();

class VexaCheckBox final : public QWidget {
    Q_OBJECT
public:
    // skin: the picture to draw from; null takes the main window's. accessibleName is what
    // assistive tools read for the box, which shows no text of its own.
    explicit VexaCheckBox(QWidget* parent, const QString& accessibleName = QStringLiteral("Check box"),
                          const model::TolvaBitMap* skin = nullptr);

    bool m_Hovered = false;
    bool m_Checked = false;   // the owner reads it directly

    // Draws the box's look for its current state into a picture of the window's size.
    tolva::gfx::Bitmap DrawCheckBox() const;
    // The x of the skin cell for a state: 64 + 12 hovered + 24 disabled + 48 checked.
    static int SkinCellX(bool hovered, bool disabled, bool checked);

signals:
    void toggled(bool checked);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const model::TolvaBitMap* m_skin;
};

class VexaButton final : public QWidget {
    Q_OBJECT
public:
    using Callback = void (*)(int32_t);

    explicit VexaButton(QWidget* parent, const model::TolvaBitMap* skin = nullptr);
    ~VexaButton() override;

    // Stores the caption, measures it and sizes the button to the text + 14 by + 8 pixels,
    // keeping its top-left corner.
    void SetText(const std::string& caption);

    std::string m_Caption;
    QSize m_TextSize;
    bool m_Hovered = false;
    Callback m_OnDestroy = nullptr;
    Callback m_OnPress = nullptr;
    Callback m_OnRelease = nullptr;
    int32_t m_UserValue = 0;

    tolva::gfx::Bitmap DrawButton() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const model::TolvaBitMap* m_skin;
};

} // namespace tolva::widgets
