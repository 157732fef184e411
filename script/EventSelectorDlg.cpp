/*
 * Turns decoded script text into events, each a number with its commands and the texts after them,
 * and lists them in a list box that draws each row from a separate store of looks. LoadEvents or
 * ParseEvents may be called several times, and each call appends events. Run then calls FillList,
 * which rebuilds the rows and the ranges that map each event to its block of rows, and executes
 * the dialog. Selecting a row below a header moves the current row up to that header, and Accept
 * reads the event from the range that holds the current row.
 */
#include "script/EventSelectorDlg.h"

#include "script/MessageBoxPreview.h"

#include "model/TscFile.h"
#include "model/TscLanguage.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/ShownLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {
// A row's data under this role is an index into the box's m_items, the look drawn for that row;
// the delegate draws that look, not the text stored in the row itself.
constexpr int kItemRole = Qt::UserRole + 1;

// Draws the lines of the event list: bold or normal, in the line's colour; a selected line
// on the selection blue in the complement of its colour; a hidden line not at all.
class EventListDelegate final : public QStyledItemDelegate {
public:
    explicit EventListDelegate(CEventListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A row without a look, or one whose bit 1 is set, is not painted, but it keeps its
        // height, so a hidden line shows as a blank gap.
        const EventListItem* item = m_list->itemAt(index.row());
        if (!item || (item->flags & 2))
            return;
        const bool selected = option.state & QStyle::State_Selected;
        QColor colour(item->red, item->green, item->blue);
        if (selected) {
            painter->fillRect(option.rect, QColor(0, 120, 215));
            // A selected line takes each channel's complement: the purple header 128,0,128 becomes
            // 127,255,127, and blue commands 0,0,255 become 255,255,0.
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

// A start at or past the end gives 0 without reading, so a '#' or an argument at the very end of
// the buffer yields 0.
int readAtoi(const std::string& text, size_t at)
{
    if (at >= text.size())
        return 0;
    return ParseFixedNumber(std::string_view(text).substr(at), 4);
}
} // namespace

// The face is asked for by name with a monospace style hint, so Qt's font matching falls back on
// the hint when that face is not installed.
CEventListBox::CEventListBox(QWidget* parent) : QListWidget(parent)
{
    // The console face of the lists, a monospace one here.
    m_NormalFont = QFont(QStringLiteral("DejaVu Sans Mono"));
    m_NormalFont.setStyleHint(QFont::Monospace);
    m_NormalFont.setPointSizeF(9.6);
    m_BoldFont = m_NormalFont;
    m_BoldFont.setWeight(QFont::Bold);
    // Uniform sizes let the view take one row's height for every row; sizeHint keeps this true by
    // giving each row the bold font's line height.
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The delegate is parented to the box, so it is deleted with it, and it reads the box's fonts
    // on every paint.
    setItemDelegate(new EventListDelegate(this));
}

CEventListBox::~CEventListBox() = default;

// Keeps the look in m_items and gives the widget row only its index and plain text; rows and looks
// are appended together, so while rows are only added here, row n holds index n.
void CEventListBox::AddItem(const std::string& text, bool bold, int red, int green, int blue)
{
    auto item = std::make_unique<EventListItem>();
    item->text = text;
    item->red = red;
    item->green = green;
    item->blue = blue;
    item->flags = bold ? 1 : 0;
    auto* line = new QListWidgetItem(tolva::text::fromBytes(text));
    line->setData(kItemRole, static_cast<int>(m_items.size()));
    m_items.push_back(std::move(item));
    addItem(line);
}

// Maps a row to its look through the stored index, checking both the row and the index, so an
// out-of-range line gives null.
const EventListItem* CEventListBox::itemAt(int line) const
{
    const QListWidgetItem* row = item(line);
    if (!row)
        return nullptr;
    const int index = row->data(kItemRole).toInt();
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void CEventListBox::SetItemHidden(int line, bool hidden)
{
    if (auto* entry = const_cast<EventListItem*>(itemAt(line))) {
        // Only bit 1 changes and bold in bit 0 is kept; the viewport is repainted because neither
        // the row's text nor its size changes, so nothing else would redraw it.
        entry->flags = static_cast<uint8_t>(hidden ? entry->flags | 2 : entry->flags & ~2);
        viewport()->update();
    }
}

bool CEventListBox::IsItemHidden(int line) const
{
    const EventListItem* entry = itemAt(line);
    return entry && (entry->flags & 2);
}

void CEventListBox::SetItemText(int line, const std::string& text)
{
    if (auto* entry = const_cast<EventListItem*>(itemAt(line))) {
        entry->text = text;
        // Both the drawn look and the row's own text are updated; item(line) is not null here
        // because itemAt found that row.
        item(line)->setText(tolva::text::fromBytes(text));
    }
}

void CEventListBox::ClearItems()
{
    // Rows are cleared before the looks they index, so no row is left pointing at a freed look.
    clear();
    m_items.clear();
}

// Builds a label, the event list and Back/Accept under it; neither button is auto-default, so
// neither becomes the default button when it takes focus.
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
    connect(m_EventList, &QListWidget::currentRowChanged, this, [this](int line) { selectHeaderOf(line); });
}

EventSelectorDialog::~EventSelectorDialog() = default;

const TscCommandEntry* EventSelectorDialog::FindCommand(const std::string& code) const
{
    // A negative index from the command table means that no entry matches the code.
    const int index = m_Commands.FindCommand(code);
    return index < 0 ? nullptr : &m_Commands.entries[static_cast<size_t>(index)];
}

// The bytes are decoded before parsing, and the events are appended to those read before, so
// Head.tsc followed by a stage script lists both, in that order; a file that does not open adds
// nothing.
bool EventSelectorDialog::LoadEvents(const std::string& path)
{
    std::optional<std::vector<uint8_t>> bytes = tolva::fs::readFile(path, tolva::fs::FileKind::Script);
    if (!bytes) {
        tolva::console::printf("ERROR: LoadEvents() - Failed to open \"%s\".\r\n", path.c_str());
        return false;
    }
    std::string text(bytes->begin(), bytes->end());
    DecodeTscInPlace(text);
    ParseEvents(text);
    return true;
}

// Scans byte by byte: '#' starts an event, '<' a command, and other bytes may be the text after
// the last command. That text is attached only when the next command is found, to the command read
// before it, so text after the final command in the buffer is never attached.
void EventSelectorDialog::ParseEvents(const std::string& buffer)
{
    const size_t n = buffer.size();
    auto at = [&](size_t i) -> char { return i < n ? buffer[i] : '\0'; };
    int current = -1;                    // index into m_Events
    // Event and command index of the command that will receive the text once the next command is
    // found; -1 before any command.
    int lastEvent = -1, lastCommand = -1;
    size_t t = std::string::npos;        // where the text after the last command starts
    size_t p = 0;
    while (p < n) {
        const char c = buffer[p];
        if (c == '#') {
            m_Events.push_back({});
            current = static_cast<int>(m_Events.size()) - 1;
            m_Events.back().number = readAtoi(buffer, p + 1);
            // A header takes five bytes, '#' and four digits; min keeps p at n when the buffer
            // ends inside them.
            p = std::min(n, p + 5);
            // Text after a header starts after its digits.
            t = p;
            continue;
        }
        if (c == '<') {
            // A command before any '#' has no event to join: only its '<' is skipped, and the
            // bytes after it are scanned again as text.
            if (current < 0) {
                tolva::console::write("Found a command outside of an event???\r\n");
                ++p;
                continue;
            }
            std::string code;
            // The code is the next three bytes, fewer at the buffer's end, and it is looked up
            // with its '<' put back.
            for (size_t i = p + 1; i < p + 4 && i < n; ++i)
                code.push_back(buffer[i]);
            const TscCommandEntry* entry = FindCommand("<" + code);
            // An unknown code moves p by one byte only, so its letters are scanned as text.
            if (!entry) {
                tolva::console::printf("ERROR: LoadEvents() - Failed to find event '%s'\r\n", code.c_str());
                ++p;
                continue;
            }
            TscParsedEvent& event = m_Events[static_cast<size_t>(current)];
            TscParsedCommand command;
            std::copy(code.begin(), code.end(), command.code);
            command.entry = entry;
            // p > t means bytes lie between the previous command's end and this '<'; line breaks
            // are dropped from them, so 'Hi\r\nthere' becomes 'Hithere'.
            if (lastEvent >= 0 && t != std::string::npos && p > t) {
                TscParsedCommand& last = m_Events[static_cast<size_t>(lastEvent)].commands[static_cast<size_t>(lastCommand)];
                last.hasText = true;
                last.text.clear();
                for (size_t i = t; i < p; ++i)
                    if (buffer[i] != '\r' && buffer[i] != '\n')
                        last.text.push_back(buffer[i]);
            }
            // Arguments start right after the four-byte command, four digits each, with ':' after
            // all but the last: for argCount 3, '<ABC0001:0002:0003' ends at p + 4 + 3*4 + 2 = p +
            // 18.
            size_t q = p + 4;
            // The count is clamped to the args array, so a table entry that claims more than
            // kTscMaxArgs arguments cannot write past it.
            const int count = std::clamp(entry->argCount, 0, tolva::model::kTscMaxArgs);
            for (int i = 0; i < count; ++i) {
                command.args[static_cast<size_t>(i)] = static_cast<uint16_t>(readAtoi(buffer, q));
                q += 4;
                if (i + 1 < count) {
                    // at() gives '\0' past the end, so a command cut off by the end of the text
                    // also stops here; arguments not read keep the zero the array was initialised
                    // with.
                    if (at(q) != ':') {
                        tolva::console::printf("'\r\n  > ERROR: LoadEvents() - Invalid amount of arguments for '%s'!\r\n",
                                               code.c_str());
                        break;
                    }
                    ++q;
                }
            }
            event.commands.push_back(command);
            event.commands.back().owner = &event;
            lastEvent = current;
            lastCommand = static_cast<int>(event.commands.size()) - 1;
            // Scanning resumes after the last argument read; after a wrong separator that is the
            // separator itself, which is then scanned as text.
            p = std::min(n, q);
            t = p;
            continue;
        }
        // Leading line breaks of a text are dropped.
        if (p == t && static_cast<unsigned char>(c) < ' ')
            ++t;
        ++p;
    }
    // The owners point into a vector that may have moved while growing.
    for (TscParsedEvent& event : m_Events)
        for (TscParsedCommand& command : event.commands)
            command.owner = &event;
}

// Rebuilds rows and ranges from every event read; with no events it returns at once and leaves the
// list, the ranges and Accept as they were.
void EventSelectorDialog::FillList()
{
    if (m_Events.empty())
        return;
    m_Ranges.clear();
    {
        // Signals are blocked while clearing, so the selection handlers do not run against the old
        // ranges while the list empties.
        const QSignalBlocker block(m_EventList);
        m_EventList->ClearItems();
    }
    // Accept stays disabled until a row is selected, which OnSelectionChanged notices.
    m_Accept->setEnabled(false);
    char line[64];
    for (size_t e = 0; e < m_Events.size(); ++e) {
        const TscParsedEvent& event = m_Events[e];
        EventListRange range;
        range.event = static_cast<int>(e);
        range.firstLine = m_EventList->count();
        // A header row is '#' and four digits, so event 42 shows as '#0042', in bold purple.
        std::snprintf(line, sizeof line, "#%04d", event.number);
        m_EventList->AddItem(line, true, 128, 0, 128);
        for (const TscParsedCommand& command : event.commands) {
            // A command row is the code indented two spaces, then its arguments four digits each
            // with ':' between, such as '  <ABC0001:0002' in blue; its text, if any, follows on
            // its own black row indented six spaces.
            std::string text = std::string("  <") + std::string(command.code, strnlen(command.code, 4));
            const int count = std::clamp(command.entry ? command.entry->argCount : 0, 0, tolva::model::kTscMaxArgs);
            for (int i = 0; i < count; ++i) {
                std::snprintf(line, sizeof line, "%04d", command.args[static_cast<size_t>(i)]);
                if (i > 0)
                    text += ':';
                text += line;
            }
            m_EventList->AddItem(text, false, 0, 0, 255);
            if (command.hasText)
                m_EventList->AddItem("      " + command.text, false, 0, 0, 0);
        }
        // The range counts the header, every command row and every text row, so any row of the
        // block maps back to the event.
        range.lineCount = m_EventList->count() - range.firstLine;
        m_Ranges.push_back(range);
    }
    m_filled = true;
    // With no preselection the first row, a header, becomes current; otherwise the first event
    // with that number does, and if none has it no row is made current.
    if (m_Preselected == -1) {
        m_EventList->setCurrentRow(0);
        return;
    }
    for (const EventListRange& range : m_Ranges)
        if (m_Events[static_cast<size_t>(range.event)].number == m_Preselected) {
            m_EventList->setCurrentRow(range.firstLine);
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

void EventSelectorDialog::selectHeaderOf(int line)
{
    // The test is strict at firstLine, so the header matches no range: the setCurrentRow below
    // fires currentRowChanged once more with the header's line, and that second call ends without
    // another move.
    for (const EventListRange& range : m_Ranges)
        if (line > range.firstLine && line < range.firstLine + range.lineCount) {
            m_EventList->setCurrentRow(range.firstLine);
            return;
        }
}

// The range test here includes the header row; no current row, or one outside every range, still
// closes as accepted, with m_Result -1.
void EventSelectorDialog::OnAccept()
{
    m_Result = -1;
    const int line = shownline::of(*m_EventList);
    if (line >= 0)
        for (const EventListRange& range : m_Ranges)
            if (line >= range.firstLine && line < range.firstLine + range.lineCount) {
                m_Result = m_Events[static_cast<size_t>(range.event)].number;
                break;
            }
    done(QDialog::Accepted);
}

void EventSelectorDialog::OnBack()
{
    m_Result = -1;
    done(QDialog::Rejected);
}

// The previous result is cleared and the list rebuilt before executing, so events read since an
// earlier run are listed too; closing through Back or the window returns -1.
int EventSelectorDialog::Run()
{
    m_Result = -1;
    FillList();
    tolva::ui::host().execDialog(*this);
    return m_Result;
}

// Shows a message-box preview child over a black background; the title is fixed text.
EventPreviewDialog::EventPreviewDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id237"));
    setWindowTitle(QStringLiteral("Event 0 Preview - textscr.tsc"));
    // paintEvent fills the whole rect, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(852, 480);
    auto* preview = new CMessageBoxPreview(this);
    preview->show();
}

void EventPreviewDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

// A click only repaints the black background.
void EventPreviewDialog::mousePressEvent(QMouseEvent*) { update(); }
