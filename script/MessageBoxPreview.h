#pragma once
// The text-box preview: plays one event of a script the way the game's message box shows
// it, at twice the game's scale. It interprets the commands that drive the box (open,
// clear, close, key and timed waits, the yes/no question, faces, instant text, jumps, end),
// types the text with the typing sound and scrolls lines up when the box is full; every
// other command is skipped by its argument count from the live catalogues.
//
// The interpreter ticks every 16 ms while the window is shown; Step() is one tick, so
// tests drive it without a timer.
#include "platform/gfx.h"
#include "model/TolvaBitMap.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QTimer;
namespace tolva::widgets {
class VexaCheckBox;
}

namespace tolva::script {

class CMessageBoxPreview final : public QWidget {
    Q_OBJECT
public:
    // Key bits of keysHeld().
    enum Key : uint32_t { KEY_Z = 1, KEY_X = 2, KEY_LEFT = 4, KEY_RIGHT = 8 };
    enum Mode : int { MODE_IDLE = 0, MODE_RUNNING = 1, MODE_KEY = 2, MODE_SCROLL = 3, MODE_TICKS = 4, MODE_YESNO = 6 };
    static constexpr int kWidth = 488, kHeight = 128;
    static constexpr int kLineWidth = 432, kLineHeight = 32;
    static constexpr int kColumns = 35;

    explicit CMessageBoxPreview(QWidget* parent = nullptr);
    ~CMessageBoxPreview() override;

    // Restarts at event n: the box empties and typing starts after the event's header line.
    void JumpToEvent(int n);
    // The character at a text position (0 outside the text).
    unsigned char GetChar(int position);
    // Four characters taken as decimal digits without any check.
    int ReadNumber(int position);
    // One tick of the interpreter.
    void Step();
    // Composes the whole picture of the preview (the size of the window in the screen's
    // dots, screenDots() per logical dot) into dc.
    void DrawScene(tolva::gfx::Bitmap& dc);
    // The picture in the screen's own dots, as the window shows it.
    tolva::gfx::Bitmap RenderScene();
    double screenDots() const { return m_Dots; }
    int GetTextWidth(std::string_view text) const;

    // The script: the preview runs only while rawText is set. With boundEdit set the
    // characters come from it (its text as the script's bytes, line breaks as LF), copied
    // again on the next read; markTextStale asks for another copy after the text changed.
    void setScript(const std::string* rawText, std::function<const std::string&()> boundEdit = {})
    {
        m_RawText = rawText;
        m_BoundEdit = std::move(boundEdit);
        m_TextStale = true;
    }
    void markTextStale() { m_TextStale = true; }

    // The keys held down (Key bits); the presses are found from them at each tick.
    uint32_t keysHeld() const { return m_KeysHeld; }
    void setKeysHeld(uint32_t keys) { m_KeysHeld = keys; }
    // No key held, pressed or held before.
    void clearKeys() { m_KeysHeld = m_KeysPressed = m_KeysPrevious = 0; }
    // > 0: commands still to run at once, without waits or sounds; < 0: silent (no waits,
    // no sounds) until restarted; 0: normal.
    int fastForward() const { return m_FastForward; }
    void setFastForward(int commands) { m_FastForward = commands; }
    int mode() const { return m_Mode; }
    void setMode(int mode) { m_Mode = mode; }

    int m_Position = 0;
    int m_Event = 0;
    uint8_t m_Flags = 0;          // bit 0 box open, bit 4 instant text
    int m_Line = 0;
    int m_Column = 0;
    int m_InstantX = 0;
    std::array<int, 4> m_LineY{0, 16, 32, 48};
    std::array<tolva::gfx::Bitmap, 4> m_LinePictures;   // in the screen's dots
    int m_ClipLeft = 14;
    int m_TextTop = 25;
    int m_Face = 0;
    int m_FaceSlide = 14336;
    int m_Wait = 0;
    int m_WaitTarget = 0;
    int m_YesNoEvent = 0;
    int m_YesNoChoice = 0;
    bool m_CursorVisible = false;
    uint8_t m_BlinkCounter = 0;

    widgets::VexaCheckBox* fastTextBox() const { return m_FastTextBox; }
    bool timerRunning() const;
    // Where the sounds go (the sound-effect slot number); the default plays it through
    // the sound preview of the audio side, null plays nothing.
    void setPlaySound(std::function<void(int)> play) { m_PlaySound = std::move(play); }
    // The skin the yes/no box is drawn from; null takes the main window's.
    void setSkin(const model::TolvaBitMap* skin) { m_Skin = skin; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    static constexpr uint8_t kBoxOpen = 0x01, kInstantText = 0x10;
    void ClearLines();
    void BeginScrollIfFull();
    void DrawLineText(int x, int y, std::string_view text, tolva::gfx::Color colour, int slot);
    // Takes the screen's dots per logical dot, where it changed since the last picture.
    void FollowScreen();
    // A logical rectangle in the screen's dots.
    tolva::gfx::Rect ScreenRect(tolva::gfx::Rect logical) const;
    void PositionCheckBox();
    void playSound(int n);
    // One pass of the running mode: up to 100 items.
    void runItems();
    // A command at the position: true when it ends the pass.
    bool runCommand();
    bool keyBit(int key, uint32_t& bit) const;

    const std::string* m_RawText = nullptr;
    std::function<const std::string&()> m_BoundEdit;
    std::string m_TextCopy;
    bool m_TextStale = true;
    uint32_t m_KeysHeld = 0, m_KeysPressed = 0, m_KeysPrevious = 0;
    int m_FastForward = 0;
    int m_Mode = MODE_RUNNING;
    std::function<void(int)> m_PlaySound;
    const model::TolvaBitMap* m_Skin = nullptr;

    model::TolvaBitMap m_FrameImage;
    tolva::gfx::Bitmap m_BulletImage;
    tolva::gfx::Bitmap m_Backdrop;
    std::map<std::string, std::unique_ptr<tolva::gfx::Bitmap>> m_Glyphs;   // typed characters, drawn once
    tolva::gfx::Font m_Font;         // the game's measure of the text
    tolva::gfx::Font m_ScreenFont;   // the text as drawn, in the screen's dots
    double m_Dots = 1;
    widgets::VexaCheckBox* m_FastTextBox = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace tolva::script
