/*
 * Builds a small dialog with a label, one number edit and Copy and Cancel buttons, and overrides
 * both slots so that neither closes it the usual way. Copy hides the dialog only when the typed id
 * falls below 500; any other id leaves the dialog shown behind an error box.
 */
#include "tables/NPCTableCopyFromDlg.h"

#include "platform/ui.h"
#include "tables/GameplayEditorParts.h"
#include "widgets/WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tolva;
using namespace tolva::widgets;

namespace tolva::tables {

NPCTableCopyFromDlg::NPCTableCopyFromDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Copy From - NPC Table Editor"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Copy values from another NPC"), this));
    m_id = new QLineEdit(this);
    // Object name 1163 is also used by the editor's act-name edit, but the two controls sit in
    // different dialogs.
    m_id->setObjectName(idName(1163));
    m_id->setAccessibleName(QStringLiteral("NPC ID"));
    root->addWidget(m_id);
    auto* buttons = new QHBoxLayout;
    QPushButton* copy = tables::MakeButton(1, "Copy", this);
    QPushButton* cancel = tables::MakeButton(2, "Cancel", this);
    buttons->addWidget(copy);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    // Both buttons reach the overridden slots, so each of them only hides the dialog and its owner
    // keeps it for the next use.
    connect(copy, &QPushButton::clicked, this, &NPCTableCopyFromDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &NPCTableCopyFromDlg::reject);
}

void NPCTableCopyFromDlg::accept()
{
    // Taken as an unsigned number: a negative id counts as too large.
    bool ok = false;
    const long long value = m_id->text().trimmed().toLongLong(&ok);
    // For example, "499" hides the dialog, while "500" or "70000" fall through to the error box.
    const unsigned id = ok ? static_cast<unsigned>(value) : 0u;
    if (id < 500) {
        hide();
        return;
    }
    // The dialog is not hidden here, so the id can be corrected and Copy pressed again.
    ui::messageBox(this, QStringLiteral("Invalid NPC ID."), QStringLiteral("ERROR"));
}

void NPCTableCopyFromDlg::reject() { hide(); }

}   // namespace tolva::tables
