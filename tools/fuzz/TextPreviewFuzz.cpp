// libFuzzer target: a script played in the text-box preview as the script editor plays it:
// the preview jumps to an event, ticks with keys held and let go, and draws its picture
// now and then. The input is four bytes (the event number, low byte first; the options: bit
// 0 fast text, bit 1 the script given as an edit's text rather than as bytes; how long to
// run), four bytes of keys (each tick takes the low four bits of one of them in turn), and
// the script. The preview stays in its modes and lines, its position never before the text, and
// its picture keeps the window's size.
#include "script/MessageBoxPreview.h"

#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzQt.h"
#include "tools/fuzz/FuzzSupport.h"
#include "widgets/SkinnedControls.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tolva::script;
using namespace tolva::tools;
using namespace tolva::model;

// A script of the game's many events runs to tens of kilobytes.
TOLVA_FUZZ_MAX_LEN(128u << 10)

namespace {
void fail(const char* what, int tick)
{
    std::fprintf(stderr, "%s (tick %d)\n", what, tick);
    std::abort();
}

void checkState(const CMessageBoxPreview& p, size_t length, int tick)
{
    using P = CMessageBoxPreview;
    if (p.mode() != P::MODE_IDLE && p.mode() != P::MODE_RUNNING && p.mode() != P::MODE_KEY &&
        p.mode() != P::MODE_SCROLL && p.mode() != P::MODE_TICKS && p.mode() != P::MODE_YESNO)
        fail("the preview left its modes", tick);
    // Past the end every pass reads one more NUL, as the game's reader does; before the
    // start there is nothing.
    if (p.m_Position < 0)
        fail("the preview's position went before the text", tick);
    (void)length;
    for (int y : p.m_LineY)
        if (y < -16 || y > 48)
            fail("a line of the preview scrolled out of its place", tick);
}

void checkPicture(CMessageBoxPreview& p, int tick)
{
    const tolva::gfx::Bitmap picture = p.RenderScene();
    if (picture.width() != p.width() || picture.height() != p.height())
        fail("the preview's picture is not the window's size", tick);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::qtApplication();
    tolva::console::Capture quiet;
    // The live catalogue the preview skips unknown commands by: the built-in one.
    static TscCommandInfo catalogue;
    static std::unique_ptr<CMessageBoxPreview> preview = [] {
        auto p = std::make_unique<CMessageBoxPreview>();
        p->setPlaySound([](int) {});
        return p;
    }();
    if (size < 8)
        return 0;
    const int event = (data[0] | data[1] << 8) % 10000;
    const uint8_t options = data[2];
    const int ticks = 16 + 8 * data[3];
    const uint8_t* keys = data + 4;
    static std::string script;
    script.assign(reinterpret_cast<const char*>(data) + 8, size - 8);

    CMessageBoxPreview& p = *preview;
    p.fastTextBox()->m_Checked = options & 1;
    if (options & 2) {
        p.setScript(&script, [] () -> const std::string& { return script; });
    } else {
        p.setScript(&script);
    }
    p.clearKeys();
    p.JumpToEvent(event);
    checkState(p, script.size(), 0);
    for (int tick = 1; tick <= ticks; ++tick) {
        p.setKeysHeld(keys[(tick / 4) % 4] >> (4 * (tick % 2)) & 0xF);
        p.Step();
        checkState(p, script.size(), tick);
        if (tick % 64 == 0)
            checkPicture(p, tick);
    }
    checkPicture(p, ticks);
    p.setScript(nullptr);
    return 0;
}
