#include "mapedit/DlgEntPropertyEditor.h"
#include "model/EditorMod.h"
#include "platform/text.h"
#include "widgets/FileTextField.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstring>
#include <QEvent>

using namespace tolva;
using namespace tolva::model;
using namespace tolva::widgets;

namespace tolva::mapedit {

namespace {
constexpr size_t kRowText = 256;   // 255 characters and the zero

unsigned char folded(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

// A hash of a name with its letter case ignored.
uint64_t nameHash(std::string_view name)
{
    uint64_t h = 1469598103934665603ull;
    for (char c : name)
        h = (h ^ folded(c)) * 1099511628211ull;
    return h;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

QPushButton* smallButton(const char* text, int id, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QStringLiteral("id%1").arg(id));
    b->setAccessibleName(b->text());
    b->setAutoDefault(false);
    return b;
}
} // namespace

void CopyTruncated(char* destination, std::string_view source, size_t size)
{
    if (size == 0)
        return;
    const size_t n = std::min(source.size(), size - 1);
    std::memcpy(destination, source.data(), n);
    destination[n] = 0;
}

// --- Row window ---

DlgItemProperty::DlgItemProperty(DlgEntPropertyEditor* editor, QWidget* parent) : QWidget(parent), m_pEditor(editor)
{
    setObjectName(QStringLiteral("id215"));
    m_Name = new QLineEdit(this);
    m_Name->setObjectName(QStringLiteral("id1163"));
    m_Name->setAccessibleName(QStringLiteral("Name"));
    m_Value = new QLineEdit(this);
    m_Value->setObjectName(QStringLiteral("id1164"));
    m_Value->setAccessibleName(QStringLiteral("Value"));
    // What a map file cannot keep of a typed name or value is left out and named by the
    // box's note, never turned into '?' or cut without a word.
    KeepOnlyFileText({m_Name, mapedit::kPropertyTextInput, QStringLiteral("Name")}, editor->note());
    KeepOnlyFileText({m_Value, mapedit::kPropertyTextInput, QStringLiteral("Value")}, editor->note());
    m_Up = smallButton("/\\", 1123, this);
    m_Down = smallButton("\\/", 1122, this);
    m_Delete = smallButton("X", 1124, this);
    connect(m_Name, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_Filling && m_Row >= 0)
            m_pEditor->rowEdited(m_Row, true, text::toBytes(t));
    });
    connect(m_Value, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_Filling && m_Row >= 0)
            m_pEditor->rowEdited(m_Row, false, text::toBytes(t));
    });
    // The buttons act on the row's current name, so of two rows whose names differ only
    // in case, both act on the first.
    auto byName = [this](void (DlgEntPropertyEditor::*act)(std::string_view)) {
        return [this, act] {
            if (m_Row >= 0)
                (m_pEditor->*act)(std::string(m_pEditor->rowName(m_Row)));
        };
    };
    connect(m_Up, &QPushButton::clicked, this, byName(&DlgEntPropertyEditor::MovePropertyUp));
    connect(m_Down, &QPushButton::clicked, this, byName(&DlgEntPropertyEditor::MovePropertyDown));
    connect(m_Delete, &QPushButton::clicked, this, byName(&DlgEntPropertyEditor::RemoveProperty));

    // A row of the list's fixed pitch: the name of its own width, the value taking the rest,
    // the three square buttons at the right, a little apart from the value.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 5, kHeight - 3 - kControlHeight);
    row->setSpacing(2);
    m_Name->setFixedSize(119, kControlHeight);
    m_Value->setFixedHeight(kControlHeight);
    row->addWidget(m_Name);
    row->addWidget(m_Value, 1);
    row->addSpacing(2);
    for (QPushButton* b : {m_Up, m_Down, m_Delete}) {
        b->setFixedSize(kControlHeight, kControlHeight);
        row->addWidget(b);
    }
}

void DlgItemProperty::Layout(int width)
{
    resize(width, kHeight);
    // The list shows the row at once, before the row's own resize message would lay it out.
    layout()->activate();
}

void DlgItemProperty::Fill()
{
    if (m_Row < 0)
        return;
    // Filling is no edit: a text read from a file may be longer than the fields accept, and
    // the row keeps it whole until the user edits that field.
    m_Filling = true;
    SetFileText(m_Name, text::fromBytes(std::string(m_pEditor->rowName(m_Row))));
    SetFileText(m_Value, text::fromBytes(std::string(m_pEditor->rowValue(m_Row))));
    m_Filling = false;
}

void DlgItemProperty::enableMoves(bool up, bool down)
{
    m_Up->setEnabled(up);
    m_Down->setEnabled(down);
}

// --- Editor ---

DlgEntPropertyEditor::DlgEntPropertyEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id217"));
    setWindowTitle(QStringLiteral("Entity Properties"));
    auto* layout = new QGridLayout(this);
    m_RowArea = new QFrame(this);
    m_RowArea->setObjectName(QStringLiteral("id1398"));
    m_RowArea->setFrameShape(QFrame::StyledPanel);
    m_RowArea->setMinimumSize(300, 160);
    // A frame made larger shows the rows that now reach it.
    m_RowArea->installEventFilter(this);
    m_ScrollBar = new QScrollBar(Qt::Vertical, this);
    m_ScrollBar->setObjectName(QStringLiteral("id1399"));
    m_ScrollBar->setPageStep(0);
    m_ScrollBar->setRange(0, 0);
    connect(m_ScrollBar, &QScrollBar::actionTriggered, this, &DlgEntPropertyEditor::onScroll);
    layout->addWidget(m_RowArea, 0, 0);
    layout->addWidget(m_ScrollBar, 0, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = smallButton("New Property", 3, this);
    auto* defaults = smallButton("Default Values", 4, this);
    auto* ok = smallButton("OK", 1, this);
    auto* cancel = smallButton("Cancel", 2, this);
    buttons->addWidget(add);
    buttons->addWidget(defaults);
    // Between the buttons, so that the rows keep the frame's height: it says what the rows'
    // fields left out of what was typed into them.
    m_Note = KeepOnlyFileText(std::vector<NamedFileText>{}, this, QStringLiteral("property-note"));
    m_Note->setMinimumHeight(m_Note->fontMetrics().height());
    buttons->addWidget(m_Note, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 1, 0, 1, 2);
    connect(add, &QPushButton::clicked, this, &DlgEntPropertyEditor::OnNewProperty);
    connect(defaults, &QPushButton::clicked, this, &DlgEntPropertyEditor::OnDefaultValues);
    connect(ok, &QPushButton::clicked, this, &DlgEntPropertyEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &DlgEntPropertyEditor::reject);
}

DlgEntPropertyEditor::~DlgEntPropertyEditor() = default;

void DlgEntPropertyEditor::showEvent(QShowEvent* event)
{
    if (!m_WindowsCreated)
        OnInitDialog();
    QDialog::showEvent(event);
}

bool DlgEntPropertyEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_RowArea && event->type() == QEvent::Resize && m_WindowsCreated)
        LayoutRows();
    return QDialog::eventFilter(watched, event);
}

void DlgEntPropertyEditor::done(int result)
{
    QDialog::done(result);
    OnDestroy();
}

void DlgEntPropertyEditor::OnInitDialog()
{
    m_WindowsCreated = true;
    m_MinWidth = width();
    m_MinHeight = height();
    setMinimumSize(m_MinWidth, m_MinHeight);
    LayoutRows();
}

void DlgEntPropertyEditor::OnDestroy()
{
    for (DlgItemProperty* window : m_Windows)
        window->deleteLater();   // one of them may have sent the click that closes the box
    m_Windows.clear();
    m_WindowsCreated = false;
}

EntityPropertyRow DlgEntPropertyEditor::row(int index) const
{
    EntityPropertyRow r;
    CopyTruncated(r.name, rowName(index), kRowText);
    CopyTruncated(r.value, rowValue(index), kRowText);
    return r;
}

DlgItemProperty* DlgEntPropertyEditor::rowWindow(int index) const
{
    for (DlgItemProperty* window : m_Windows)
        if (window->m_Row == index && index >= 0)
            return window;
    return nullptr;
}

void DlgEntPropertyEditor::unbind(DlgItemProperty* window)
{
    window->m_Row = -1;
    window->hide();
}

void DlgEntPropertyEditor::refill(int row)
{
    if (DlgItemProperty* window = rowWindow(row))
        window->Fill();
}

void DlgEntPropertyEditor::rowEdited(int row, bool name, std::string_view text)
{
    if (row < 0 || row >= rowCount())
        return;
    if (name) {
        m_Rows.setName(size_t(row), text);
        m_IndexValid = false;
    } else {
        m_Rows.setValue(size_t(row), text);
    }
    m_Changed = true;
}

void DlgEntPropertyEditor::indexRow(size_t row) const
{
    const size_t mask = m_Index.size() - 1;
    const std::string_view name = m_Rows.name(row);
    for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        const uint32_t held = m_Index[slot];
        if (held == 0) {
            m_Index[slot] = uint32_t(row + 1);
            ++m_Indexed;
            return;
        }
        if (sameName(m_Rows.name(held - 1), name))
            return;   // an earlier row has the name
    }
}

void DlgEntPropertyEditor::rebuildIndex() const
{
    size_t slotCount = 64;
    while (slotCount < 2 * (m_Rows.size() + 1))
        slotCount *= 2;
    m_Index.assign(slotCount, 0);
    m_Indexed = 0;
    for (size_t i = 0; i < m_Rows.size(); ++i)
        indexRow(i);
    m_IndexValid = true;
}

bool DlgEntPropertyEditor::FindProperty(std::string_view name, int* index) const
{
    if (index)
        *index = -1;
    if (m_Rows.empty())
        return false;
    if (!m_IndexValid || m_Index.empty())
        rebuildIndex();
    const size_t mask = m_Index.size() - 1;
    for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        const uint32_t held = m_Index[slot];
        if (held == 0)
            return false;
        if (sameName(m_Rows.name(held - 1), name)) {
            if (index)
                *index = int(held - 1);
            return true;
        }
    }
}

void DlgEntPropertyEditor::AddProperty(std::string_view name, std::string_view value)
{
    int existing = -1;
    if (FindProperty(name, &existing)) {
        m_Rows.setValue(size_t(existing), value);
        m_Changed = true;
        // The open row shows the value it now holds.
        refill(existing);
        return;
    }
    m_Rows.append(0, name, value);
    if (m_IndexValid) {
        if (2 * (m_Indexed + 1) > m_Index.size())
            rebuildIndex();
        else
            indexRow(m_Rows.size() - 1);
    }
    if (m_WindowsCreated) {
        m_Changed = true;
        LayoutRows();
    }
}

void DlgEntPropertyEditor::RemoveProperty(std::string_view name)
{
    int index = -1;
    if (!FindProperty(name, &index))
        return;
    // The window stays for other rows (it may be the sender of the click that removes its row).
    for (DlgItemProperty* window : m_Windows) {
        if (window->m_Row == index)
            unbind(window);
        else if (window->m_Row > index)
            --window->m_Row;
    }
    m_Rows.erase(size_t(index));
    m_IndexValid = false;
    m_Changed = true;
    if (m_WindowsCreated)
        LayoutRows();
}

void DlgEntPropertyEditor::MovePropertyUp(std::string_view name)
{
    int index = -1;
    if (!FindProperty(name, &index) || index == 0)
        return;
    swapWithBelow(index - 1);
}

void DlgEntPropertyEditor::MovePropertyDown(std::string_view name)
{
    int index = -1;
    if (!FindProperty(name, &index) || index + 1 >= rowCount())
        return;
    swapWithBelow(index);
}

void DlgEntPropertyEditor::swapWithBelow(int index)
{
    const int below = index + 1;
    m_Rows.swapRows(size_t(index), size_t(below));
    // The windows go with their rows, as the rows' own windows would.
    for (DlgItemProperty* window : m_Windows) {
        if (window->m_Row == index)
            window->m_Row = below;
        else if (window->m_Row == below)
            window->m_Row = index;
    }
    m_IndexValid = false;
    m_Changed = true;
    if (m_WindowsCreated)
        LayoutRows();
}

void DlgEntPropertyEditor::LayoutRows()
{
    if (!m_WindowsCreated)
        return;
    const int count = rowCount();
    if (count == 0) {
        for (DlgItemProperty* window : m_Windows)
            unbind(window);
        return;
    }
    const int h = DlgItemProperty::kHeight;
    const int w = m_RowArea->width() - 4;
    const int p = m_ScrollBar->value();
    // The rows that reach the frame: only they have windows.
    const int first = std::clamp(p / h, 0, count);
    const int last = int(std::min<int64_t>(count, (int64_t(p) + m_RowArea->height()) / h + 1));
    for (DlgItemProperty* window : m_Windows)
        if (window->m_Row != -1 && (window->m_Row < first || window->m_Row >= last))
            unbind(window);
    for (int i = first; i < last; ++i) {
        DlgItemProperty* window = rowWindow(i);
        if (!window) {
            for (DlgItemProperty* free : m_Windows)
                if (free->m_Row == -1) {
                    window = free;
                    break;
                }
            if (!window) {
                window = new DlgItemProperty(this, m_RowArea);
                m_Windows.push_back(window);
            }
            window->m_Row = i;
            window->Fill();
            window->show();
        }
        window->enableMoves(i != 0, i + 1 != count);
        window->Layout(w);
        window->move(0, i * h - p);
        window->raise();
    }
    const int end = int(std::clamp<int64_t>(int64_t(count + 1) * h - m_RowArea->height(), 0, INT_MAX));
    m_ScrollBar->setRange(0, end);
}

void DlgEntPropertyEditor::onScroll(int action)
{
    // The bar is driven by hand: the position follows the rules below, not Qt's steps.
    const int p = m_ScrollBar->value();
    const int page = m_ScrollBar->pageStep();
    int next = p;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: next = p > 0 ? p - 1 : p; break;
    case QAbstractSlider::SliderSingleStepAdd: next = p + 1; break;
    case QAbstractSlider::SliderPageStepSub: next = p > 0 ? std::max(0, p - page) : p; break;
    case QAbstractSlider::SliderPageStepAdd: next = p + page; break;
    case QAbstractSlider::SliderMove: next = m_ScrollBar->sliderPosition(); break;
    case QAbstractSlider::SliderToMinimum: next = 0; break;
    case QAbstractSlider::SliderToMaximum: next = m_ScrollBar->maximum(); break;
    default: return;
    }
    next = std::clamp(next, 0, m_ScrollBar->maximum());
    m_ScrollBar->setValue(next);
    m_ScrollBar->setSliderPosition(next);
    LayoutRows();
}

void DlgEntPropertyEditor::OnNewProperty()
{
    for (int n = 0;; ++n) {
        const std::string name = "NEW_PROPERTY_" + std::to_string(n);
        if (!FindProperty(name)) {
            AddProperty(name, "");
            return;
        }
    }
}

void DlgEntPropertyEditor::OnDefaultValues()
{
    const auto& npcs = g_OpenMod.config.npcs;
    if (m_NpcType < 0 || size_t(m_NpcType) >= npcs.size())
        return;
    // Every row goes at once (one by one would move the rest up each time).
    if (!m_Rows.empty()) {
        for (DlgItemProperty* window : m_Windows)
            unbind(window);
        m_Rows.clear();
        m_IndexValid = false;
        m_Changed = true;
        if (m_WindowsCreated)
            LayoutRows();
    }
    for (const NpcDefaultProperty& p : npcs[size_t(m_NpcType)].defaultProperties)
        AddProperty(std::string_view(p.name, strnlen(p.name, sizeof p.name)),
                    std::string_view(p.value, strnlen(p.value, sizeof p.value)));
}

} // namespace tolva::mapedit
