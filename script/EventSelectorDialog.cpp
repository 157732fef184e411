/*
 * Turns decoded event scripts into one list of header, command and text lines and lets the user
 * pick an event from it. parseScript appends each script to m_Source and stores, for each line,
 * only an offset or event number plus packed sizes. textOf and lookOf rebuild a row's words and
 * colour when the view draws it. m_Headers keeps each header's line index in ascending order,
 * which maps any line to its event. Run fills the list and returns the chosen event's number, or
 * -1.
 */
#include "script/EventSelectorDialog.h"

#include "model/TscFile.h"
#include "model/TscLanguage.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/ShownLine.h"

#include <QItemSelectionModel>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <string_view>

using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::script {

namespace {
// A command line's value packs three fields: bits 0-1 hold the code length, bits 2-7 the argument
// count, and bits 8 and up how many arguments were actually read. For example, length 3, count 3
// and read 2 pack to 3 | 12 | 512 = 527.
constexpr uint32_t kCodeBits = 2, kArgBits = 6;

// Draws the lines of the event list: bold or normal, in the line's colour; a selected line
// on the selection blue in the complement of its colour.
class EventListDelegate final : public QStyledItemDelegate {
public:
    explicit EventListDelegate(CEventListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    // Rows that itemAt cannot resolve are left unpainted. A selected row inverts each channel, so
    // 128 becomes 127 and 255 becomes 0. Bit 0 of flags picks the bold font, and the text starts 5
    // pixels in from the left.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const std::optional<EventListItem> item = m_list->itemAt(index.row());
        if (!item)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        QColor colour(item->red, item->green, item->blue);
        if (selected) {
            painter->fillRect(option.rect, QColor(0, 120, 215));
            colour = QColor(255 - item->red, 255 - item->green, 255 - item->blue);
        } else {
            painter->fillRect(option.rect, Qt::white);
        }
        painter->save();
        painter->setFont(item->flags & 1 ? m_list->m_BoldFont : m_list->m_NormalFont);
        painter->setPen(colour);
        painter->drawText(option.rect.adjusted(5, 0, 0, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          tolva::text::fromBytes(item->text));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Every line is as high as one line of the bold font.
        return {option.rect.width(), QFontMetrics(m_list->m_BoldFont).height()};
    }

private:
    CEventListBox* m_list;
};

// Returns 0 without parsing when at is at or past the end, so a number cut off by the end of its
// script reads as 0.
int readAtoi(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    return ParseFixedNumber(text.substr(at), 4);
}

EventListLine makeLine(EventListLine::Kind kind, uint32_t at, uint32_t value)
{
    EventListLine line;
    line.at = at;
    line.kind = kind;
    line.value = value;
    return line;
}
} // namespace

// A header line keeps its event number in at and prints as '#' plus four digits. Text and command
// lines keep an offset into bytes, which is first mapped back to the script it came from.
std::string EventListSource::textOf(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= lines.size())
        return {};
    const EventListLine& line = lines[static_cast<size_t>(index)];
    char number[16];
    if (line.kind == EventListLine::Header) {
        std::snprintf(number, sizeof number, "#%04d", static_cast<int32_t>(line.at));
        return number;
    }
    // The script the line came from: a number is never read past its end.
    const size_t script = static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), line.at) - ends.begin());
    // With ends {100, 250}, offset 120 finds 250 as the first end above it, which is script 1. So
    // begin is 100, end is 250 and at becomes 20. Offset 100 itself also lands in script 1.
    const size_t begin = script == 0 ? 0 : ends[script - 1];
    const size_t end = script < ends.size() ? ends[script] : bytes.size();
    const std::string_view text = std::string_view(bytes).substr(begin, end - begin);
    const size_t at = line.at - begin;
    // A text is indented six spaces, with carriage returns and line feeds removed so that it stays
    // on one row.
    if (line.kind == EventListLine::Text) {
        std::string shown = "      ";
        for (char c : text.substr(at, line.value))
            if (c != '\r' && c != '\n')
                shown.push_back(c);
        return shown;
    }
    // A command prints as two spaces, '<', its code, then count four-digit values joined by ':'.
    // The digits of argument i start 4 + 5i bytes after '<', and arguments past read print as
    // 0000.
    const uint32_t codeLength = line.value & ((1u << kCodeBits) - 1);
    const uint32_t count = (line.value >> kCodeBits) & ((1u << kArgBits) - 1);
    const uint32_t read = line.value >> (kCodeBits + kArgBits);
    std::string shown = "  <";
    shown += text.substr(at + 1, codeLength);
    for (uint32_t i = 0; i < count; ++i) {
        const int value = i < read ? readAtoi(text, at + 4 + 5 * i) : 0;
        std::snprintf(number, sizeof number, "%04d", static_cast<uint16_t>(value));
        if (i > 0)
            shown += ':';
        shown += number;
    }
    return shown;
}

// Needs a valid index, which itemAt checks first. Headers get red and blue 128 and flag 1 (drawn
// bold), commands get blue 255, and texts keep the item's defaults.
EventListItem EventListSource::lookOf(int index) const
{
    EventListItem item;
    item.text = textOf(index);
    switch (lines[static_cast<size_t>(index)].kind) {
    case EventListLine::Header: item.red = 128, item.blue = 128, item.flags = 1; break;
    case EventListLine::Command: item.blue = 255; break;
    default: break;
    }
    return item;
}

// The row count is taken at this moment, so lines parsed later appear only after another call. A
// null source empties the list.
void EventListModel::show(const EventListSource* source)
{
    beginResetModel();
    m_source = source;
    m_rows = source ? static_cast<int>(source->lines.size()) : 0;
    endResetModel();
}

int EventListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant EventListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !m_source || !index.isValid() || index.row() >= m_rows)
        return {};
    return tolva::text::fromBytes(m_source->textOf(index.row()));
}

CEventListBox::CEventListBox(QWidget* parent) : QListView(parent), m_model(new EventListModel(this))
{
    // The console face of the lists, a monospace one here.
    m_NormalFont = QFont(QStringLiteral("DejaVu Sans Mono"));
    m_NormalFont.setStyleHint(QFont::Monospace);
    m_NormalFont.setPointSizeF(9.6);
    m_BoldFont = m_NormalFont;
    m_BoldFont.setWeight(QFont::Bold);
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setItemDelegate(new EventListDelegate(this));
    setModel(m_model);
}

CEventListBox::~CEventListBox() = default;

void CEventListBox::ShowLines(const EventListSource* source) { m_model->show(source); }

int CEventListBox::count() const { return m_model->rowCount(); }

int CEventListBox::currentRow() const { return currentIndex().row(); }

// ClearAndSelect leaves this row as the only selected one and makes it current, which emits
// currentChanged when the current row changes.
void CEventListBox::setCurrentRow(int line)
{
    selectionModel()->setCurrentIndex(m_model->index(line), QItemSelectionModel::ClearAndSelect);
}

std::optional<EventListItem> CEventListBox::itemAt(int line) const
{
    if (line < 0 || line >= count())
        return std::nullopt;
    return m_model->source()->lookOf(line);
}

EventSelectorDialog::EventSelectorDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id169"));
    setWindowTitle(QStringLiteral("Event Selector - The Kestrune Editor"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Please select an event from the list."), this);
    label->setAccessibleName(label->text());
    layout->addWidget(label);
    m_EventList = new CEventListBox(this);
    m_EventList->setObjectName(QStringLiteral("id1201"));
    m_EventList->setAccessibleName(QStringLiteral("Events"));
    layout->addWidget(m_EventList, 1);
    auto* buttons = new QHBoxLayout;
    m_Back = new QPushButton(QStringLiteral("<-   Back"), this);
    m_Back->setObjectName(QStringLiteral("id1226"));
    m_Accept = new QPushButton(QStringLiteral("Accept  ->"), this);
    m_Accept->setObjectName(QStringLiteral("id1225"));
    for (QPushButton* b : {m_Back, m_Accept}) {
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    resize(420, 360);
    connect(m_Back, &QPushButton::clicked, this, &EventSelectorDialog::OnBack);
    connect(m_Accept, &QPushButton::clicked, this, &EventSelectorDialog::OnAccept);
    shownline::follow(m_EventList, this, [this](int) { OnSelectionChanged(); });
    // A drag moves the current line after the selection: it too goes back to the header, so
    // that the arrow keys go on from the event highlighted.
    connect(m_EventList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { selectHeaderOf(current.row()); });
}

EventSelectorDialog::~EventSelectorDialog()
{
    // The list outlives the lines it shows (Qt deletes it after this dialog's members): it
    // shows none from here on, so that nothing (a repaint, a screen reader) reads them gone.
    m_EventList->ShowLines(nullptr);
}

const TscCommandEntry* EventSelectorDialog::FindCommand(const std::string& code) const
{
    const int index = m_Commands.FindCommand(code);
    return index < 0 ? nullptr : &m_Commands.entries[static_cast<size_t>(index)];
}

// Returns false, after logging, only when the file cannot be read. The raw bytes are released
// before decoding, so only one copy of the script is held.
bool EventSelectorDialog::LoadEvents(const std::string& path)
{
    std::optional<std::vector<uint8_t>> bytes = tolva::fs::readFile(path, tolva::fs::FileKind::Script);
    if (!bytes) {
        tolva::console::printf("ERROR: LoadEvents() - Failed to open \"%s\".\r\n", path.c_str());
        return false;
    }
    std::string text(bytes->begin(), bytes->end());
    bytes.reset();
    DecodeTscInPlace(text);
    parseScript(std::move(text));
    return true;
}

// Takes text that is already decoded, so no DecodeTscInPlace is applied here. The copy lets
// parseScript take ownership.
void EventSelectorDialog::ParseEvents(const std::string& text) { parseScript(std::string(text)); }

// Appends one script: its bytes go after earlier scripts' bytes, its end goes onto m_Source.ends,
// and its lines follow earlier lines.
void EventSelectorDialog::parseScript(std::string&& script)
{
    // The lines point into the scripts with 32-bit places and 30-bit lengths.
    if (script.size() >= (1u << 30) - m_Source.bytes.size()) {
        // All bytes together stay below 2^30, so the subtraction in the check never wraps. A
        // refused script adds nothing to the list.
        tolva::console::write("ERROR: LoadEvents() - The script is too large to list.\r\n");
        return;
    }
    const TscCodeLookup lookup(m_Commands);
    const uint32_t base = static_cast<uint32_t>(m_Source.bytes.size());
    if (base == 0)
        m_Source.bytes = std::move(script);
    else
        m_Source.bytes += script;
    m_Source.ends.push_back(static_cast<uint32_t>(m_Source.bytes.size()));
    const std::string_view buffer = std::string_view(m_Source.bytes).substr(base);
    // One line for each header and command; the texts may add more.
    m_Source.lines.reserve(m_Source.lines.size() + static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '#')) +
                           static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '<')));
    std::vector<EventListLine>& lines = m_Source.lines;
    const size_t n = buffer.size();
    // Reads past the end return '\0', so a command cut off at the end fails the ':' test below.
    auto at = [&](size_t i) -> char { return i < n ? buffer[i] : '\0'; };
    bool inEvent = false;
    int lastEvent = -1;                  // the event and line of the last command
    size_t lastCommandLine = 0;
    size_t t = std::string::npos;        // where the text after the last command starts
    size_t p = 0;
    while (p < n) {
        const char c = buffer[p];
        // The event number is read from the four bytes after '#', and scanning resumes after them.
        if (c == '#') {
            m_Headers.push_back(static_cast<int>(lines.size()));
            lines.push_back(makeLine(EventListLine::Header, static_cast<uint32_t>(readAtoi(buffer, p + 1)), 0));
            inEvent = true;
            p = std::min(n, p + 5);
            t = p;
            continue;
        }
        if (c == '<') {
            if (!inEvent) {
                tolva::console::write("Found a command outside of an event???\r\n");
                ++p;
                continue;
            }
            // The code is the up to three bytes after '<', and is shorter only at the end of the
            // buffer. Three-byte codes are looked up through lookup, shorter ones through
            // m_Commands.
            const std::string_view code = buffer.substr(p + 1, std::min<size_t>(3, n - p - 1));
            char keyBytes[4] = {'<'};
            std::copy(code.begin(), code.end(), keyBytes + 1);
            const std::string_view key(keyBytes, 1 + code.size());
            const int index = code.size() == 3 ? lookup.find(key) : m_Commands.FindCommand(key);
            // An unknown code skips only the '<', so the bytes after it are scanned again as text.
            if (index < 0) {
                tolva::console::printf("ERROR: LoadEvents() - Failed to find event '%s'\r\n", std::string(code).c_str());
                ++p;
                continue;
            }
            const TscCommandEntry& entry = m_Commands.entries[static_cast<size_t>(index)];
            // Text from t to p goes below the last command. For example, with lines H1 C1 H2 and
            // text between H2 and its first command, the text is inserted at 2, H2 moves to 3, and
            // every later m_Headers entry rises by one. A text gets a line only when a command of
            // the same script follows it.
            if (lastEvent >= 0 && t != std::string::npos && p > t) {
                // The text goes below the last command, which may lie before the headers of
                // events that have no command yet.
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastCommandLine + 1),
                             makeLine(EventListLine::Text, base + static_cast<uint32_t>(t), static_cast<uint32_t>(p - t)));
                for (size_t e = static_cast<size_t>(lastEvent) + 1; e < m_Headers.size(); ++e)
                    ++m_Headers[e];
            }
            // q starts past '<' and the three code bytes. Each argument is four digits, and a ':'
            // is required between arguments but not after the last one.
            size_t q = p + 4;
            const int count = std::clamp(entry.argCount, 0, tolva::model::kTscMaxArgs);
            int read = count;
            for (int i = 0; i < count; ++i) {
                q += 4;
                if (i + 1 < count) {
                    if (at(q) != ':') {
                        tolva::console::printf("'\r\n  > ERROR: LoadEvents() - Invalid amount of arguments for '%s'!\r\n",
                                               std::string(code).c_str());
                        // For example, with count 3 and the bytes after the code being 0001:0002X,
                        // the ':' test fails at X, so read is 2 and scanning resumes at X as text.
                        read = i + 1;
                        break;
                    }
                    ++q;
                }
            }
            const uint32_t shape = static_cast<uint32_t>(code.size()) | static_cast<uint32_t>(count) << kCodeBits |
                                   static_cast<uint32_t>(read) << (kCodeBits + kArgBits);
            lines.push_back(makeLine(EventListLine::Command, base + static_cast<uint32_t>(p), shape));
            lastEvent = static_cast<int>(m_Headers.size()) - 1;
            lastCommandLine = lines.size() - 1;
            p = std::min(n, q);
            t = p;
            continue;
        }
        // Leading line breaks of a text are dropped.
        if (p == t && static_cast<unsigned char>(c) < ' ')
            ++t;
        // Bytes that are neither '#' nor '<' belong to the current text. Only control bytes at its
        // very start move t, so later line breaks stay inside it.
        ++p;
    }
}

// One range per event: its index, its event number, its header line, and its count of lines up to
// the next header or the end of the list.
std::vector<EventSelectorDialog::EventListRange> EventSelectorDialog::ranges() const
{
    std::vector<EventListRange> out;
    for (size_t e = 0; e < m_Headers.size(); ++e) {
        const int next = e + 1 < m_Headers.size() ? m_Headers[e + 1] : static_cast<int>(m_Source.lines.size());
        out.push_back({static_cast<int>(e), numberOf(e), m_Headers[e], next - m_Headers[e]});
    }
    return out;
}

// Casting back to a signed value restores any negative number that parseScript stored in the
// header's at.
int EventSelectorDialog::numberOf(size_t event) const
{
    return static_cast<int32_t>(m_Source.lines[static_cast<size_t>(m_Headers[event])].at);
}

int EventSelectorDialog::eventOfLine(int line) const
{
    if (line < 0 || line >= static_cast<int>(m_Source.lines.size()))
        return -1;
    // Every line from the first header on belongs to the last header before it.
    const auto after = std::upper_bound(m_Headers.begin(), m_Headers.end(), line);
    return after == m_Headers.begin() ? -1 : static_cast<int>(after - m_Headers.begin()) - 1;
}

// With no events, nothing is shown and Accept keeps its state. Otherwise row 0 is always the first
// header, since no line is recorded before one. A preselected number that no event has leaves no
// row current.
void EventSelectorDialog::FillList()
{
    if (m_Headers.empty())
        return;
    m_EventList->ShowLines(&m_Source);
    m_Accept->setEnabled(false);
    if (m_Preselected == -1) {
        m_EventList->setCurrentRow(0);
        return;
    }
    for (size_t e = 0; e < m_Headers.size(); ++e)
        if (numberOf(e) == m_Preselected) {
            m_EventList->setCurrentRow(m_Headers[e]);
            return;
        }
}

void EventSelectorDialog::OnSelectionChanged()
{
    // The highlighted line: a click moves the current line before the selection, and a
    // header chosen at that moment would lose its highlight to the clicked line.
    const int line = shownline::of(*m_EventList);
    if (line < 0)
        return;
    // The preselected event is the usual answer, so a selection made at the start
    // enables Accept too.
    m_Accept->setEnabled(true);
    selectHeaderOf(line);
}

// Moves the current row to the header of the line's event. That emits currentChanged, which calls
// this again with the header line itself, and that second call changes nothing. Lines at or past
// count() are ignored.
void EventSelectorDialog::selectHeaderOf(int line)
{
    if (line >= m_EventList->count())
        return;
    const int event = eventOfLine(line);
    if (event >= 0 && line > m_Headers[static_cast<size_t>(event)])
        m_EventList->setCurrentRow(m_Headers[static_cast<size_t>(event)]);
}

// Accepts even with nothing highlighted, in which case the result stays -1; otherwise it is the
// number of the highlighted line's event.
void EventSelectorDialog::OnAccept()
{
    m_Result = -1;
    const int line = shownline::of(*m_EventList);
    const int event = line >= 0 ? eventOfLine(line) : -1;
    if (event >= 0)
        m_Result = numberOf(static_cast<size_t>(event));
    done(QDialog::Accepted);
}

void EventSelectorDialog::OnBack()
{
    m_Result = -1;
    done(QDialog::Rejected);
}

// m_Result is reset first, so a reused dialog closed by Back, or without Accept, returns -1.
int EventSelectorDialog::Run()
{
    m_Result = -1;
    FillList();
    tolva::ui::host().execDialog(*this);
    return m_Result;
}

} // namespace tolva::script
