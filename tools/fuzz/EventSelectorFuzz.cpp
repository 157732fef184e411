// libFuzzer target: a script parsed into events by the event selector (which the map
// transfer dialog uses too), listed, and an event picked. The input is two bytes (the event
// to preselect, low byte first; 0xFFFF for none) and the script. The list holds each
// event's header, then its commands, each one of the catalogue's and maybe followed by its
// text on one line, in one range after the other; the preselected event is the one selected
// and accepted.
#include "script/EventSelectorDialog.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzQt.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace tolva::script;
using namespace tolva::tools;

TOLVA_FUZZ_MAX_LEN(128u << 10)

namespace {
void fail(const char* what, size_t at = 0)
{
    std::fprintf(stderr, "%s (%zu)\n", what, at);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::qtApplication();
    tolva::console::Capture quiet;
    if (size < 2)
        return 0;
    const int wanted = data[0] | data[1] << 8;
    const std::string script(reinterpret_cast<const char*>(data) + 2, size - 2);

    EventSelectorDialog dialog;
    dialog.m_Preselected = wanted == 0xFFFF ? -1 : wanted;
    dialog.ParseEvents(script);
    dialog.FillList();
    const std::vector<EventSelectorDialog::EventListRange> ranges = dialog.ranges();
    if (ranges.empty()) {
        if (dialog.list()->count() != 0)
            fail("list lines without events");
        return 0;
    }
    int line = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        const EventSelectorDialog::EventListRange& range = ranges[r];
        if (range.event != int(r) || range.firstLine != line || range.lineCount < 1)
            fail("a list range out of its place", r);
        char header[16];
        std::snprintf(header, sizeof header, "#%04d", range.number);
        const std::optional<EventListItem> item = dialog.list()->itemAt(line);
        if (!item || item->text != header || !(item->flags & 1))
            fail("an event's first list line is not its header", r);
        // Below the header: commands of the catalogue, each maybe followed by its text.
        bool afterCommand = false;
        for (int l = line + 1; l < line + range.lineCount; ++l) {
            const std::optional<EventListItem> below = dialog.list()->itemAt(l);
            if (!below || (below->flags & 1))
                fail("a header inside an event's lines", size_t(l));
            const std::string& text = below->text;
            if (text.find_first_of("\r\n") != std::string::npos)
                fail("a list line holds a line break", size_t(l));
            if (below->blue == 255) {
                if (text.compare(0, 3, "  <") != 0 || !dialog.FindCommand(text.substr(2, 4)))
                    fail("a command line without its catalogue entry", size_t(l));
                afterCommand = true;
            } else {
                if (!afterCommand || text.compare(0, 6, "      ") != 0)
                    fail("a text line that follows no command", size_t(l));
                afterCommand = false;
            }
        }
        line += range.lineCount;
    }
    if (line != dialog.list()->count())
        fail("the list holds lines beyond the events", size_t(line));

    int chosenLine = dialog.m_Preselected == -1 ? 0 : -1;
    if (chosenLine == -1)
        for (const EventSelectorDialog::EventListRange& range : ranges)
            if (range.number == dialog.m_Preselected) {
                chosenLine = range.firstLine;
                break;
            }
    if (chosenLine >= 0) {
        if (dialog.list()->currentRow() != chosenLine)
            fail("the preselected event is not the one selected", size_t(chosenLine));
        dialog.OnAccept();
        int number = -1;
        for (const EventSelectorDialog::EventListRange& range : ranges)
            if (range.firstLine == chosenLine) {
                number = range.number;
                break;
            }
        if (dialog.m_Result != number)
            fail("accepting gives another event than the one selected", size_t(dialog.m_Result));
    }
    return 0;
}
