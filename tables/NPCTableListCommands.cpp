// The NPC table editor's commands on the list as a whole: the context menu, Add and Delete
// NPC, and importing an NPC table file. Each command that overwrites, moves or removes
// records first forgets the displayed record, so that the pages are not stored into the
// wrong one; every change raises the editor's unsaved flag. After each refresh of the list
// the fields show the record of a selected line, or none.
#include "tables/NPCTableEditorDlg.h"

#include "model/BaseGameTables.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <algorithm>
#include <cstdarg>
#include <cstring>

using namespace tolva;
using namespace tolva::model;

namespace tolva::tables {

namespace {
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(size_t(std::max(0, length)), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

// A fixed text field as a terminated string, whatever the field holds.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
#define FIELD(r, name) field((r).name, sizeof (r).name).c_str()
} // namespace

std::string NPCTableEditorDlg::DefaultString(int position, const QVMOD_NPC_STRUCT& r)
{
    return format("/* #%.3i */{\"%s\", 0x%08llX, 0x%08llX, 0x%08X, %u, %u, %u, %u, %u, %d, %d, "
                  "{%u, %u, %u, %u }, {%u, %u, %u, %u }, {%d, %d, %d, %d }, %d, %s, %s, "
                  "\"%s\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", {NULL, 0, 0 }}, ",
                  position, FIELD(r, name), static_cast<unsigned long long>(r.dirtyNodes),
                  static_cast<unsigned long long>(r.transmitNodes), r.flags, unsigned(r.life), unsigned(r.surface),
                  unsigned(r.hurtSound), unsigned(r.deathSound), unsigned(r.deathGraphic), r.experience, r.attack,
                  unsigned(r.hitBoxLeft), unsigned(r.hitBoxRight), unsigned(r.hitBoxTop), unsigned(r.hitBoxBottom),
                  unsigned(r.displayBoxLeft), unsigned(r.displayBoxRight), unsigned(r.displayBoxTop),
                  unsigned(r.displayBoxBottom), r.spriteLeft, r.spriteTop, r.spriteRight, r.spriteBottom,
                  r.testingSheet, r.useNewCollision ? "true" : "false", r.canBreakTile3F ? "true" : "false",
                  FIELD(r, category), FIELD(r, option1), FIELD(r, option2), FIELD(r, option3), FIELD(r, shortName1),
                  FIELD(r, shortName2));
}

int NPCTableEditorDlg::nearestRow(const QPoint& local) const
{
    if (QListWidgetItem* item = m_npcList->itemAt(local))
        return m_npcList->row(item);
    // Off every entry: the one whose line is vertically closest to the point.
    int best = -1;
    int bestDistance = 0;
    for (int row = 0; row < m_npcList->count(); ++row) {
        const QRect r = m_npcList->visualItemRect(m_npcList->item(row));
        const int distance = std::max({0, r.top() - local.y(), local.y() - r.bottom()});
        if (best < 0 || distance < bestDistance) {
            best = row;
            bestDistance = distance;
        }
    }
    return best;
}

void NPCTableEditorDlg::OnContextMenu(const QPoint& globalPos)
{
    const QPoint local = m_npcList->viewport()->mapFromGlobal(globalPos);
    const bool inside = m_npcList->viewport()->rect().contains(local);
    console::printf("handling context menu @ (%d, %d): got %d!\r\n", globalPos.x(), globalPos.y(), inside ? 0 : -1);
    if (!inside)
        return;
    // The item under the cursor, or the nearest one when the cursor lies below the last,
    // is selected as a left click would select it.
    if (const int row = nearestRow(local); row >= 0 && row != selection()) {
        select(row);
        ShowSelectedNpc();
    }
    const int sel = selection();
    const int count = int(m_records.size());

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("NpcOptions"));
    auto add = [&](int id, const char* text, bool enabled) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(id);
        action->setEnabled(enabled);
    };
    add(ID_REVERT_TO_DEFAULT, "Revert to Default", true);
    add(ID_GET_DEFAULT_STRING, "Get Default String", true);
    menu.addSeparator();
    add(ID_COPY_NPC, "Copy", true);
    add(ID_PASTE_NPC, "Paste", sel >= 0 && m_copyIndex >= 0 && m_copyIndex < count);
    menu.addSeparator();
    add(ID_MOVE_NPC_UP, "Move Up", sel > 0);
    add(ID_MOVE_NPC_DOWN, "Move Down", sel >= 0 && sel < count - 1);
    menu.addSeparator();
    add(ID_DELETE_NPC, "Delete NPC", sel > 0);

    QAction* chosen = ui::host().popupMenu(menu, globalPos + QPoint(1, 0));
    if (!chosen || !chosen->isEnabled())
        return;
    switch (chosen->data().toInt()) {
    case ID_REVERT_TO_DEFAULT: OnRevertToDefault(); break;
    case ID_GET_DEFAULT_STRING: OnGetDefaultString(); break;
    case ID_COPY_NPC: OnCopyNpc(); break;
    case ID_PASTE_NPC: OnPasteNpc(); break;
    case ID_MOVE_NPC_UP: OnMoveNpcUp(); break;
    case ID_MOVE_NPC_DOWN: OnMoveNpcDown(); break;
    case ID_DELETE_NPC: OnMenuDeleteNpc(); break;
    default: break;
    }
}

void NPCTableEditorDlg::OnRevertToDefault()
{
    const int sel = selection();
    if (sel < 0)
        return;
    const QVMOD_NPC_STRUCT* builtIn = GetDefaultNpc(sel);
    if (!builtIn)
        return;
    const QString question = QStringLiteral("Are you sure you want to reset all NPC data for NPC \"%1\"?")
                                 .arg(text::fromBytes(field(m_records[size_t(sel)].name, 64)));
    if (ui::messageBox(this, question, QStringLiteral("CONFIRM"), ui::Buttons::YesNo, ui::Icon::Question) !=
        ui::Answer::Yes)
        return;
    forgetDisplayed();
    m_records[size_t(sel)] = *builtIn;
    m_unsaved = true;
    ShowSelectedNpc();
    UpdateListEntry(sel);
}

void NPCTableEditorDlg::OnGetDefaultString()
{
    const int sel = selection();
    if (sel < 0)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(text::fromBytes(DefaultString(sel, m_records[size_t(sel)])));
}

void NPCTableEditorDlg::OnCopyNpc()
{
    const int sel = selection();
    if (sel >= 0)
        m_copyIndex = sel;
}

void NPCTableEditorDlg::OnPasteNpc()
{
    const int sel = selection();
    if (sel < 0 || m_copyIndex < 0 || size_t(m_copyIndex) >= m_records.size())
        return;
    if (sel == m_copyIndex)
        return;   // a record pasted onto itself stays as it is
    forgetDisplayed();
    m_records[size_t(sel)] = m_records[size_t(m_copyIndex)];   // its own acts and properties
    m_unsaved = true;
    ShowSelectedNpc();
    UpdateListEntry(sel);
}

void NPCTableEditorDlg::OnMoveNpcUp()
{
    const int sel = selection();
    if (sel <= 0)
        return;
    forgetDisplayed();
    std::swap(m_records[size_t(sel - 1)], m_records[size_t(sel)]);
    // Each entry keeps its number until the next refresh: only the texts change places.
    const QString upper = m_npcList->item(sel - 1)->text();
    m_npcList->item(sel - 1)->setText(m_npcList->item(sel)->text());
    m_npcList->item(sel)->setText(upper);
    if (m_copyIndex == sel - 1)
        m_copyIndex = sel;
    else if (m_copyIndex == sel)
        m_copyIndex = sel - 1;
    m_unsaved = true;
    select(sel - 1);
    ShowSelectedNpc();
}

void NPCTableEditorDlg::OnMoveNpcDown()
{
    const int sel = selection();
    if (sel < 0 || size_t(sel) + 1 >= m_records.size())
        return;
    forgetDisplayed();
    std::swap(m_records[size_t(sel)], m_records[size_t(sel + 1)]);
    const QString lower = m_npcList->item(sel + 1)->text();
    m_npcList->item(sel + 1)->setText(m_npcList->item(sel)->text());
    m_npcList->item(sel)->setText(lower);
    if (m_copyIndex == sel + 1)
        m_copyIndex = sel;
    else if (m_copyIndex == sel)
        m_copyIndex = sel + 1;
    m_unsaved = true;
    select(sel + 1);
    ShowSelectedNpc();
}

void NPCTableEditorDlg::OnMenuDeleteNpc()
{
    const int sel = selection();
    if (sel < 0)
        return;
    const QString question = QStringLiteral("Are you sure you want to delete NPC \"%1\"?")
                                 .arg(text::fromBytes(field(m_records[size_t(sel)].name, 64)));
    if (ui::messageBox(this, question, QStringLiteral("CONFIRM"), ui::Buttons::YesNo, ui::Icon::Question) !=
        ui::Answer::Yes)
        return;
    forgetDisplayed();
    if (m_copyIndex == sel)
        m_copyIndex = -1;
    m_records.erase(m_records.begin() + sel);
    m_unsaved = true;
    RefreshNpcList();
    // The record that took the deleted one's place (the last, for the last) is shown with
    // its line.
    showLineAgain(std::min(sel, int(m_records.size()) - 1));
}

void NPCTableEditorDlg::OnAddNpc()
{
    QVMOD_NPC_STRUCT fresh{};
    std::strcpy(fresh.name, "New NPC");
    m_records.push_back(std::move(fresh));
    m_unsaved = true;
    RefreshNpcList();
    select(int(m_records.size()) - 1);
    ShowSelectedNpc();
    m_previewBox->update();
}

void NPCTableEditorDlg::OnDeleteNpc()
{
    const int sel = selection();
    if (sel < 0) {
        ui::messageBox(this, QStringLiteral("Select an NPC first."), QStringLiteral("Error"));
        return;
    }
    forgetDisplayed();
    m_records.erase(m_records.begin() + sel);
    m_unsaved = true;
    RefreshNpcList();
    select(int(m_records.size()) - 1);
    ShowSelectedNpc();
}

void NPCTableEditorDlg::OnImportNpcTable()
{
    const std::optional<std::string> path =
        ui::host().openFile(this, QStringLiteral("Open"), "npc.tbl", QStringLiteral("Nemra NPC tbl (npc.tbl)"));
    if (!path)
        return;
    NpcNameTable table;
    // A first byte of 1 marks the name as a full path rather than a file of the mod.
    if (!table.LoadNpcTable(std::string(1, '\x01') + *path)) {
        ui::messageBox(this, QStringLiteral("Failed to load NPC table '%1'!").arg(text::fromPath(*path)),
                       QStringLiteral("FAIL"));
        return;
    }
    // The shown record's line is selected again once the list is refilled, and shows what
    // the import gave that record.
    const int shown = m_displayed;
    forgetDisplayed();
    ApplyNpcTableRows(m_records, table);
    if (table.tblCount > 0)   // a table without rows changes nothing
        m_unsaved = true;
    // The rows actually taken: a file declaring more than the table holds counts its kept rows.
    const uint32_t imported = std::min<uint32_t>(table.tblCount, tolva::model::kNpcTblRows);
    ui::messageBox(this,
                   QStringLiteral("Successfully imported %1 NPC%2!").arg(imported).arg(imported == 1 ? "" : "s"),
                   QStringLiteral("Success!"));
    RefreshNpcList();
    showLineAgain(shown);
}

} // namespace tolva::tables
