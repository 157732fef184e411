#include "mapedit/DlgEntPropertyEditor.h"
#include "model/EditorMod.h"
#include "platform/text.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

using namespace tolva;

namespace {
constexpr size_t kRowText = 256;   // 255 characters and the zero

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

DlgItemProperty::DlgItemProperty(DlgEntPropertyEditor* editor, EntityPropertyRow* record, QWidget* parent)
    : QWidget(parent), m_pEditor(editor), m_pRecord(record)
{
    setObjectName(QStringLiteral("id215"));
    m_Name = new QLineEdit(this);
    m_Name->setObjectName(QStringLiteral("id1163"));
    m_Name->setAccessibleName(QStringLiteral("Name"));
    m_Value = new QLineEdit(this);
    m_Value->setObjectName(QStringLiteral("id1164"));
    m_Value->setAccessibleName(QStringLiteral("Value"));
    for (QLineEdit* e : {m_Name, m_Value})
        e->setMaxLength(mapedit::kPropertyTextInput);
    m_Up = smallButton("/\\", 1123, this);
    m_Down = smallButton("\\/", 1122, this);
    m_Delete = smallButton("X", 1124, this);
    connect(m_Name, &QLineEdit::textChanged, this, [this](const QString& t) {
        CopyTruncated(m_pRecord->name, text::toBytes(t), kRowText);
        m_pEditor->rowEdited();
    });
    connect(m_Value, &QLineEdit::textChanged, this, [this](const QString& t) {
        CopyTruncated(m_pRecord->value, text::toBytes(t), kRowText);
        m_pEditor->rowEdited();
    });
    // The buttons act on the row's current name, so of two rows whose names differ only
    // in case, both act on the first.
    connect(m_Up, &QPushButton::clicked, this, [this] { m_pEditor->MovePropertyUp(std::string(m_pRecord->name)); });
    connect(m_Down, &QPushButton::clicked, this,
            [this] { m_pEditor->MovePropertyDown(std::string(m_pRecord->name)); });
    connect(m_Delete, &QPushButton::clicked, this,
            [this] { m_pEditor->RemoveProperty(std::string(m_pRecord->name)); });
}

void DlgItemProperty::Layout(int width)
{
    resize(width, kHeight);
    m_Name->setGeometry(3, 3, 119, 24);
    m_Delete->setGeometry(width - 29, 3, 24, 24);
    m_Down->setGeometry(width - 29 - 26, 3, 24, 24);
    m_Up->setGeometry(width - 29 - 52, 3, 24, 24);
    const int left = 3 + 119 + 2;
    m_Value->setGeometry(left, 3, std::max(0, width - 29 - 52 - 4 - left), 24);
}

void DlgItemProperty::Fill()
{
    const bool changed = m_pEditor->changed();
    // A text read from a file may be longer than the fields accept; the record keeps it
    // whole until the user edits that field.
    const std::string name = m_pRecord->name, value = m_pRecord->value;
    m_Name->setText(text::fromBytes(name));
    m_Value->setText(text::fromBytes(value));
    CopyTruncated(m_pRecord->name, name, kRowText);
    CopyTruncated(m_pRecord->value, value, kRowText);
    m_pEditor->restoreChanged(changed);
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
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 1, 0, 1, 2);
    connect(add, &QPushButton::clicked, this, &DlgEntPropertyEditor::OnNewProperty);
    connect(defaults, &QPushButton::clicked, this, &DlgEntPropertyEditor::OnDefaultValues);
    connect(ok, &QPushButton::clicked, this, &DlgEntPropertyEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &DlgEntPropertyEditor::reject);
}

DlgEntPropertyEditor::~DlgEntPropertyEditor()
{
    while (!m_Rows.empty()) {
        delete m_Rows.front().second;
        m_Rows.erase(m_Rows.begin());
    }
}

void DlgEntPropertyEditor::showEvent(QShowEvent* event)
{
    if (!m_WindowsCreated)
        OnInitDialog();
    QDialog::showEvent(event);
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
    for (size_t i = 0; i < m_Rows.size(); ++i)
        createRowWindow(i);
    LayoutRows();
}

void DlgEntPropertyEditor::OnDestroy()
{
    for (auto& [record, window] : m_Rows) {
        delete window;
        window = nullptr;
    }
    m_WindowsCreated = false;
}

void DlgEntPropertyEditor::createRowWindow(size_t index)
{
    auto* window = new DlgItemProperty(this, m_Rows[index].first.get(), m_RowArea);
    m_Rows[index].second = window;
    window->show();
    window->Fill();
}

void DlgEntPropertyEditor::AddProperty(std::string_view name, std::string_view value)
{
    if (EntityPropertyRow* existing = FindProperty(name)) {
        CopyTruncated(existing->value, value, kRowText);
        m_Changed = true;
        // The open row shows the value it now holds.
        for (auto& [record, window] : m_Rows)
            if (record.get() == existing && window)
                window->Fill();
        return;
    }
    auto record = std::make_unique<EntityPropertyRow>();
    CopyTruncated(record->name, name, kRowText);
    CopyTruncated(record->value, value, kRowText);
    m_Rows.emplace_back(std::move(record), nullptr);
    if (m_WindowsCreated) {
        createRowWindow(m_Rows.size() - 1);
        m_Changed = true;
        LayoutRows();
    }
}

EntityPropertyRow* DlgEntPropertyEditor::FindProperty(std::string_view name, int* index) const
{
    for (size_t i = 0; i < m_Rows.size(); ++i)
        if (sameName(m_Rows[i].first->name, name)) {
            if (index)
                *index = int(i);
            return m_Rows[i].first.get();
        }
    if (index)
        *index = -1;
    return nullptr;
}

void DlgEntPropertyEditor::RemoveProperty(std::string_view name)
{
    int index = -1;
    if (!FindProperty(name, &index))
        return;
    // The row window may be the sender of the click that removes it.
    if (DlgItemProperty* window = m_Rows[size_t(index)].second) {
        window->hide();
        window->deleteLater();
        window->m_pRecord = nullptr;
    }
    m_Rows.erase(m_Rows.begin() + index);
    m_Changed = true;
    if (m_WindowsCreated)
        LayoutRows();
}

void DlgEntPropertyEditor::MovePropertyUp(std::string_view name)
{
    int index = -1;
    if (!FindProperty(name, &index) || index == 0)
        return;
    std::swap(m_Rows[size_t(index)], m_Rows[size_t(index) - 1]);
    m_Changed = true;
    if (m_WindowsCreated)
        LayoutRows();
}

void DlgEntPropertyEditor::MovePropertyDown(std::string_view name)
{
    int index = -1;
    if (!FindProperty(name, &index) || size_t(index) + 1 >= m_Rows.size())
        return;
    std::swap(m_Rows[size_t(index)], m_Rows[size_t(index) + 1]);
    m_Changed = true;
    if (m_WindowsCreated)
        LayoutRows();
}

void DlgEntPropertyEditor::LayoutRows()
{
    if (m_Rows.empty() || !m_WindowsCreated)
        return;
    const int w = m_RowArea->width() - 4;
    m_Rows.front().second->Layout(w);
    const int h = m_Rows.front().second->height();
    int y = -m_ScrollBar->value();
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        DlgItemProperty* window = m_Rows[i].second;
        window->enableMoves(i != 0, i + 1 != m_Rows.size());
        window->Layout(w);
        window->move(0, y);
        window->raise();
        y += h;
    }
    const int end = std::max(0, int(m_Rows.size() + 1) * h - m_RowArea->height());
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
    while (!m_Rows.empty())
        RemoveProperty(std::string(m_Rows.front().first->name));
    for (const NpcDefaultProperty& p : npcs[size_t(m_NpcType)].defaultProperties)
        AddProperty(std::string_view(p.name, strnlen(p.name, sizeof p.name)),
                    std::string_view(p.value, strnlen(p.value, sizeof p.value)));
}
