/*
 * Edits one area record, m_Area, through a modal dialog. The caller fills m_Area before showing
 * it; the first show fills the controls from m_Area and from the open mod's map list. OK copies
 * the controls back into m_Area and closes as Accepted. Cancel leaves m_Area as the caller set it,
 * so the caller reads m_Area only after an Accepted result.
 */
#include "app/EditAreaDlg.h"

#include "model/EditorMod.h"
#include "platform/text.h"
#include "widgets/FileTextField.h"
#include "widgets/WidestText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

namespace {
// The mod's text fields need not end in a zero byte: strnlen stops at the field's size, so a full
// 32-byte field yields 32 characters and never reads past the array.
QString fieldString(const char* field, size_t size) { return text::fromBytes(std::string_view(field, strnlen(field, size))); }
} // namespace

CEditAreaDlg::CEditAreaDlg(QWidget* parent) : QDialog(parent)
{
    // Every field starts cleared, the switches off, until the caller's area is shown.
    m_Area = {};
    m_Area.keepInRelease = false;
    m_Area.allowDownloading = false;
    setObjectName(QStringLiteral("id190"));
    setWindowTitle(QStringLiteral("Edit Area"));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("id1275"));
    m_name->setAccessibleName(QStringLiteral("Area Name:"));
    m_lobby = new QComboBox(this);
    m_lobby->setObjectName(QStringLiteral("id1203"));
    m_lobby->setAccessibleName(QStringLiteral("Lobby Stage:"));
    m_lobby->setMaxVisibleItems(20);
    // Filled when the dialog opens: the list widens to its longest map line then.
    m_lobby->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* flags = new QGroupBox(QStringLiteral("Area Flags"), this);
    flags->setObjectName(QStringLiteral("id1277"));
    m_singlePlayer = new QCheckBox(QStringLiteral("Single-player only"), flags);
    m_singlePlayer->setObjectName(QStringLiteral("id1276"));
    m_keepInRelease = new QCheckBox(QStringLiteral("Keep in release build"), flags);
    m_keepInRelease->setObjectName(QStringLiteral("id1278"));
    m_allowDownloading = new QCheckBox(QStringLiteral("Allow downloading"), flags);
    m_allowDownloading->setObjectName(QStringLiteral("id1279"));
    auto* flagLayout = new QVBoxLayout(flags);
    flagLayout->addWidget(m_singlePlayer);
    flagLayout->addWidget(m_keepInRelease);
    flagLayout->addWidget(m_allowDownloading);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Area Name:"), m_name);
    // The name keeps what the mod file's field can hold; the note under it says the rest.
    form->addRow(KeepOnlyFileText(m_name, int(sizeof m_Area.name) - 1));
    form->addRow(QStringLiteral("Lobby Stage:"), m_lobby);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("id2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditAreaDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEditAreaDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(flags);
    layout->addWidget(buttons);
}

// Only the first show fills the controls, so hiding and showing again keeps what the user has
// typed. The dialog is grown after filling, so its width takes in the lobby list's widest map
// line.
void CEditAreaDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        OnInitDialog();
        GrowToItsContents(this);
    }
    QDialog::showEvent(event);
}

void CEditAreaDlg::OnInitDialog()
{
    m_initialised = true;
    // OnInitDialog is public and may run more than once; clearing first keeps the list from
    // holding each map twice.
    m_lobby->clear();
    // A free slot: three middle dots (0xB7 of the code page) on each side of "No Map".
    static const QString noMap = text::fromBytes("\xB7\xB7\xB7No Map\xB7\xB7\xB7");
    const auto& maps = g_OpenMod.config.maps;
    for (size_t i = 0; i < maps.size(); ++i) {
        const QVMOD_MAP_STRUCT& m = maps[i];
        // The map's index is padded to three digits, so map 7 reads "[007] ". One row is added per
        // map, in order, so a row's index is always its map's index.
        const QString number = QStringLiteral("[%1] ").arg(static_cast<int>(i), 3, 10, QLatin1Char('0'));
        // A slot with no file name is shown as a free slot too, not as a caption followed by empty
        // brackets.
        if (m.isFreeSlot() || m.file[0] == '\0')
            m_lobby->addItem(number + noMap);
        else
            m_lobby->addItem(number + fieldString(m.caption, sizeof m.caption) + QStringLiteral(" (") +
                             fieldString(m.file, sizeof m.file) + QStringLiteral(")"));
    }
    m_name->setText(fieldString(m_Area.name, sizeof m_Area.name));
    // A stored lobby map outside the list shows no selection. If the user does not pick one,
    // accept then stores -1.
    m_lobby->setCurrentIndex(m_Area.lobbyMap >= 0 && m_Area.lobbyMap < m_lobby->count() ? m_Area.lobbyMap : -1);
    m_singlePlayer->setChecked(m_Area.singlePlayerOnly);
    m_keepInRelease->setChecked(m_Area.keepInRelease);
    m_allowDownloading->setChecked(m_Area.allowDownloading);
}

void CEditAreaDlg::accept()
{
    // The name is turned into the file's bytes and written into the zeroed name array.
    text::copyToZeroedField(m_Area.name, sizeof m_Area.name, text::toBytes(m_name->text()));
    m_Area.allowDownloading = m_allowDownloading->isChecked();
    m_Area.keepInRelease = m_keepInRelease->isChecked();
    m_Area.singlePlayerOnly = m_singlePlayer->isChecked();
    // The row index is the map index because OnInitDialog adds the rows in map order; -1 when no
    // row is selected.
    m_Area.lobbyMap = m_lobby->currentIndex();
    QDialog::accept();
}

} // namespace tolva::app
