/*
 * Plays a script text through a simulated message box. A 16 ms timer calls Step, which advances a
 * mode machine with running, key-wait, scroll, tick-wait, yes/no and idle modes. In the running
 * mode, runItems types one character, or a whole run in instant mode, and runCommand carries out
 * the "<XXX" commands it meets on the way. Text comes from the bound edit callback, fetched and
 * cached until marked stale, or else from m_RawText. Typed text goes into four line pictures,
 * chosen by m_Line & 3, whose vertical offsets rotate while scrolling. DrawScene then lays the
 * backdrop, cursor, face, lines and yes/no box together in the screen's own dots, which
 * FollowScreen tracks.
 */
#include "script/MessageBoxPreview.h"

#include "widgets/ScreenDots.h"
#include "widgets/SkinnedControls.h"
#include "audio/MusicFrontEnd.h"
#include "model/EditorMod.h"
#include "model/EmbeddedResources.h"
#include "model/TscCommandInfo.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <memory>

using namespace tolva::widgets;
using namespace tolva::audio;
using namespace tolva::model;

namespace gfx = tolva::gfx;

namespace tolva::script {

namespace {
constexpr int kTickMs = 16;
constexpr int kItemsPerPass = 100;
constexpr int kFaceSlideEnd = 14336;      // 28 pixels in 1/512
constexpr int kFaceSlideStart = -17408;   // -34 pixels
// The slide moves 8 pixels per tick. From -34 it reaches 28 in eight ticks, the last step cut to 6
// by the min in Step.
constexpr int kFaceSlideStep = 4096;
// The surface index asked of g_OpenMod for the face sheet, a grid six cells wide of 48-pixel
// faces.
constexpr int kFaceSurface = 27;
// A WAI target of this value never ends: Step stops counting toward it, so only a restart or jump
// leaves the wait.
constexpr int kForEver = 9999;
constexpr gfx::Color kBackground = gfx::rgb(240, 240, 240);
// DrawLineText caches glyphs only for text drawn in exactly this colour.
constexpr gfx::Color kTextColour = gfx::rgb(255, 255, 254);
constexpr int kFontHeight = 20;

// A 1:1 keyed copy that lands only inside clip.
void copyKeyedClipped(gfx::Bitmap& dst, int dx, int dy, const gfx::Bitmap& src, gfx::Rect clip)
{
    // The source's rectangle placed at (dx, dy), cut to clip. An empty intersection draws nothing.
    const int left = std::max(dx, clip.x), top = std::max(dy, clip.y);
    const int right = std::min(dx + src.width(), clip.right()), bottom = std::min(dy + src.height(), clip.bottom());
    if (right <= left || bottom <= top)
        return;
    if (dst.bitsPerPixel() != 32 || src.bitsPerPixel() != 32) {
        // The source rectangle is offset back by (dx, dy), so clipping on the left or top skips
        // the matching source columns or rows.
        gfx::copyKeyed(dst, left, top, src, {left - dx, top - dy, right - left, bottom - top}, gfx::kKeyBlack);
        return;
    }
    // Runs on every repaint of the preview over three or four line pictures: straight
    // over the rows, black (of any alpha) left out.
    dst.detach();
    for (int y = top; y < bottom; ++y) {
        const uint32_t* from = src.row32(y - dy) + (left - dx);
        uint32_t* to = dst.row32(y) + left;
        int x = 0;
#ifdef __SSE2__
        // Four pixels at a time: the line pictures cover most of the text area.
        const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= right - left; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
            // keep is all ones in each lane whose source RGB is zero, so that lane keeps the
            // destination; the other lanes take the source pixel whole, alpha included.
            const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(s, rgbMask), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                             _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s)));
        }
#endif
        for (; x < right - left; ++x) {
            // 0u - 1 gives all ones when the source pixel is black and 0 otherwise. For example,
            // 0xFF000000 keeps the destination pixel, while 0x00000001 replaces it.
            const uint32_t keep = 0u - static_cast<uint32_t>((from[x] & 0x00FFFFFFu) == 0);
            to[x] = (from[x] & ~keep) | (to[x] & keep);
        }
    }
}
} // namespace

CMessageBoxPreview::CMessageBoxPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id230"));
    setAccessibleName(QStringLiteral("Text box preview"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The default sound hook. Tests or hosts may replace m_PlaySound; playSound skips an empty
    // one.
    m_PlaySound = [](int n) { PlaySoundPreview(3, 0, std::string(), n); };

    // OnInitDialog.
    m_ClipLeft = 14;
    m_TextTop = 25;
    m_Mode = MODE_RUNNING;
    m_TextStale = true;
    // A missing resource leaves m_FrameImage null, and DrawScene then shows only the grey ground.
    if (std::optional<std::vector<uint8_t>> png = CreateResourceStream("10", "PNG"))
        m_FrameImage.LoadFromStream(*png);
    setFixedSize(kWidth, kHeight);
    m_FastTextBox = new VexaCheckBox(this, QStringLiteral("Fast text"));
    m_FastTextBox->setObjectName(QStringLiteral("id232"));
    PositionCheckBox();
    m_Font.face = "Courier New";
    m_Font.pixelHeight = kFontHeight;
    // m_Font stays at logical size for width measuring; m_ScreenFont is rescaled by FollowScreen
    // to the screen's dots.
    m_ScreenFont = m_Font;
    // A white square with its corners cut.
    m_BulletImage = gfx::Bitmap(6, 6, 32);
    gfx::fillRect(m_BulletImage, m_BulletImage.rect(), gfx::rgb(255, 255, 255));
    for (int cx : {0, 5})
        for (int cy : {0, 5}) {
            // The four corners are keyed black, so they are left out when copied, and their two
            // neighbours along the edges take a blue tint.
            m_BulletImage.setPixel(cx, cy, gfx::kKeyBlack);
            m_BulletImage.setPixel(cx == 0 ? 1 : 4, cy, gfx::rgb(160, 180, 222));
            m_BulletImage.setPixel(cx, cy == 0 ? 1 : 4, gfx::rgb(160, 180, 222));
        }
    for (gfx::Bitmap& line : m_LinePictures)
        line = gfx::Bitmap(kLineWidth, kLineHeight, 32);
    // Logical offsets of the four line slots. DrawScene doubles them, and BeginScrollIfFull treats
    // 48 as the slot below the visible box.
    m_LineY = {0, 16, 32, 48};
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    // The timer is started in showEvent and stopped in hideEvent, so the preview only steps while
    // visible.
    connect(m_timer, &QTimer::timeout, this, [this] { Step(); });
}

CMessageBoxPreview::~CMessageBoxPreview() = default;

bool CMessageBoxPreview::timerRunning() const { return m_timer->isActive(); }

void CMessageBoxPreview::playSound(int n)
{
    if (m_PlaySound)
        m_PlaySound(n);
}

void CMessageBoxPreview::PositionCheckBox()
{
    if (m_FastTextBox)
        m_FastTextBox->move(width() - 24, height() - 24);
}

unsigned char CMessageBoxPreview::GetChar(int position)
{
    // A bound edit takes precedence over m_RawText. Its text is fetched once and reused until
    // m_TextStale is set again.
    if (m_BoundEdit) {
        if (m_TextStale) {
            m_TextCopy = m_BoundEdit();
            m_TextStale = false;
        }
        if (position < 0 || position >= static_cast<int>(m_TextCopy.size()))
            return 0;
        return static_cast<unsigned char>(m_TextCopy[static_cast<size_t>(position)]);
    }
    if (!m_RawText || position < 0 || position >= static_cast<int>(m_RawText->size()))
        return 0;
    return static_cast<unsigned char>((*m_RawText)[static_cast<size_t>(position)]);
}

int CMessageBoxPreview::ReadNumber(int position)
{
    // Read through GetChar, so a number cut short by the end of the text reads zeros
    // there rather than bytes beyond it.
    int value = 0;
    for (int i = 0; i < 4; ++i)
        value = value * 10 + (GetChar(position + i) - '0');
    return value;
}

void CMessageBoxPreview::ClearLines()
{
    m_Line = 0;
    m_Column = 0;
    m_LineY = {0, 16, 32, 48};
    for (gfx::Bitmap& line : m_LinePictures)
        gfx::fillRect(line, line.rect(), gfx::kKeyBlack);
}

void CMessageBoxPreview::BeginScrollIfFull()
{
    const size_t slot = static_cast<size_t>(m_Line & 3);
    if (m_LineY[slot] == 48) {
        m_Mode = MODE_SCROLL;
        gfx::fillRect(m_LinePictures[slot], m_LinePictures[slot].rect(), gfx::kKeyBlack);
    }
}

void CMessageBoxPreview::FollowScreen()
{
    // A no-op while the ratio is unchanged, so DrawLineText and RenderScene can call it on every
    // draw.
    const double d = screendots::ratioOf(*this);
    if (d == m_Dots)
        return;
    m_Dots = d;
    // The lines typed so far keep their dots, laid on the new screen's; what is typed from
    // now on is drawn at its resolution.
    for (gfx::Bitmap& line : m_LinePictures) {
        gfx::Bitmap resized(screendots::length(kLineWidth, d), screendots::length(kLineHeight, d), 32);
        gfx::stretch(resized, resized.rect(), line, line.rect());
        line = std::move(resized);
    }
    m_ScreenFont.pixelHeight = int(std::lround(kFontHeight * d));
    // Cached glyphs and the backdrop were drawn at the old ratio; clearing them makes DrawLineText
    // and DrawScene rebuild them.
    m_Glyphs.clear();
    m_Backdrop = gfx::Bitmap();
}

gfx::Rect CMessageBoxPreview::ScreenRect(gfx::Rect logical) const
{
    // Converts each edge on its own rather than the width, so rectangles that touch in logical
    // dots still touch in screen dots.
    return gfx::Rect::fromEdges(screendots::edge(logical.x, m_Dots), screendots::edge(logical.y, m_Dots),
                                screendots::edge(logical.right(), m_Dots), screendots::edge(logical.bottom(), m_Dots));
}

void CMessageBoxPreview::DrawLineText(int x, int y, std::string_view text, gfx::Color colour, int slot)
{
    FollowScreen();
    gfx::Bitmap& line = m_LinePictures[static_cast<size_t>(slot & 3)];
    // x and y are in half logical dots. runItems passes m_Column * 6, so each column is 12 logical
    // dots wide, matching the cursor step in DrawScene.
    const int left = screendots::edge(2 * x, m_Dots), top = screendots::edge(2 * y, m_Dots);
    if (!text.empty() && text.front() == '=') {
        // A line starting with '=' shows only the bullet, 12 logical dots square and 4 below the
        // line top; the rest of the text is not drawn.
        gfx::stretch(line, ScreenRect({2 * x, 2 * y + 4, 12, 12}), m_BulletImage, m_BulletImage.rect());
    } else if (text.size() <= 2 && colour == kTextColour) {
        // A typed character: drawn once onto black and kept, since typing draws one
        // character every tick.
        std::unique_ptr<gfx::Bitmap>& glyph = m_Glyphs[std::string(text)];
        if (!glyph) {
            // The glyph bitmap is 8 dots wider than the text, at least 1, and one full line high,
            // so it is copied to the line picture at the line's top.
            const int w = std::max(1, gfx::textWidth(m_ScreenFont, text) + screendots::edge(8, m_Dots));
            glyph = std::make_unique<gfx::Bitmap>(w, screendots::length(kLineHeight, m_Dots), 32);
            gfx::drawText(*glyph, glyph->rect(), 0, 0, text, m_ScreenFont, colour);
        }
        copyKeyedClipped(line, left, top, *glyph, line.rect());
    } else {
        gfx::drawText(line, line.rect(), left, top, text, m_ScreenFont, colour);
    }
    update();
}

int CMessageBoxPreview::GetTextWidth(std::string_view text) const { return gfx::textWidth(m_Font, text); }

void CMessageBoxPreview::JumpToEvent(int n)
{
    // Resets typing state so the event starts in a fresh box; flags such as box-open and instant
    // text are cleared with m_Flags.
    m_Mode = MODE_RUNNING;
    m_Line = 0;
    m_Column = 0;
    // With m_Wait at 4, the first running tick adds 1 and reaches the threshold, so typing starts
    // at once.
    m_Wait = 4;
    m_Flags = 0;
    m_BlinkCounter = 0;
    m_Face = 0;
    m_Event = n;
    m_ClipLeft = 28;
    m_TextTop = 20;
    for (gfx::Bitmap& line : m_LinePictures)
        gfx::fillRect(line, line.rect(), gfx::kKeyBlack);

    int p = 0;
    bool found = false;
    if (m_BoundEdit) {
        GetChar(0);   // refreshes the copy when stale
        char header[16];
        // For example, n = 90 searches for "#0090".
        std::snprintf(header, sizeof header, "#%04d", n);
        const size_t at = m_TextCopy.find(header);
        // An event the text lacks starts the preview at the beginning of the text.
        if (at != std::string::npos) {
            p = static_cast<int>(at);
            found = true;
        }
    } else {
        const int length = m_RawText ? static_cast<int>(m_RawText->size()) : 0;
        // The raw text is scanned for '#' in order and stops at the first larger number. If none
        // matches or is larger, p ends at the length and nothing is typed.
        for (p = 0; p < length; ++p) {
            if (GetChar(p) != '#')
                continue;
            const int number = ReadNumber(p + 1);
            if (number == n) {
                found = true;
                break;
            }
            if (number > n) {
                ++p;   // types from just after the '#' of the larger event
                break;
            }
        }
    }
    if (found) {
        // A found event skips the rest of its header line, so typing starts on the line after
        // "#nnnn".
        while (GetChar(p) != 0 && GetChar(p) != '\n')
            ++p;
        if (GetChar(p) == '\n')
            ++p;
    }
    m_Position = p;
    update();
}

void CMessageBoxPreview::Step()
{
    // Without raw text nothing steps, not even the blink, even when a bound edit supplies the
    // text.
    if (!m_RawText)
        return;
    // Cursor blink.
    const bool visible = m_BlinkCounter % 20 >= 13;
    m_BlinkCounter = static_cast<uint8_t>(m_BlinkCounter + 1);
    if (visible != m_CursorVisible) {
        m_CursorVisible = visible;
        update();
    }
    // Face slide.
    if (m_FaceSlide < kFaceSlideEnd) {
        m_FaceSlide += std::min(kFaceSlideStep, kFaceSlideEnd - m_FaceSlide);
        update();
    }
    // At the end of the text, keys are not sampled, so presses made then are not seen later as
    // new.
    if (GetChar(m_Position) == 0)
        return;
    // A key counts as pressed only on the first tick it is held, which lets one Z press answer one
    // key wait.
    m_KeysPressed = m_KeysHeld & ~m_KeysPrevious;
    m_KeysPrevious = m_KeysHeld;

    // The mode step repeats within one tick only while m_FastForward is positive. Waiting modes
    // clamp it to 0 or below, which ends the repeat.
    do {
        m_TextTop = 20;
        switch (m_Mode) {
        case MODE_IDLE:
            m_FastForward = 0;
            break;
        case MODE_RUNNING: {
            // Normally 1 per tick, so a pass runs every fourth tick (64 ms). With fast text or Z/X
            // held it gains 5 and runs every tick.
            m_Wait += 1;
            if ((m_FastTextBox && m_FastTextBox->m_Checked) || (m_KeysHeld & (KEY_Z | KEY_X)))
                m_Wait += 4;
            if (m_Wait < 4)
                break;
            m_Wait = 0;
            runItems();
            break;
        }
        case MODE_KEY:
            if (m_KeysPressed & (KEY_Z | KEY_X))
                m_Mode = MODE_RUNNING;
            else
                m_FastForward = std::min(m_FastForward, 0);   // nothing to reach while waiting
            break;
        case MODE_SCROLL:
            // 4 dots per tick. From 0,16,32,48, after four ticks slot 0 passes -16 and wraps to 48
            // while slot 1 reaches 0 and typing resumes, giving 48,0,16,32.
            for (int& y : m_LineY) {
                y -= 4;
                if (y == 0)
                    m_Mode = MODE_RUNNING;
                if (y == -16)
                    y = 48;
            }
            update();
            break;
        case MODE_TICKS:
            // m_Wait was zeroed before runItems ran the WAI, so <WAI0050 resumes after 50 ticks,
            // about 800 ms.
            if (m_WaitTarget != kForEver && m_Wait < kForEver)
                m_Wait += 1;
            if (m_Wait >= m_WaitTarget) {
                m_Mode = MODE_RUNNING;
                m_BlinkCounter = 0;
            } else {
                m_FastForward = std::min(m_FastForward, 0);
            }
            break;
        case MODE_YESNO:
            // The first 16 ticks play the box's entrance and ignore keys; DrawScene slides the box
            // in over the first two and shows the hand at 16.
            if (m_Wait < 16) {
                m_Wait += 1;
            } else {
                if (m_KeysPressed & KEY_Z) {
                    if (m_FastForward == 0)
                        playSound(18);
                    // Choice 1 (the right-hand option) jumps to the YNJ event; choice 0 carries on
                    // after the command.
                    if (m_YesNoChoice == 1) {
                        JumpToEvent(m_YesNoEvent);
                    } else {
                        m_Mode = MODE_RUNNING;
                        m_BlinkCounter = 0;
                    }
                } else if (m_KeysPressed & KEY_LEFT) {
                    m_YesNoChoice = 0;
                    if (m_FastForward == 0)
                        playSound(1);
                } else if (m_KeysPressed & KEY_RIGHT) {
                    m_YesNoChoice = 1;
                    if (m_FastForward == 0)
                        playSound(1);
                }
                if (m_Mode == MODE_YESNO)
                    m_FastForward = std::min(m_FastForward, 0);
            }
            update();
            break;
        default:
            // Mode 5 is not used; nothing can leave it but a restart.
            m_FastForward = std::min(m_FastForward, 0);
            break;
        }
    } while (m_FastForward > 0);
}

void CMessageBoxPreview::runItems()
{
    // One pass runs up to 100 items. Commands and line breaks continue the loop, while one typed
    // character, one instant run or a zero byte ends the pass.
    for (int item = 0; item < kItemsPerPass; ++item) {
        const unsigned char c = GetChar(m_Position);
        if (c == '<') {
            const bool ends = runCommand();
            if (m_FastForward != 0)
                m_FastForward -= 1;
            if (ends)
                return;
            continue;
        }
        if (c == 0) {
            // The zero byte is stepped over, so the next pass reads the byte after it.
            m_Position += 1;
            if (m_FastForward != 0)
                m_FastForward -= 1;
            return;
        }
        if (c == '\r' || c == '\n') {
            // A '\r' is taken as the start of "\r\n" and skips both bytes.
            m_Position += c == '\r' ? 2 : 1;
            m_Column = 0;
            m_InstantX = 0;
            // Lines only advance while a message box is open; otherwise line breaks just reset the
            // column.
            if (m_Flags & kBoxOpen) {
                m_Line += 1;
                BeginScrollIfFull();
            }
            continue;
        }
        if (m_Flags & kInstantText) {
            std::string run;
            int p = m_Position;
            for (;;) {
                const unsigned char r = GetChar(p);
                if (r == 0 || r == '<' || r == '\r' || r == '\n')
                    break;
                run.push_back(static_cast<char>(r));
                ++p;
                // A byte of 128 or above leads a double-byte character and takes the next byte
                // with it, unless that byte is the end.
                if (r >= 128 && GetChar(p) != 0) {
                    run.push_back(static_cast<char>(GetChar(p)));
                    ++p;
                }
            }
            // A run longer than the line is drawn whole and cut by the line's picture.
            DrawLineText(m_InstantX, 0, run, kTextColour, m_Line & 3);
            m_InstantX += GetTextWidth(run);
            // The column counts the characters the run put on the line, so the key-wait
            // cursor lands after them.
            m_Column += static_cast<int>(run.size());
            m_Position = p;
            if (m_Column > kColumns - 1)
                BeginScrollIfFull();
            return;
        }
        // One character, a double-byte one taking the next byte with it.
        std::string typed(1, static_cast<char>(c));
        // Lead bytes of 128 or above take their trail byte, so the position and column both move
        // by 2 for such characters.
        if (c >= 128 && GetChar(m_Position + 1) != 0)
            typed.push_back(static_cast<char>(GetChar(m_Position + 1)));
        DrawLineText(m_Column * 6, 0, typed, kTextColour, m_Line & 3);
        if (m_FastForward == 0)
            playSound(2);
        m_BlinkCounter = 0;
        m_Position += static_cast<int>(typed.size());
        m_Column += static_cast<int>(typed.size());
        // Past the last column the line wraps. The current slot is checked first, then the new
        // line, so a wrap onto the full bottom slot starts a scroll.
        if (m_Column > kColumns - 1) {
            BeginScrollIfFull();
            m_Column = 0;
            m_Line += 1;
            BeginScrollIfFull();
        }
        return;
    }
}

bool CMessageBoxPreview::runCommand()
{
    // The three letters after '<'. Past the end they read as 0, which matches no command name.
    char code[4] = {static_cast<char>(GetChar(m_Position + 1)), static_cast<char>(GetChar(m_Position + 2)),
                    static_cast<char>(GetChar(m_Position + 3)), 0};
    const std::string_view c(code, 3);
    int& p = m_Position;
    if (c == "CNM") {
        // Commands without arguments take 4 characters: '<' and three letters. Those with one
        // four-digit argument take 8.
        p += 4;
    } else if (c == "TUR") {
        p += 4;
        m_Flags |= kInstantText;
        m_InstantX = 0;
    } else if (c == "MSG" || c == "MS2" || c == "MS3") {
        m_InstantX = 0;
        m_Flags |= kBoxOpen;
        m_Flags &= static_cast<uint8_t>(~kInstantText);
        p += 4;
        ClearLines();
    } else if (c == "WAI") {
        if (m_FastForward == 0) {
            // A WAI only waits when not fast-forwarding; otherwise its eight characters are
            // skipped and the pass goes on.
            m_Mode = MODE_TICKS;
            m_WaitTarget = ReadNumber(p + 4);
            p += 8;
            return true;
        }
        p += 8;
    } else if (c == "END" || c == "ESC") {
        // The position is not advanced, so the preview stays idle at this command until a jump or
        // restart.
        ClearLines();
        m_Mode = MODE_IDLE;
        m_Face = 0;
        m_FastForward = 0;
        update();
        return true;
    } else if (c == "NOD") {
        p += 4;
        if (m_FastForward == 0) {
            m_Mode = MODE_KEY;
            return true;
        }
    } else if (c == "YNJ") {
        m_YesNoEvent = ReadNumber(p + 4);
        p += 8;
        m_Wait = 0;
        m_YesNoChoice = 0;
        if (m_FastForward == 0) {
            playSound(5);
            m_Mode = MODE_YESNO;
            return true;
        }
    } else if (c == "FAC") {
        // Only the low byte counts, read as signed. For example, 0200 gives 200 & 0xFF, which as
        // int8 is -56, a face DrawScene does not show.
        const int f = static_cast<int8_t>(ReadNumber(p + 4) & 0xFF);
        if (f != m_Face) {
            m_Face = f;
            // Only a change of face restarts the slide from -34 pixels, so repeating FAC with the
            // same face does not replay it.
            m_FaceSlide = kFaceSlideStart;
        }
        p += 8;
    } else if (c == "CLO") {
        m_Flags &= static_cast<uint8_t>(~(kBoxOpen | kInstantText));
        p += 4;
        m_InstantX = 0;
        ClearLines();
    } else if (c == "CLR") {
        ClearLines();
        m_InstantX = 0;
        p += 4;
    } else if (c == "EVE") {
        JumpToEvent(ReadNumber(p + 4));
        // A non-zero fast-forward silences sounds and makes WAI, NOD and YNJ pass without waiting.
        m_FastForward = -1;
        return true;
    } else {
        const std::string lookup = std::string("<") + code;
        // Other commands are skipped by their argument count from the first list that knows them
        // with a non-zero count. Unknown commands skip only 4.
        for (TscCommandInfo* info = g_TscCommandInfoList; info; info = info->next) {
            const int index = info->FindCommand(lookup);
            if (index < 0)
                continue;
            const int n = std::clamp(info->entries[static_cast<size_t>(index)].argCount, 0, tolva::model::kTscMaxArgs);
            if (n != 0) {
                // Each argument takes 5 characters, four digits and a separator, less the last
                // separator. For example, 3 arguments give 4 + 14 = 18, as in
                // "<XXX0001:0002:0003".
                p += 5 * n - 1;
                break;
            }
        }
        p += 4;
    }
    return false;
}

void CMessageBoxPreview::DrawScene(gfx::Bitmap& dc)
{
    // In the screen's own dots (m_Dots per logical dot): the pictures drawn nearest-neighbour
    // in whole dots, the text at the screen's resolution. Places below are logical.
    const double d = m_Dots;
    // The picture's size back in logical dots, used to anchor the yes/no box to the bottom-right
    // corner.
    const int logicalW = int(std::lround(dc.width() / d)), logicalH = int(std::lround(dc.height() / d));
    // The grey ground with the frame blended over it never changes: composed once.
    if (m_Backdrop.width() != dc.width() || m_Backdrop.height() != dc.height()) {
        m_Backdrop = gfx::Bitmap(dc.width(), dc.height(), 32);
        gfx::fillRect(m_Backdrop, m_Backdrop.rect(), kBackground);
        if (!m_FrameImage.IsNull()) {
            const gfx::Rect at = ScreenRect({0, 0, m_FrameImage.GetWidth(), m_FrameImage.GetHeight()});
            m_FrameImage.DrawStretched(0, 0, m_FrameImage.GetWidth(), m_FrameImage.GetHeight(), m_Backdrop, at.x, at.y,
                                       at.w, at.h, true);
        }
    }
    gfx::copy(dc, 0, 0, m_Backdrop, m_Backdrop.rect());
    // Any non-zero face, negative ones included, shifts the text, cursor and line pictures 112
    // logical dots right.
    const int x0 = m_Face != 0 ? 112 : 0;
    if (m_Mode == MODE_KEY && m_CursorVisible)
        gfx::fillRect(dc,
                      ScreenRect({m_Column * 12 + 28 + x0, m_TextTop + 2 * m_LineY[static_cast<size_t>(m_Line & 3)], 10,
                                  22}),
                      kTextColour);

    // The text area in logical dots, from m_ClipLeft to 479 across and 20 to 119 down; faces and
    // line pictures are cut to it.
    const gfx::Rect clip = ScreenRect(gfx::Rect::fromEdges(m_ClipLeft, 20, 479, 119));
    // A negative face number has no cell to show.
    TolvaBitMap* faces = m_Face > 0 ? g_OpenMod.Surface(kFaceSurface) : nullptr;
    if (faces && !faces->IsNull() && !clip.isEmpty()) {
        // The face lands only inside the text area: drawn into a copy of that area.
        gfx::Bitmap area(clip.w, clip.h, 32);
        gfx::copy(area, 0, 0, dc, clip);
        const gfx::Rect at = ScreenRect({m_FaceSlide / 512, 14, 96, 96});
        // Face n is column n % 6 and row n / 6 of 48-pixel cells, drawn at double size. For
        // example, face 7 comes from (48, 48).
        faces->DrawStretched((m_Face % 6) * 48, (m_Face / 6) * 48, 48, 48, area, at.x - clip.x, at.y - clip.y, at.w,
                             at.h, true);
        gfx::copy(dc, clip.x, clip.y, area, area.rect());
    }
    for (size_t slot = 0; slot < m_LinePictures.size(); ++slot)
        copyKeyedClipped(dc, screendots::edge(28 + x0, d), screendots::edge(m_TextTop + 2 * m_LineY[slot], d),
                         m_LinePictures[slot], clip);

    if (m_Mode == MODE_YESNO) {
        const TolvaBitMap* skin = m_Skin ? m_Skin : CurrentSkinImage();
        if (skin && !skin->IsNull()) {
            auto* picture = const_cast<TolvaBitMap*>(skin);
            const int boxX = logicalW - 168 - 19;
            // The box sits 19 dots from the right and 7 from the bottom. At m_Wait 0 it is 16 dots
            // lower, at 1 it is 8 lower, and from 2 on it is in place.
            const int boxY = logicalH - 64 - 7 + (m_Wait < 2 ? (2 - m_Wait) * 8 : 0);
            const gfx::Rect box = ScreenRect({boxX, boxY, 168, 64});
            picture->DrawStretched(0, 20, 168, 64, dc, box.x, box.y, box.w, box.h, true);
            if (m_Wait == 16) {
                // The hand points at the left option at boxX - 8 for choice 0, and at boxX + 74
                // for choice 1.
                const gfx::Rect hand = ScreenRect({boxX + 82 * m_YesNoChoice - 8, boxY + 24, 26, 20});
                picture->DrawStretched(12, 0, 26, 20, dc, hand.x, hand.y, hand.w, hand.h, true);
            }
        }
    }
}

gfx::Bitmap CMessageBoxPreview::RenderScene()
{
    FollowScreen();
    // The widget's size in screen dots, so DrawScene works at full screen resolution and paint
    // scales it back.
    gfx::Bitmap picture(screendots::length(width(), m_Dots), screendots::length(height(), m_Dots), 32);
    DrawScene(picture);
    return picture;
}

void CMessageBoxPreview::paintEvent(QPaintEvent*)
{
    const gfx::Bitmap picture = RenderScene();
    QPainter painter(this);
    screendots::paint(painter, picture.displayImage(), m_Dots);
}

void CMessageBoxPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_timer->isActive()) {
        // Each start of the timer begins silent and without waits.
        m_FastForward = -1;
        m_timer->start();
    }
}

void CMessageBoxPreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

bool CMessageBoxPreview::keyBit(int key, uint32_t& bit) const
{
    switch (key) {
    case Qt::Key_Z: bit = KEY_Z; return true;
    case Qt::Key_X: bit = KEY_X; return true;
    case Qt::Key_Left: bit = KEY_LEFT; return true;
    case Qt::Key_Right: bit = KEY_RIGHT; return true;
    default: return false;
    }
}

void CMessageBoxPreview::keyPressEvent(QKeyEvent* event)
{
    uint32_t bit = 0;
    if (!keyBit(event->key(), bit)) {
        // Enter and Escape do not close anything from here.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
            return;
        QWidget::keyPressEvent(event);
        return;
    }
    // Auto-repeat is ignored, so a held key sets its bit once and Step sees one press.
    if (!event->isAutoRepeat())
        m_KeysHeld |= bit;
}

void CMessageBoxPreview::keyReleaseEvent(QKeyEvent* event)
{
    uint32_t bit = 0;
    if (!keyBit(event->key(), bit)) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        m_KeysHeld &= ~bit;
}

void CMessageBoxPreview::mousePressEvent(QMouseEvent* event)
{
    // A left click acts as holding Z, advancing key waits and confirming the yes/no choice.
    if (event->button() == Qt::LeftButton)
        m_KeysHeld |= KEY_Z;
}

void CMessageBoxPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_KeysHeld &= ~KEY_Z;
        // Taking focus on release makes later Z, X and arrow keys reach the preview.
        setFocus(Qt::MouseFocusReason);
    }
}

void CMessageBoxPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The check box is kept 24 dots from the bottom-right corner.
    PositionCheckBox();
}

} // namespace tolva::script
