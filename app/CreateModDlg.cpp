#include "app/CreateModDlg.h"

#include "model/ModFile.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/FileTextField.h"
#include "widgets/WidgetHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

namespace {
void refuse(QWidget* parent, const QString& text)
{
    ui::messageBox(parent, text, QStringLiteral("ERROR"), ui::Buttons::Ok);
}
} // namespace

CCreateModDlg::CCreateModDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id188"));
    setWindowTitle(QStringLiteral("Create Mod"));
    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(idName(id));
        return e;
    };
    m_titleEdit = edit(1163);
    m_authorEdit = edit(1164);
    m_dataPathEdit = edit(1165);
    m_assetsBox = new QCheckBox(QStringLiteral("Include Kestrune Assets"), this);
    m_assetsBox->setObjectName(QStringLiteral("id1056"));
    auto* create = new QPushButton(QStringLiteral("Create"), this);
    create->setObjectName(QStringLiteral("id1"));
    create->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("id2"));
    cancel->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, &CCreateModDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCreateModDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Mod Title:"), this), 0, 0);
    grid->addWidget(m_titleEdit, 0, 1, 1, 2);
    // As in Mod Settings: what goes past the mod file's field is left out and named by the
    // note under the field; characters the file cannot hold are refused on Create.
    grid->addWidget(KeepFileTextLength(m_titleEdit, kTextLength), 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Mod Author:"), this), 2, 0);
    grid->addWidget(m_authorEdit, 2, 1, 1, 2);
    grid->addWidget(KeepFileTextLength(m_authorEdit, kTextLength), 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Data Path:"), this), 4, 0);
    grid->addWidget(m_dataPathEdit, 4, 1, 1, 2);
    // A screen reader reads each field by its label's text.
    m_titleEdit->setAccessibleName(QStringLiteral("Mod Title:"));
    m_authorEdit->setAccessibleName(QStringLiteral("Mod Author:"));
    m_dataPathEdit->setAccessibleName(QStringLiteral("Data Path:"));
    grid->addWidget(m_assetsBox, 5, 0, 1, 3);
    grid->addWidget(create, 6, 1);
    grid->addWidget(cancel, 6, 2);
}

std::string CCreateModDlg::FilterText(const QString& text)
{
    // By character, not by byte: a character the code page lacks would come back as a '?'.
    std::string out;
    for (const QChar c : text.left(kTextLength))
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            out += static_cast<char>(c.unicode());
    return out;
}

std::string CCreateModDlg::FilterDataPath(const QString& text)
{
    std::string out;
    for (unsigned char c : text::toBytes(text.left(31)))
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            out += static_cast<char>(c);
    return out;
}

namespace {
// Each character of typed that keeps() refuses, once, quoted as the user typed it, joined
// with commas; empty when it keeps them all. Control characters (only a paste brings them)
// are left out of the list: they show nothing.
template <class Keeps> QString droppedCharacters(const QString& typed, Keeps keeps)
{
    QStringList dropped;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const char16_t u = typed[i].unicode();
        if (keeps(u) || u < 0x20 || u == 0x7F)
            continue;
        const qsizetype n = typed[i].isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate() ? 2 : 1;
        const QString one = QStringLiteral("\"%1\"").arg(typed.mid(i, n));
        if (!dropped.contains(one))
            dropped << one;
        i += n - 1;
    }
    return dropped.join(QStringLiteral(", "));
}
} // namespace

QString CCreateModDlg::DroppedFromDataPath(const QString& text)
{
    return droppedCharacters(text.left(31), [](char16_t u) { return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'; });
}

QString CCreateModDlg::DroppedFromText(const QString& text)
{
    return droppedCharacters(text.left(kTextLength), [](char16_t u) { return u >= 0x20 && u <= 0x7E; });
}

void CCreateModDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CCreateModDlg::OnInitDialog()
{
    m_initialised = true;
    SetFileText(m_titleEdit, text::fromBytes(title));
    SetFileText(m_authorEdit, text::fromBytes(author));
    m_dataPathEdit->setText(text::fromBytes(dataPath));
    m_assetsBox->setChecked(false);
}

void CCreateModDlg::accept()
{
    if (!m_initialised)
        OnInitDialog();
    if (OnCreate())
        QDialog::accept();
}

bool CCreateModDlg::OnCreate()
{
    // Title and author keep the characters from space to '~'; what that leaves out is not
    // dropped without a word: the user sees what would be stored while the field can still
    // be changed.
    auto keptText = [this](QLineEdit* field, const QString& what, const QString& empty, std::string& out) {
        const std::string value = FilterText(field->text());
        if (value.empty()) {
            refuse(this, empty);
            return false;
        }
        const QString dropped = DroppedFromText(field->text());
        if (!dropped.isEmpty() &&
            ui::messageBox(this,
                           QStringLiteral("The mod %1 can only include the characters from space to '~', so it cannot "
                                          "keep %2.\n\nCreate the mod with the %1 \"%3\"?")
                               .arg(what, dropped, text::fromBytes(value)),
                           QStringLiteral("Create Mod"), ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes)
            return false;
        out = value;
        return true;
    };
    if (!keptText(m_titleEdit, QStringLiteral("title"), QStringLiteral("Please input something for the mod title!"), title))
        return false;
    std::string value;
    if (!keptText(m_authorEdit, QStringLiteral("author"), QStringLiteral("Please input something for the mod author!"),
                  author))
        return false;
    value = FilterDataPath(m_dataPathEdit->text());
    if (value.empty()) {
        refuse(this, QStringLiteral("Mod data path is invalid. It can only include a-z, 0-9 and '_'."));
        return false;
    }
    // What the data path cannot keep is not dropped without a word: the user sees the
    // folder it would make while the field can still be changed.
    const QString dropped = DroppedFromDataPath(m_dataPathEdit->text());
    if (!dropped.isEmpty() &&
        ui::messageBox(this,
                       QStringLiteral("The data path can only include a-z, 0-9 and '_', so it cannot keep %1.\n\n"
                                      "Create the mod in the folder \"%2\"?")
                           .arg(dropped, text::fromBytes(value)),
                       QStringLiteral("Create Mod"), ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes)
        return false;
    dataPath = value;
    if (!gameFolder.empty()) {
        // A new mod must not write into the game's own data folder nor over another mod.
        if (text::equalsNoCase(dataPath, "data")) {
            refuse(this, QStringLiteral("\"data\" is the game's own data folder. Please choose another data path."));
            return false;
        }
        const std::string target = gameFolder + dataPath;
        for (const char* name : {tolva::model::kModFullFileName, tolva::model::kModReleaseFileName})
            if (FileExists(target + "/" + name)) {
                refuse(this, QStringLiteral("The folder \"%1\" already holds a mod. Please choose another data path.")
                                 .arg(text::fromPath(target)));
                return false;
            }
    }
    includeAssets = m_assetsBox->isChecked();
    return true;
}

} // namespace tolva::app
