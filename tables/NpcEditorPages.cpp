/*
 * Builds the scrolling pages of the NPC editor. A base widget moves one tall content widget behind
 * its own scroll bar, and three kinds of page on top of it copy bit masks, flag bits and texts
 * between check boxes or line edits and an NPC record. A page's content height is set once its
 * controls exist, and it drives the bar's range, line step and page step. The bar, the wheel and a
 * background drag all end in scrollTo, which alone moves the content. LoadFromRecord fills the
 * controls with the page's signals blocked, so loading emits no edited; StoreToRecord leaves bits
 * without a box as they were.
 */
#include "tables/NpcEditorPages.h"

#include "mapedit/DlgEntPropertyEditor.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/FileTextField.h"
#include "widgets/WidgetHelpers.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace tolva::tables {

// Bit i of a dirty mask belongs to entry i here. NodeMaskPage makes box i from entry i and reads
// and writes bit i, so the order of the entries is the order of the bits.
const std::array<NpCharVariable, 28> g_DirtyNodeVariables = {{
    {"damage", 1ull << 0}, {"flag", 1ull << 1}, {"x", 1ull << 2}, {"y", 1ull << 3},
    {"xm", 1ull << 4}, {"ym", 1ull << 5}, {"life", 1ull << 6}, {"exp", 1ull << 7},
    {"size", 1ull << 8}, {"direct", 1ull << 9}, {"code_event", 1ull << 10}, {"surf", 1ull << 11},
    {"act_no", 1ull << 12}, {"act_wait", 1ull << 13}, {"ani_no", 1ull << 14}, {"ani_wait", 1ull << 15},
    {"bits", 1ull << 16}, {"count1", 1ull << 17}, {"count2", 1ull << 18}, {"count3", 1ull << 19},
    {"count4", 1ull << 20}, {"shock", 1ull << 21}, {"pNpc", 1ull << 22}, {"focus", 1ull << 23},
    {"code_flag", 1ull << 24}, {"focus2", 1ull << 25}, {"tgt_x", 1ull << 26}, {"tgt_y", 1ull << 27},
}};

// The transmit mask's bits, one entry per bit in the same order; its 36 bits need the 64-bit mask
// type.
const std::array<NpCharVariable, 36> g_TransmitNodeVariables = {{
    {"flag", 1ull << 0}, {"x", 1ull << 1}, {"y", 1ull << 2}, {"xm", 1ull << 3},
    {"ym", 1ull << 4}, {"code_flag", 1ull << 5}, {"code_event", 1ull << 6}, {"surf", 1ull << 7},
    {"hit_voice", 1ull << 8}, {"destroy_voice", 1ull << 9}, {"life", 1ull << 10}, {"exp", 1ull << 11},
    {"direct", 1ull << 12}, {"bits", 1ull << 13}, {"ani_wait", 1ull << 14}, {"ani_no", 1ull << 15},
    {"count1", 1ull << 16}, {"count2", 1ull << 17}, {"count3", 1ull << 18}, {"count4", 1ull << 19},
    {"act_no", 1ull << 20}, {"act_wait", 1ull << 21}, {"shock", 1ull << 22}, {"damage", 1ull << 23},
    {"pNpc", 1ull << 24}, {"focus", 1ull << 25}, {"focus2", 1ull << 26}, {"xm2", 1ull << 27},
    {"ym2", 1ull << 28}, {"zone", 1ull << 29}, {"rect_left", 1ull << 30}, {"rect_top", 1ull << 31},
    {"rect_right", 1ull << 32}, {"rect_bottom", 1ull << 33}, {"tgt_x", 1ull << 34}, {"tgt_y", 1ull << 35},
}};

namespace {

// The box is named from its control id through idName and takes its own text as its accessible
// name.
QCheckBox* makeBox(QWidget* parent, int id, const char* text)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(idName(id));
    box->setAccessibleName(box->text());
    return box;
}

// A text into a fixed field of bytes: cut to what the field holds, the rest zero.
void storeText(char* field, size_t size, const QLineEdit* edit)
{
    // For a 10-byte text and an 8-byte field, the field is zeroed and then 7 bytes are copied, so
    // the last byte always stays zero as a terminator. size must be at least 1.
    const std::string bytes = text::toBytes(edit->text());
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), size - 1));
}

// Reads up to the first zero byte or size bytes, whichever comes first, so a field filled to its
// end with no terminator is still read within bounds.
QString fieldText(const char* field, size_t size) { return text::fromBytes(std::string_view(field, strnlen(field, size))); }
} // namespace

// The content widget is a child of the page but not in a layout: the page places it by hand, and
// the bar sits over its right edge (see updateBar). The range stays 0 until a content height is
// known.
NpcEditorTabBase::NpcEditorTabBase(QWidget* parent) : QWidget(parent)
{
    m_content = new QWidget(this);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setRange(0, 0);
    // Every change of the bar's value, whether from dragging its thumb or from setValue, goes
    // through scrollTo.
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) { scrollTo(value); });
    // The bar's page step is its thumb's size (the client height); a page up or down moves
    // by the page's own step instead.
    connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) {
        // Starts from the page's own position and clamps to the range. With range 400, position
        // 380 and page step 40, a page down lands on 400.
        const int position = m_scrollPosition;
        if (action == QAbstractSlider::SliderPageStepAdd)
            m_bar->setSliderPosition(position + std::min(pageStep(), std::max(0, range() - position)));
        else if (action == QAbstractSlider::SliderPageStepSub)
            m_bar->setSliderPosition(position - std::min(pageStep(), std::max(0, position)));
    });
}

// CreateControls is virtual, so it is called here and not from the constructor, where a derived
// page's override would not run.
void NpcEditorTabBase::OnInitDialog()
{
    CreateControls();
    // The position is reset before the height is taken, so the page opens at its top.
    m_scrollPosition = 0;
    // A page that already set its height keeps it; otherwise the content's size hint is used.
    if (m_contentHeight <= 0)
        setContentHeight(m_content->sizeHint().height());
}

QCheckBox* NpcEditorTabBase::AddCheckBox(QBoxLayout* column, int id, int indent, int height, const char* text)
{
    // The box belongs to the content widget, so it scrolls with it.
    QCheckBox* box = makeBox(m_content, id, text);
    box->setFixedHeight(height);
    if (indent > 0) {
        auto* row = new QHBoxLayout;
        row->addSpacing(indent);
        row->addWidget(box);
        column->addLayout(row);
    } else {
        column->addWidget(box);
    }
    // Widgets added to a parent that is already visible stay hidden until shown; this covers boxes
    // that CreateControls makes after the page is up.
    box->show();
    // Each toggle is passed on as the page's edited signal, which the blockers in LoadFromRecord
    // silence.
    connect(box, &QCheckBox::toggled, this, &NpcEditorTabBase::edited);
    return box;
}

void NpcEditorTabBase::setContentHeight(int height)
{
    m_contentHeight = height;
    updateBar();
}

void NpcEditorTabBase::updateBar()
{
    m_clientHeight = height();
    const int barWidth = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
    // The content gets the width left of the bar (at least 1) and the full content height. Moving
    // it up by the position is what scrolls it.
    m_content->resize(std::max(1, width() - barWidth), m_contentHeight);
    // Blocking the bar keeps setRange and setValue from calling back into scrollTo while the bar
    // is refitted.
    const QSignalBlocker block(m_bar);
    m_bar->setRange(0, range());
    // This page step only sizes the thumb to the visible part; the actual page move comes from
    // pageStep().
    m_bar->setPageStep(std::max(1, m_clientHeight));
    m_bar->setSingleStep(lineStep());
    m_bar->setEnabled(range() > 0);
    // Clamped so that a shrunk range does not leave the value past its end.
    m_bar->setValue(std::min(m_scrollPosition, range()));
}

// The client height is the page's own height: a hidden page gets its size message only
// when shown, and its range must be right before that.
int NpcEditorTabBase::range() const { return std::max(0, m_contentHeight - height()); }
// A line is a twentieth of the range and a page a tenth, each at least 5 pixels. Range 400 gives
// 20 and 40; range 60 gives 5 and 5.
int NpcEditorTabBase::lineStep() const { return range() / 20 > 5 ? range() / 20 : 5; }
int NpcEditorTabBase::pageStep() const { return range() / 10 > 5 ? range() / 10 : 5; }

void NpcEditorTabBase::scrollTo(int position)
{
    // Every request is clamped to 0..range(), so the bar, the wheel and a drag may overshoot
    // freely.
    position = std::clamp(position, 0, range());
    // The second call, caused by setValue below, arrives with both values already equal and stops
    // here, so there is no loop.
    if (position == m_scrollPosition && m_bar->value() == position)
        return;
    m_scrollPosition = position;
    if (m_bar->value() != position)
        m_bar->setValue(position);
    // The content moves up by the position; position 0 shows its top.
    m_content->move(0, -position);
}

void NpcEditorTabBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize changes the visible height and so the range, and refitting keeps the bar in step.
    updateBar();
}

void NpcEditorTabBase::wheelEvent(QWheelEvent* event)
{
    // One line per wheel message, however many notches it carries.
    const int delta = event->angleDelta().y();
    // A negative delta scrolls toward the end and a positive one toward the start, each by at most
    // what is left; a delta of 0 moves nothing.
    if (delta < 0 && m_scrollPosition < range())
        scrollTo(m_scrollPosition + std::min(lineStep(), range() - m_scrollPosition));
    else if (delta > 0 && m_scrollPosition > 0)
        scrollTo(m_scrollPosition - std::min(lineStep(), m_scrollPosition));
    // The event is accepted in every case, so the wheel never reaches the parent widget.
    event->accept();
}

void NpcEditorTabBase::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a background drag; other buttons go to QWidget.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // Global coordinates are used because the content, and with it the local coordinates, moves
    // during the drag.
    m_dragY = event->globalPosition().toPoint().y();
    // The grab keeps move and release events coming to the page after the pointer leaves it.
    grabMouse();
    event->accept();
}

void NpcEditorTabBase::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const int y = event->globalPosition().toPoint().y();
    // Moving the pointer up by 10 pixels scrolls down by 10, so the content follows the pointer.
    scrollTo(m_scrollPosition + (m_dragY - y));
    // The new y is taken even when scrollTo clamped, so the next step is measured from where the
    // pointer is now.
    m_dragY = y;
    event->accept();
}

void NpcEditorTabBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        releaseMouse();
    }
    QWidget::mouseReleaseEvent(event);
}

void NpcEditorTabBase::focusOutEvent(QFocusEvent* event)
{
    // Losing focus in the middle of a drag also drops the grab, so the page does not keep the
    // mouse.
    if (m_dragging) {
        m_dragging = false;
        releaseMouse();
    }
    QWidget::focusOutEvent(event);
}

// ---- Nodes and Transmit Nodes ----

NodeMaskPage::NodeMaskPage(bool transmit, QWidget* parent) : NpcEditorTabBase(parent), m_transmit(transmit)
{
    // The label and the column are built here; CreateControls later appends the boxes to this same
    // layout.
    auto* label = new QLabel(m_content);
    label->setText(transmit ? QStringLiteral("Transmit nodes specify which NpChar variables are transmitted across the network.")
                            : QStringLiteral("Nodes specify which NpChar variables mark the NPC as 'dirty' when changed."));
    label->setWordWrap(true);
    // The fixed size holds the wrapped text in 300 by 40 pixels whatever the page width.
    label->setFixedSize(300, 40);
    // The explanation above one check box per variable, a box a line.
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(2, 2, 2, 0);
    column->setSpacing(0);
    column->addWidget(label);
    column->addSpacing(3);
}

void NodeMaskPage::CreateControls()
{
    // Control ids run on from a start per kind: the dirty boxes get 1248..1275 and the transmit
    // boxes 1400..1435.
    const int firstId = m_transmit ? 1400 : 1248;
    const size_t rows = m_transmit ? g_TransmitNodeVariables.size() : g_DirtyNodeVariables.size();
    // The content's layout is the QVBoxLayout made in the constructor.
    auto* column = static_cast<QBoxLayout*>(m_content->layout());
    for (size_t i = 0; i < rows; ++i) {
        const char* name = m_transmit ? g_TransmitNodeVariables[i].name : g_DirtyNodeVariables[i].name;
        // Box i goes in at index i, which is the bit it stands for in the mask.
        m_boxes.push_back(AddCheckBox(column, firstId + int(i), 0, 16, name));
    }
    // The stretch keeps the boxes packed at the top when the page is taller than they are.
    column->addStretch(1);
    setContentHeight(m_content->sizeHint().height());
}

// An act index inside the record's act list picks that act's mask. Any other value, -1 among them,
// picks the NPC's own mask; m_transmit picks between the two kinds of mask.
uint64_t& NodeMaskPage::maskOf(QVMOD_NPC_STRUCT& record, int act) const
{
    if (act >= 0 && size_t(act) < record.acts.size())
        return m_transmit ? record.acts[size_t(act)].transmitNodes : record.acts[size_t(act)].dirtyNodes;
    return m_transmit ? record.transmitNodes : record.dirtyNodes;
}

uint64_t NodeMaskPage::maskOf(const QVMOD_NPC_STRUCT& record, int act) const
{
    // The const form reads through the mutable one and returns the value without writing.
    return maskOf(const_cast<QVMOD_NPC_STRUCT&>(record), act);
}

void NodeMaskPage::StoreToRecord(QVMOD_NPC_STRUCT& record, int act)
{
    // An act index past the record's acts leaves the record untouched.
    if (act >= 0 && size_t(act) >= record.acts.size())
        return;
    // Bits without a box keep what the record holds: showing a type must not lose them.
    uint64_t covered = 0, checked = 0;
    // With 36 transmit boxes, covered is bits 0..35, and every bit above them keeps its value.
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        covered |= 1ull << i;
        if (m_boxes[i]->isChecked())
            checked |= 1ull << i;
    }
    uint64_t& mask = maskOf(record, act);
    // Mask 0b1010 with covered 0b0011 and checked 0b0001 gives 0b1001.
    mask = (mask & ~covered) | checked;
}

void NodeMaskPage::LoadFromRecord(const QVMOD_NPC_STRUCT& record, int act)
{
    const uint64_t mask = maskOf(record, act);
    // Blocking the page rather than the boxes silences edited, while each box still shows its new
    // state.
    const QSignalBlocker guard(this);
    for (size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setChecked((mask >> i) & 1u);
}

// ---- Flags ----

const std::array<Tab_NpcFlags::FlagBox, 22> Tab_NpcFlags::kBoxes = {{
    {1102, "Solid", 0x000001},
    {1103, "Ignore Tile44", 0x000002},
    {1104, "Invincible", 0x000004},
    {1105, "Ignore Solid", 0x000008},
    {1106, "Bouncy Top", 0x000010},
    {1107, "Shootable", 0x000020},
    {1108, "Special Solid", 0x000040},
    {1109, "No Top or Back Attack", 0x000080},
    {1110, "Player Friendly", 0x000100},
    {1111, "Run event on death", 0x000200},
    {1112, "Flag 11", 0x000400},
    {1113, "Flag 12", 0x000800},
    {1114, "Can break Tile3F", 0x001000},
    {1115, "Not Shootable", 0x002000},
    {1116, "Use new collision", 0x004000},
    {1117, "Shows Damage", 0x008000},
    {1118, "Is an Anim NPC", 0x010000},
    {1119, "Focus Closest Players", 0x020000},
    {1120, "Don't Update", 0x040000},
    {1198, "Build Special Update", 0x080000},
    {1199, "Don't Delete When Client", 0x800000},
    {1200, "Render Above Map", 0x1000000},
}};

// All 22 boxes are made here, so the base's empty CreateControls applies and OnInitDialog keeps
// the height set below.
Tab_NpcFlags::Tab_NpcFlags(QWidget* parent) : NpcEditorTabBase(parent)
{
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    for (const FlagBox& entry : kBoxes) {
        // "Don't Update" and "Build Special Update" stand indented under the others.
        const int indent = (entry.id == 1120 || entry.id == 1198) ? 16 : 0;
        // Box i stands for kBoxes[i]; StoreToRecord and LoadFromRecord depend on that pairing.
        m_boxes.push_back(AddCheckBox(column, entry.id, indent, 18, entry.label));
    }
    column->addStretch(1);
    setContentHeight(m_content->sizeHint().height());
}

void Tab_NpcFlags::StoreToRecord(QVMOD_NPC_STRUCT& record, int /*act*/)
{
    // Bits that have no box stay as loaded.
    uint32_t covered = 0, checked = 0;
    // covered gathers the bits listed in kBoxes. Bits such as 0x100000 through 0x400000 have no
    // box and keep their value.
    for (size_t i = 0; i < kBoxes.size(); ++i) {
        covered |= kBoxes[i].bit;
        if (m_boxes[i]->isChecked())
            checked |= kBoxes[i].bit;
    }
    record.flags = (record.flags & ~covered) | checked;
    // The two separate fields are set from the checked bits as well, so they agree with the flag
    // word after a store.
    record.useNewCollision = (checked & NPC_FLAG_USE_NEW_COLLISION) != 0;
    record.canBreakTile3F = (checked & NPC_FLAG_CAN_BREAK_TILE3F) != 0;
}

void Tab_NpcFlags::LoadFromRecord(const QVMOD_NPC_STRUCT& record, int /*act*/)
{
    const QSignalBlocker guard(this);
    for (size_t i = 0; i < kBoxes.size(); ++i) {
        bool on = (record.flags & kBoxes[i].bit) != 0;
        // The two folded bits live in their own fields while a mod is open.
        if (kBoxes[i].bit == NPC_FLAG_USE_NEW_COLLISION)
            on = record.useNewCollision;
        else if (kBoxes[i].bit == NPC_FLAG_CAN_BREAK_TILE3F)
            on = record.canBreakTile3F;
        m_boxes[i]->setChecked(on);
    }
}

// ---- Info ----

Tab_NpcInfo::Tab_NpcInfo(QWidget* parent) : NpcEditorTabBase(parent)
{
    // Labels go in column 0 and edits in column 1; the note and the button below span both
    // columns.
    auto* grid = new QGridLayout(m_content);
    std::vector<NamedFileText> texts;
    auto addEdit = [&](int row, int id, const char* label, int maxLength) {
        auto* text = new QLabel(QString::fromLatin1(label), m_content);
        auto* edit = new QLineEdit(m_content);
        edit->setObjectName(idName(id));
        edit->setAccessibleName(text->text());
        // chopped(1) drops the trailing colon, so "Category:" is listed as "Category".
        texts.push_back({edit, maxLength, text->text().chopped(1)});
        text->setBuddy(edit);
        grid->addWidget(text, row, 0);
        grid->addWidget(edit, row, 1);
        // textEdited fires only when the user edits, not on setText.
        connect(edit, &QLineEdit::textEdited, this, &NpcEditorTabBase::edited);
        return edit;
    };
    m_category = addEdit(0, 1360, "Category:", 63);
    m_options[0] = addEdit(1, 1136, "Option 1:", 255);
    m_options[1] = addEdit(2, 1137, "Option 2:", 255);
    m_options[2] = addEdit(3, 1140, "Option 3:", 255);
    m_options[3] = addEdit(4, 1141, "Option 4:", 255);
    m_short1 = addEdit(5, 1138, "Shortname (1):", 7);
    m_short2 = addEdit(6, 1139, "Shortname (2):", 7);
    // The fields keep what the record's fields can hold; one note under them says which
    // left out what (a note each would push the button below out of the page).
    grid->addWidget(KeepOnlyFileText(texts, m_content, QStringLiteral("info-note")), 7, 0, 1, 2);
    auto* button = new QPushButton(QStringLiteral("Default Properties"), m_content);
    button->setObjectName(idName(1203));
    button->setAccessibleName(button->text());
    // The button is not auto-default, so Enter in a line edit does not press it.
    button->setAutoDefault(false);
    grid->addWidget(button, 8, 0, 1, 2);
    connect(button, &QPushButton::clicked, this, &Tab_NpcInfo::OnDefaultProperties);
    // adjustSize fits the content to its layout before the height is read from the size hint.
    m_content->adjustSize();
    setContentHeight(m_content->sizeHint().height());
}

void Tab_NpcInfo::LoadFromRecord(const QVMOD_NPC_STRUCT& record, int /*act*/)
{
    const QSignalBlocker guard(this);
    m_category->setText(fieldText(record.category, sizeof record.category));
    m_options[0]->setText(fieldText(record.option1, sizeof record.option1));
    m_options[1]->setText(fieldText(record.option2, sizeof record.option2));
    m_options[2]->setText(fieldText(record.option3, sizeof record.option3));
    m_options[3]->setText(fieldText(record.option4, sizeof record.option4));
    m_short1->setText(fieldText(record.shortName1, sizeof record.shortName1));
    m_short2->setText(fieldText(record.shortName2, sizeof record.shortName2));
    // The page works on its own copy of the default properties until StoreToRecord puts it back.
    m_properties = record.defaultProperties;
}

void Tab_NpcInfo::StoreToRecord(QVMOD_NPC_STRUCT& record, int /*act*/)
{
    // storeText cuts each text to its field, so an overlong text that is stored and loaded again
    // comes back shortened.
    storeText(record.category, sizeof record.category, m_category);
    storeText(record.option1, sizeof record.option1, m_options[0]);
    storeText(record.option2, sizeof record.option2, m_options[1]);
    storeText(record.option3, sizeof record.option3, m_options[2]);
    storeText(record.option4, sizeof record.option4, m_options[3]);
    storeText(record.shortName1, sizeof record.shortName1, m_short1);
    storeText(record.shortName2, sizeof record.shortName2, m_short2);
    record.defaultProperties = m_properties;
}

void Tab_NpcInfo::OnDefaultProperties()
{
    // The dialog is not told an NPC type, so its Default Values button does nothing here.
    DlgEntPropertyEditor dialog(nullptr);
    // Names and values are read up to their first zero byte or their full size.
    for (const NpcDefaultProperty& p : m_properties)
        dialog.AddProperty(std::string_view(p.name, strnlen(p.name, sizeof p.name)),
                           std::string_view(p.value, strnlen(p.value, sizeof p.value)));
    // Cancel leaves the copy unchanged and emits nothing.
    if (ui::host().execDialog(dialog) != QDialog::Accepted)
        return;
    // The list is rebuilt from the dialog's rows in their order, so rows deleted there drop out
    // and new ones are added.
    std::vector<NpcDefaultProperty> rows(size_t(dialog.rowCount()));
    for (int i = 0; i < dialog.rowCount(); ++i) {
        const EntityPropertyRow& row = dialog.row(i);
        // CopyTruncated is given each fixed field's size, so overlong names and values are cut to
        // fit.
        CopyTruncated(rows[size_t(i)].name, std::string_view(row.name, strnlen(row.name, sizeof row.name)),
                      sizeof rows[size_t(i)].name);
        CopyTruncated(rows[size_t(i)].value, std::string_view(row.value, strnlen(row.value, sizeof row.value)),
                      sizeof rows[size_t(i)].value);
    }
    m_properties = std::move(rows);
    // Emitted after the copy is replaced, so a listener reading properties() sees the new rows.
    emit propertiesAccepted();
}

} // namespace tolva::tables
