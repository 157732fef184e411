/*
 * Builds a dialog with two plain-text code boxes, a static label and a row of OK, Cancel, previous
 * and next buttons. OK accepts the dialog and Cancel rejects it.
 */
#include "tables/NpcExeEditorDlg.h"

#include "tables/GameplayEditorParts.h"
#include "widgets/WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tolva;
using namespace tolva::widgets;

namespace tolva::tables {

NpcExeEditorDlg::NpcExeEditorDlg(QWidget* parent) : QDialog(parent)
{
    // Nothing in this dialog changes the title after it is set here.
    setWindowTitle(QStringLiteral("NPX EXE Data Editor - Entity 0"));
    auto* root = new QVBoxLayout(this);
    // The two code boxes get ids 1163 and 1164 and the accessible names Code 1 and Code 2.
    for (int id : {1163, 1164}) {
        auto* edit = new QPlainTextEdit(this);
        edit->setObjectName(idName(id));
        edit->setAccessibleName(QStringLiteral("Code %1").arg(id == 1163 ? 1 : 2));
        root->addWidget(edit);
    }
    auto* label = new QLabel(QStringLiteral("Static"), this);
    label->setObjectName(idName(1194));
    label->setAccessibleName(label->text());
    root->addWidget(label);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = tables::MakeButton(1, "OK", this);
    ok->setObjectName(QStringLiteral("id1"));
    QPushButton* cancel = tables::MakeButton(2, "Cancel", this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(tables::MakeButton(1123, "< Prev", this));
    buttons->addWidget(tables::MakeButton(1122, "Next >", this));
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}   // namespace tolva::tables
