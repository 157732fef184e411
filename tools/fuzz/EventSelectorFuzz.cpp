// libFuzzer target: a script parsed into events by the event selector (which the map
// transfer dialog uses too), listed, and an event picked. The input is two bytes (the event
// to preselect, low byte first; 0xFFFF for none) and the script. Every command parsed is
// one of the catalogue's, belongs to its event, and keeps its text on one line; the list
// holds each event's header, commands and texts in one range after the other; the
// preselected event is the one selected and accepted.
#include "script/EventSelectorDlg.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzQt.h"
#include "tools/fuzz/FuzzSupport.h"

#include <QListWidgetItem>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    const std::vector<TscParsedEvent>& events = dialog.events();
    for (size_t e = 0; e < events.size(); ++e)
        for (const TscParsedCommand& c : events[e].commands) {
            const std::string code(c.code, strnlen(c.code, sizeof c.code));
            if (!c.entry || c.entry != dialog.FindCommand("<" + code))
                fail("a command parsed without its catalogue entry", e);
            if (c.owner != &events[e])
                fail("a command that does not point to its event", e);
            if (c.hasText && c.text.find_first_of("\r\n") != std::string::npos)
                fail("a command's text holds a line break", e);
        }

    dialog.FillList();
    const std::vector<EventSelectorDialog::EventListRange>& ranges = dialog.ranges();
    if (events.empty()) {
        if (!ranges.empty())
            fail("list ranges without events");
        return 0;
    }
    if (ranges.size() != events.size())
        fail("not one list range per event", ranges.size());
    int line = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        const EventSelectorDialog::EventListRange& range = ranges[r];
        const TscParsedEvent& event = events[size_t(range.event)];
        int expected = 1;
        for (const TscParsedCommand& c : event.commands)
            expected += c.hasText ? 2 : 1;
        if (range.event != int(r) || range.firstLine != line || range.lineCount != expected)
            fail("a list range out of its place", r);
        char header[16];
        std::snprintf(header, sizeof header, "#%04d", event.number);
        const EventListItem* item = dialog.list()->itemAt(line);
        if (!item || item->text != header)
            fail("an event's first list line is not its header", r);
        line += expected;
    }
    if (line != dialog.list()->count())
        fail("the list holds lines beyond the events", size_t(line));

    int chosenLine = dialog.m_Preselected == -1 ? 0 : -1;
    if (chosenLine == -1)
        for (const EventSelectorDialog::EventListRange& range : ranges)
            if (events[size_t(range.event)].number == dialog.m_Preselected) {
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
                number = events[size_t(range.event)].number;
                break;
            }
        if (dialog.m_Result != number)
            fail("accepting gives another event than the one selected", size_t(dialog.m_Result));
    }
    return 0;
}
