#pragma once
// The "Options" dialog: edits the editor settings g_Options, with a live preview of the
// tile-type overlay opacity; OK stores every control and writes the settings file.
#include <QDialog>
#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace tolva::app {

// What the user is told when a mod folder's path is longer than the settings keep for the
// start-up mod.
QString StartupPathTooLongText(const std::string& folder);

// Frame 1171: the text "Testing Transparency" under a black veil as opaque as the slider.
class OpacityPreview final : public QWidget {
    Q_OBJECT
public:
    explicit OpacityPreview(QWidget* parent = nullptr);
    void setOpacity(int alpha);   // 0..255
    int opacity() const { return m_alpha; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_alpha = 0;
};

class OptionsDlg final : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDlg(QWidget* parent = nullptr);

public slots:
    void accept() override;   // OK: store everything, clear the read-only option, save

private:
    void OnInitDialog();
    void OnStartupModButton();
    void showStartupMod();
    void OnOpacityChanged(int value);

    QComboBox* m_zoom;
    QRadioButton* m_wheelZoom;
    QRadioButton* m_wheelScroll;
    QCheckBox* m_separateTileset;
    QComboBox* m_tilesetZoom;
    QSlider* m_opacity;
    QLabel* m_opacityValue;
    OpacityPreview* m_preview;
    QLineEdit* m_colorDepth;
    QCheckBox* m_compileRelease;
    QCheckBox* m_editRects;
    QCheckBox* m_playSound;
    QLabel* m_startupMod;
    QPushButton* m_startupButton;
    QCheckBox* m_focusMap;
    QCheckBox* m_maximizeMap;
    QCheckBox* m_syncTools;
};

} // namespace tolva::app
