#include "app/AboutDlg.h"

#include "app/TolvaEditorDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tolva::app {

namespace {
// Fixed when the program is built; there is no version resource to read on this platform.
constexpr const char* kProductVersion = "2.0.0.14";
} // namespace

bool GetOwnProductVersion(std::string& version)
{
    version = kProductVersion;
    return !version.empty();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id100"));
    setWindowTitle(QStringLiteral("About TolvaEditor"));

    auto* icon = new QLabel(this);
    if (CTolvaEditorDlg* main = CTolvaEditorDlg::instance(); main && !main->m_hIcon.isNull())
        icon->setPixmap(main->m_hIcon.pixmap(32, 32));

    m_version = new QLabel(QStringLiteral("TolvaEditor Version VERSION_NUM"), this);
    m_version->setObjectName(QStringLiteral("id1401"));
    auto* notice = new QLabel(QStringLiteral("An editor for mods of the Kestrune multiplayer game."), this);
    auto* credits = new QLabel(QStringLiteral("Written by the TolvaEditor developers."), this);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(m_version, 0, 1);
    grid->addWidget(notice, 1, 1);
    grid->addWidget(credits, 2, 1);
    grid->addWidget(ok, 0, 2, Qt::AlignTop);
    // Sized to its lines (a fixed size cut them in fonts wider than the original's), and
    // not resizable.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    std::string version;
    GetOwnProductVersion(version);
    m_version->setText(QStringLiteral("TolvaEditor Version %1").arg(QString::fromStdString(version)));
}

} // namespace tolva::app
