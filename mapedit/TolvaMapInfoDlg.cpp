#include "mapedit/TolvaMapInfoDlg.h"

#include "mapedit/DlgEntPropertyEditor.h"
#include "mapedit/EntityFlagDetailDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/NpcNameTable.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/NumberField.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

TolvaMapInfoDlg::TolvaMapInfoDlg(TolvaMapEditDlg* editor, QWidget* parent)
    : QWidget(parent), m_NpcNameTable(std::make_unique<NpcNameTable>()), m_pMapEditor(editor)
{
    setObjectName(QStringLiteral("id143"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    auto label = [this, grid](const char* text, int row) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        grid->addWidget(l, row, 0);
    };
    m_Type = new QComboBox(this);
    m_Type->setObjectName(QStringLiteral("id1203"));
    m_Type->setAccessibleName(QStringLiteral("Type"));
    m_Type->setMaxVisibleItems(30);
    // The type names are long: the list has the panel's whole width, its label above it.
    // Its size does not follow its longest entry (the category header lines are wider than
    // the panel).
    m_Type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_Type->setMinimumContentsLength(8);
    auto* typeLabel = new QLabel(QStringLiteral("Type"), this);
    grid->addWidget(typeLabel, 0, 0, 1, 2);
    grid->addWidget(m_Type, 1, 0, 1, 2);
    auto edit = [this, grid, &label](int id, const char* text, int row) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("id%1").arg(id));
        e->setAccessibleName(QString::fromLatin1(text));
        label(text, row);
        grid->addWidget(e, row, 1);
        return e;
    };
    m_Event = edit(IDC_ENTITY_EVENT, "Event #", 2);
    m_FlagId = edit(IDC_ENTITY_FLAG_ID, "Flag #", 3);
    m_Flags = edit(IDC_ENTITY_FLAGS, "Flags", 4);
    // Typed numbers stay within what the entity keeps: event numbers 0..9999, flag numbers
    // the 16 bits of their field.
    SetNumberRange(m_Event, kEventNumberRange, PastRange::Clamp);
    SetNumberRange<uint16_t>(m_FlagId);
    m_FlagDetails = new QPushButton(QStringLiteral("Flag Details"), this);
    m_FlagDetails->setObjectName(QStringLiteral("id1101"));
    m_Properties = new QPushButton(QStringLiteral("Properties..."), this);
    m_Properties->setObjectName(QStringLiteral("id1102"));
    for (QPushButton* b : {m_FlagDetails, m_Properties}) {
        b->setAccessibleName(b->text());
        b->setAutoDefault(false);
    }
    grid->addWidget(m_FlagDetails, 5, 0, 1, 2);
    grid->addWidget(m_Properties, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);

    connect(m_Type, qOverload<int>(&QComboBox::activated), this, &TolvaMapInfoDlg::onTypeChosen);
    connect(m_FlagDetails, &QPushButton::clicked, this, &TolvaMapInfoDlg::OnFlagDetails);
    connect(m_Properties, &QPushButton::clicked, this, &TolvaMapInfoDlg::OnProperties);
    // Every field commits when it loses the focus, the flags too, and what was typed into
    // the fields is committed before the panel shows another entity or none: an edit seen
    // on screen is never dropped.
    for (QWidget* w : std::initializer_list<QWidget*>{m_Type, m_Event, m_FlagId, m_Flags})
        w->installEventFilter(this);
    for (QLineEdit* e : {m_Event, m_FlagId, m_Flags})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (m_EntityIndex != -1)
                m_FieldsTyped = true;
        });
    ClearEntity();
}

TolvaMapInfoDlg::~TolvaMapInfoDlg() = default;

void TolvaMapInfoDlg::setFieldsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_Type, m_FlagId, m_Flags, m_Event, m_FlagDetails, m_Properties})
        w->setEnabled(enabled);
}

void TolvaMapInfoDlg::selectTypeEntry(int type)
{
    const QString prefix = QStringLiteral("%1 - ").arg(type);
    for (int i = 0; i < m_Type->count(); ++i)
        if (m_Type->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            m_Type->setCurrentIndex(i);
            return;
        }
    m_Type->setCurrentIndex(-1);
}

void TolvaMapInfoDlg::ShowEntity(const MapEntity* entity, int index)
{
    if (index == -1 || !entity) {
        ClearEntity();
        return;
    }
    commitTyped();
    m_EntityIndex = -1;
    setFieldsEnabled(true);
    m_EntityType = entity->type;
    selectTypeEntry(m_EntityType);
    m_Event->setText(QString::number(entity->event));
    m_FlagId->setText(QString::number(entity->flagId));
    m_Flags->setText(QString::asprintf("%.4X", entity->flags));
    m_pMapEditor->setInfoTitle(QStringLiteral("Entity - %1").arg(index));
    m_EntityIndex = index;
    m_FieldsTyped = false;
}

void TolvaMapInfoDlg::commitTyped()
{
    if (m_EntityIndex == -1 || !m_FieldsTyped)
        return;
    m_FieldsTyped = false;
    m_pMapEditor->CommitEntityField();
}

void TolvaMapInfoDlg::ClearEntity()
{
    commitTyped();
    m_EntityIndex = -1;
    m_FieldsTyped = false;
    setFieldsEnabled(false);
    // The type list shows no type either: what the title and the other fields show.
    m_Type->setCurrentIndex(-1);
    m_FlagId->clear();
    m_Flags->clear();
    m_Event->clear();
    m_pMapEditor->setInfoTitle(QStringLiteral("Entity - "));
}

void TolvaMapInfoDlg::onTypeChosen(int row)
{
    const QString entry = m_Type->itemText(row);
    // Category headers are not types.
    if (!entry.startsWith(u'*') && m_EntityIndex != -1) {
        m_EntityType = std::atoi(text::toBytes(entry).c_str());
        m_pMapEditor->CommitEntityField();
    }
    if (m_pMapEditor->isChecked(IDC_SHOW_SPRITES) || m_pMapEditor->isChecked(IDC_SHOW_ENTITY_TEXT))
        m_pMapEditor->Redraw(false);
}

bool TolvaMapInfoDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (m_EntityIndex != -1) {
            m_FieldsTyped = false;
            m_pMapEditor->CommitEntityField();
        }
        if (watched == m_Type)
            selectTypeEntry(m_EntityType);   // undoes the choice of a category header
    }
    return QWidget::eventFilter(watched, event);
}

void TolvaMapInfoDlg::OnFlagDetails()
{
    const MapEntity* entity = m_pMapEditor->document().entityAt(m_EntityIndex);
    if (!entity)
        return;
    uint32_t value = 0;   // a field without a hexadecimal number opens the box at 0
    EntityFlagDetailDlg::parseHex(m_Flags->text(), value);
    EntityFlagDetailDlg dlg(this);
    dlg.m_Value = value;
    dlg.m_pEntity = entity;
    if (ui::host().execDialog(dlg) != QDialog::Accepted)
        return;
    m_Flags->setText(QString::asprintf("%.4X", dlg.m_Value));
    m_pMapEditor->CommitEntityField();
}

void TolvaMapInfoDlg::OnProperties()
{
    const MapEntity* entity = m_pMapEditor->document().entityAt(m_EntityIndex);
    if (!entity)
        return;
    TolvaMap& map = m_pMapEditor->document().map();
    DlgEntPropertyEditor editor(this);
    for (size_t i = 0; i < map.properties.size(); ++i)
        if (map.properties.entity(i) == m_EntityIndex)
            editor.AddProperty(map.properties.name(i), map.properties.value(i));
    editor.SetNpcType(entity->type);
    if (ui::host().execDialog(editor) != QDialog::Accepted)
        return;
    const int index = m_EntityIndex;
    map.properties.eraseEntity(index);
    for (int i = 0; i < editor.rowCount(); ++i)
        map.properties.append(index, editor.rowName(i), editor.rowValue(i));
    // Through the editor's own flag, so that the tab shows the change too; the rows have no
    // undo step, so an undo no longer leads back to the saved map.
    if (editor.changed())
        m_pMapEditor->SetModified(true);
}

} // namespace tolva::mapedit
