/*
 * Lets the user drag the open mod's map slots into a new order. On first show, each entry of
 * g_OpenMod.config.maps becomes a line "[NNN] caption (file)", or a No Map line for a free slot,
 * where NNN is the entry's slot at that moment. Save reads that leading number back from each row
 * to find which old slot now sits at that row, then replaces the map list with the reordered copy.
 * Save therefore depends on the line format written by OnInitDialog.
 */
#include "app/ReorderMapsDlg.h"

#include "model/EditorMod.h"
#include "platform/text.h"
#include "widgets/DragReorderListBox.h"
#include "widgets/ShownRowsAccessible.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <vector>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

ReorderMapsDlg::ReorderMapsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id158"));
    setWindowTitle(QStringLiteral("Reorder Maps"));
    m_list = new CDragReorderListBox(this);
    m_list->setObjectName(QStringLiteral("id1012"));
    m_list->m_DragEnabled = true;
    tolva::widgets::ReadShownRowsOnly(m_list);
    m_list->setAccessibleName(QStringLiteral("Maps"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("id1"));
    save->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("id2"));
    cancel->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &ReorderMapsDlg::OnSave);
    connect(cancel, &QPushButton::clicked, this, &ReorderMapsDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(360, 420);
}

void ReorderMapsDlg::showEvent(QShowEvent* event)
{
    // The list is filled at first show rather than in the constructor, so it reflects g_OpenMod
    // when the dialog opens; m_initialised stops a later show from rebuilding it and losing the
    // drag order.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void ReorderMapsDlg::OnInitDialog()
{
    m_initialised = true;
    m_list->clear();
    // A free slot: one middle dot (0xB7 of the code page) on each side of "No Map".
    static const QString noMap = text::fromBytes("\xB7No Map\xB7");
    const auto& maps = g_OpenMod.config.maps;
    // The lines go in at once: a line at a time, each tells the list's readers of one more.
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(maps.size()));
    for (size_t i = 0; i < maps.size(); ++i) {
        const QVMOD_MAP_STRUCT& m = maps[i];
        // The slot index is zero-padded to three digits: slot 7 reads "[007] ".
        const QString number = QStringLiteral("[%1] ").arg(static_cast<int>(i), 3, 10, QLatin1Char('0'));
        if (m.isFreeSlot())
            lines << number + noMap;
        else
            lines << number + text::fromBytes(std::string_view(m.caption, strnlen(m.caption, sizeof m.caption))) +
                         QStringLiteral(" (") + text::fromBytes(std::string_view(m.file, strnlen(m.file, sizeof m.file))) +
                         QStringLiteral(")");
    }
    m_list->addItems(lines);
}

void ReorderMapsDlg::OnSave()
{
    auto& maps = g_OpenMod.config.maps;
    std::vector<QVMOD_MAP_STRUCT> reordered = maps;
    // Only rows that match a slot are read. Entries beyond them keep their places, because
    // reordered starts as a copy of maps.
    const int rows = std::min(m_list->count(), static_cast<int>(maps.size()));
    for (int r = 0; r < rows; ++r) {
        const std::string line = text::toBytes(m_list->item(r)->text());
        // A line whose number does not name a slot leaves that row's entry where it was.
        if (line.size() < 2 || line[0] != '[')
            continue;
        // "[012] Cave (cave)" yields "012] Cave (cave)", so leadingInt gives 12 and row r takes
        // the old entry of slot 12.
        const int old = text::leadingInt(std::string_view(line).substr(1));
        if (old >= 0 && old < static_cast<int>(maps.size()))
            reordered[static_cast<size_t>(r)] = maps[static_cast<size_t>(old)];
    }
    maps = std::move(reordered);
    done(QDialog::Accepted);
}

} // namespace tolva::app
