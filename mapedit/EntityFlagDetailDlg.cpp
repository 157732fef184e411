/*
 * Edits an entity's flag word both as hex text and as 21 check boxes, keeping the two in step. Any
 * text change parses into m_Value and sets every box from it; a box click folds the boxes' bits
 * into m_Value and rewrites the text, which parses back to the same value. On first show the text
 * is filled from m_Value and, when an entity is set, the four option boxes are relabelled with
 * that entity type's option names from the NPC table. Save parses the text once more before
 * accepting.
 */
#include "mapedit/EntityFlagDetailDlg.h"
#include "model/EditorMod.h"
#include "model/MapFileFormats.h"
#include "model/NpcNameTable.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace tolva::model;

namespace tolva::mapedit {

// The five boxes after 0x8000 take the bits their labels name: the option labels built
// from the NPC table say the same, and the game reads these bits.
const FlagBox kFlagBoxes[21] = {
    {1102, 0x1, "0x000001 - Solid (Soft)"},
    {1103, 0x2, "0x000002 - Not affected by tile 44"},
    {1104, 0x4, "0x000004 - Invulnerable (Blink Sound)"},
    {1105, 0x8, "0x000008 - Ignore solid (used on fliers)"},
    {1106, 0x10, "0x000010 - Bouncy on top"},
    {1107, 0x20, "0x000020 - Shootable"},
    {1108, 0x40, "0x000040 - Solid (Hard)"},
    {1109, 0x80, "0x000080 - Rear and top attack power 0"},
    {1110, 0x100, "0x000100 - Option 1"},
    {1111, 0x200, "0x000200 - Run script on death"},
    {1112, 0x400, "0x000400 - (unused)"},
    {1113, 0x800, "0x000800 - Appears once FlagID is set"},
    {1114, 0x1000, "0x001000 - Option 2"},
    {1115, 0x2000, "0x002000 - PC presses down to run script"},
    {1116, 0x4000, "0x004000 - Disappears once FlagID is set"},
    {1117, 0x8000, "0x008000 - Show Damage Numbers"},
    {1118, 0x20000, "0x020000 - Option 3"},
    {1119, 0x40000, "0x040000 - Option 4"},
    {1120, 0x80000, "0x080000 - Don't Delete When Client"},
    {1198, 0x100000, "0x100000 - Render Above Map"},
    {1199, 0x200000, "0x200000 - Run script on death (and die)"},
};

using namespace tolva;

EntityFlagDetailDlg::EntityFlagDetailDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id144"));
    setWindowTitle(QStringLiteral("Entity Flag Details"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Flags"), this);
    top->addWidget(label);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("id1100"));
    m_edit->setAccessibleName(QStringLiteral("Flags"));
    // The field shows upper-case letters, as typed text is converted.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Replacing the text would move the cursor to the end, so its position is saved and put
        // back; setText does not emit textEdited, so this does not run again.
        if (t != t.toUpper()) {
            const int cursor = m_edit->cursorPosition();
            m_edit->setText(t.toUpper());
            m_edit->setCursorPosition(cursor);
        }
    });
    // This fires for typing and for setText alike, including the rewrite in ChecksToValue;
    // setChecked emits no clicked, so the round trip stops here.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { ValueToChecks(); });
    top->addWidget(m_edit, 1);
    layout->addLayout(top);
    auto* grid = new QGridLayout;
    int n = 0;
    for (const mapedit::FlagBox& fb : mapedit::kFlagBoxes) {
        auto* b = new QCheckBox(QString::fromLatin1(fb.label), this);
        b->setObjectName(QStringLiteral("id%1").arg(fb.id));
        b->setAccessibleName(b->text());
        const int id = fb.id;
        connect(b, &QCheckBox::clicked, this, [this, id] { onBoxClicked(id); });
        // Eleven boxes per column: the first eleven fill column 0, the other ten column 1.
        grid->addWidget(b, n % 11, n / 11);
        m_boxes[fb.id] = b;
        ++n;
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("id1"));
    save->setAccessibleName(save->text());
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("id2"));
    cancel->setAccessibleName(cancel->text());
    connect(save, &QPushButton::clicked, this, &EntityFlagDetailDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &EntityFlagDetailDlg::reject);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Null for any id that has no box.
QCheckBox* EntityFlagDetailDlg::box(int id) const
{
    auto it = m_boxes.find(id);
    return it == m_boxes.end() ? nullptr : it->second;
}

bool EntityFlagDetailDlg::parseHex(const QString& text, uint32_t& value)
{
    // Like a scan for "%x": leading blanks, an optional 0x, then as many digits as there are.
    const QString t = text.left(8);
    int i = 0;
    while (i < t.size() && t[i].isSpace())
        ++i;
    // The 0x is skipped only when a hex digit follows it: for "0x" the loop reads the digit 0,
    // stops at x and yields 0.
    if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X') && i + 2 < t.size() &&
        isxdigit(t[i + 2].toLatin1()))
        i += 2;
    uint32_t v = 0;
    int digits = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i].toLatin1();
        if (!isxdigit(static_cast<unsigned char>(c)))
            break;
        // Or-ing 0x20 lowercases A to F, so 'C' becomes 'c' and gives 12.
        v = v * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        ++digits;
    }
    // With no digits the caller's value is left as it was, so an empty or non-hex field keeps
    // m_Value and the boxes at the last parsed value.
    if (digits == 0)
        return false;
    value = v;
    return true;
}

void EntityFlagDetailDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void EntityFlagDetailDlg::OnInitDialog()
{
    // At least five digits, padded with zeros: 0x8 shows as 00008.
    m_edit->setText(QString::asprintf("%.5X", m_Value));
    ValueToChecks();
    if (!m_pEntity)
        return;
    // A short-lived table: after it there is no current table until another is built.
    NpcNameTable table(g_OpenMod.config);
    const int type = m_pEntity->type;
    // The type must be within both the table's count and its entries.
    if (type < 0 || type >= table.count || size_t(type) >= table.entries.size())
        return;
    const NpcNameEntry& row = table.entries[size_t(type)];
    const std::pair<int, const std::string*> options[] = {
        {1110, &row.option1}, {1114, &row.option2}, {1118, &row.option3}, {1119, &row.option4}};
    const char* prefixes[] = {"0x000100 - ", "0x001000 - ", "0x020000 - ", "0x040000 - "};
    int k = 0;
    // k advances with every option, even an empty one, so prefixes[k] always matches the option's
    // bit; an empty name keeps the fixed label.
    for (const auto& [id, name] : options) {
        if (!name->empty()) {
            QCheckBox* b = m_boxes[id];
            b->setText(QString::fromLatin1(prefixes[k]) + text::fromBytes(*name));
            b->setAccessibleName(b->text());
        }
        ++k;
    }
}

void EntityFlagDetailDlg::ValueToChecks()
{
    parseHex(m_edit->text(), m_Value);
    for (const mapedit::FlagBox& fb : mapedit::kFlagBoxes)
        m_boxes[fb.id]->setChecked((m_Value & fb.bit) != 0);
}

void EntityFlagDetailDlg::ChecksToValue()
{
    // Bits that no box stands for (0x10000 and those above 0x200000) are kept: a click on
    // one box must not lose flags the user cannot see here.
    uint32_t value = m_Value;
    for (const mapedit::FlagBox& fb : mapedit::kFlagBoxes)
        value = m_boxes[fb.id]->isChecked() ? value | fb.bit : value & ~fb.bit;
    m_Value = value;
    // Written with at least seven digits, e.g. 0000008, which parses back to the same value.
    m_edit->setText(QString::asprintf("%.7X", m_Value));
}

void EntityFlagDetailDlg::onBoxClicked(int id)
{
    // Boxes 1113 and 1116 exclude each other: checking one clears the other before the value is
    // rebuilt.
    if (id == 1113 && m_boxes[1113]->isChecked())
        m_boxes[1116]->setChecked(false);
    else if (id == 1116 && m_boxes[1116]->isChecked())
        m_boxes[1113]->setChecked(false);
    ChecksToValue();
}

void EntityFlagDetailDlg::accept()
{
    // The text is parsed again so the accepted value matches the field; if it has no digits,
    // m_Value keeps its last value.
    parseHex(m_edit->text(), m_Value);
    QDialog::accept();
}

} // namespace tolva::mapedit
