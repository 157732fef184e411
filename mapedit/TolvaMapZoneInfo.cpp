/*
 * Runs the zone panel: Brush and Fill radio buttons in their own exclusive group, the zone list,
 * and "+", "-" and "..." buttons that add, delete and rename zones of the map given by setMap.
 * RefreshList rebuilds the list from the map's zones and keeps the selected line, clamped into the
 * new length. applySelectionRule then sets which buttons are enabled. Until a map is set, the list
 * holds a single "-- NO MAP --" line. Renaming opens an input box while other windows stay usable,
 * so the answer is checked against a QPointer to the panel and against m_zoneRemovals before it is
 * applied.
 */
#include "mapedit/TolvaMapZoneInfo.h"

#include "widgets/InputBoxDlg.h"
#include "widgets/ShownLine.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/TolvaMap.h"
#include "platform/text.h"
#include "widgets/WidgetHelpers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <cstring>
#include <string>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {

// "+", "-" and "...": as wide as their text needs, so that three fit beside each other in the
// panel (the style would make each push button at least 80 dots wide).
class SmallButton final : public QPushButton {
public:
    SmallButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}
    QSize sizeHint() const override
    {
        // The hint is never wider than the style's own and keeps its height; only the width
        // shrinks toward the text.
        const QSize normal = QPushButton::sizeHint();
        const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this);
        return {std::min(normal.width(), fontMetrics().horizontalAdvance(text()) + 2 * margin + 8), normal.height()};
    }
    // Layouts size by the minimum hint too, so returning the narrow hint keeps them from widening
    // the button back.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QString zoneLine(const MapZone& zone)
{
    // The shown number is one-based and zero-padded: a zone with id 0 shows as "0001: " followed
    // by its name, which is read from the fixed-size name field.
    return QString::asprintf("%04d: ", zone.id + 1) + text::fromBytes(std::string(text::fieldText(zone.name, sizeof zone.name)));
}
} // namespace

TolvaMapZoneInfo::TolvaMapZoneInfo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id175"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto radio = [this](int id, const char* label) {
        auto* b = new QRadioButton(QString::fromLatin1(label), this);
        b->setObjectName(idName(id));
        b->setAccessibleName(b->text());
        return b;
    };
    m_brush = radio(IDC_ZONE_BRUSH, "Brush");
    m_fill = radio(IDC_ZONE_FILL, " Fill");
    // One exclusive group of their own, whatever other radio buttons the editor holds.
    auto* paintMode = new QButtonGroup(this);
    paintMode->setExclusive(true);
    paintMode->addButton(m_brush, IDC_ZONE_BRUSH);
    paintMode->addButton(m_fill, IDC_ZONE_FILL);
    layout->addWidget(m_brush, 0, 0);
    layout->addWidget(m_fill, 0, 1, 1, 2);
    m_list = new QListWidget(this);
    m_list->setObjectName(idName(IDC_ZONE_LIST));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("Zones"));
    layout->addWidget(m_list, 1, 0, 1, 3);
    auto button = [this](int id, const char* label) {
        QPushButton* b = new SmallButton(QString::fromLatin1(label), this);
        b->setObjectName(idName(id));
        b->setAccessibleName(b->text());
        return b;
    };
    m_add = button(IDC_ZONE_ADD, "+");
    m_delete = button(IDC_ZONE_DELETE, "-");
    m_rename = button(IDC_ZONE_RENAME, "...");
    layout->addWidget(m_add, 2, 0);
    layout->addWidget(m_delete, 2, 1);
    layout->addWidget(m_rename, 2, 2);
    // The checked state decides, however the button came to be checked.
    connect(m_brush, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OnBrush();
    });
    connect(m_fill, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OnFill();
    });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    // Each change of the list's shown line re-runs the enabling rule.
    shownline::follow(m_list, this, [this](int) { applySelectionRule(); });
    // No map is set yet, so this shows only the "-- NO MAP --" line and leaves every button
    // disabled.
    RefreshList();
    // Brush starts unchecked, so this emits toggled(true), and OnBrush sets m_FillMode to false.
    m_brush->setChecked(true);
}

int TolvaMapZoneInfo::GetSelectedZone() const
{
    return shownline::of(*m_list);
}

void TolvaMapZoneInfo::SelectZone(int index)
{
    if (m_list->count() == 0)
        return;
    m_list->setCurrentRow(std::clamp(index, 0, m_list->count() - 1));
    applySelectionRule();
}

void TolvaMapZoneInfo::RefreshList()
{
    // The selection is read before clear() drops it.
    const int remembered = GetSelectedZone();
    // Blocks the list's own signals during the rebuild; the rule is applied once, at the end.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    if (m_pMap) {
        for (const MapZone& zone : m_pMap->zones)
            m_list->addItem(zoneLine(zone));
        m_add->setEnabled(true);
    } else {
        m_list->addItem(QStringLiteral("-- NO MAP --"));
    }
    m_delete->setEnabled(false);
    m_rename->setEnabled(false);
    if (remembered >= 0 && m_list->count() > 0)
        m_list->setCurrentRow(std::min(remembered, m_list->count() - 1));
    else
        m_list->setCurrentRow(-1);
    applySelectionRule();
}

void TolvaMapZoneInfo::applySelectionRule()
{
    const bool map = m_pMap != nullptr;
    const int selected = GetSelectedZone();
    m_add->setEnabled(map);
    m_rename->setEnabled(map);
    // The first zone is the map's own: it cannot be deleted from here.
    m_delete->setEnabled(map && selected != 0);
}

void TolvaMapZoneInfo::markModified()
{
    if (m_pMapEditor)
        m_pMapEditor->SetModified(true);
}

void TolvaMapZoneInfo::OnBrush()
{
    m_FillMode = false;
    // Keeps the button in step when this is called directly; when it is reached from toggled, the
    // button is already checked and nothing more is emitted.
    m_brush->setChecked(true);
}

void TolvaMapZoneInfo::OnFill()
{
    m_FillMode = true;
    m_fill->setChecked(true);
}

void TolvaMapZoneInfo::OnAdd()
{
    if (!m_pMap)
        return;
    m_pMap->findOrAddZone("");
    markModified();
    RefreshList();
    // The new zone, always the last line, is the one selected.
    SelectZone(m_list->count() - 1);
}

void TolvaMapZoneInfo::OnDelete()
{
    const int line = GetSelectedZone();
    // Returns for a line beyond the zones, such as the "-- NO MAP --" line.
    if (!m_pMap || line < 0 || size_t(line) >= m_pMap->zones.size())
        return;
    const int id = m_pMap->zones[size_t(line)].id;
    m_pMap->removeZoneById(id);
    // Bumping the count makes any rename box still open for this id find a different count and do
    // nothing.
    ++m_zoneRemovals[id];
    markModified();
    if (m_pMapEditor)
        m_pMapEditor->Redraw(true);
    RefreshList();
}

void TolvaMapZoneInfo::OnRename()
{
    const int line = GetSelectedZone();
    if (!m_pMap || line < 0 || size_t(line) >= m_pMap->zones.size())
        return;
    const MapZone& zone = m_pMap->zones[size_t(line)];
    const int zoneId = zone.id;
    // The count is taken before the box opens and compared again after it closes.
    const int removals = m_zoneRemovals[zoneId];
    const std::string name(text::fieldText(zone.name, sizeof zone.name));
    InputBoxOptions options;
    options.message = "Please insert a new name for this zone.";
    options.cancelText = name.c_str();
    options.minLength = 1;
    options.maxLength = 255;
    options.owner = this;
    // One box per zone (a zone that took a deleted zone's id is another zone).
    const std::string subject = std::to_string(zoneId) + "/" + std::to_string(removals);
    options.subject = subject.c_str();
    InputBoxResult result;
    // Other windows stay usable while the box is open: this panel (with its map editor) may
    // be gone when the answer comes, and its zone deleted or replaced.
    QPointer<TolvaMapZoneInfo> self = this;
    if (!InputBoxDlg::OpenInputBox(&result, &options, name.c_str()) || !self || !self->m_pMap || !result.text)
        return;
    // The zones may have changed while the box was open, so the zone is looked up again by id
    // rather than through the earlier reference.
    MapZone* target = m_pMap->findZoneById(zoneId);
    if (!target || m_zoneRemovals[zoneId] != removals)
        return;
    target->setName(*result.text);
    result.Clear();
    markModified();
    RefreshList();
}

} // namespace tolva::mapedit
