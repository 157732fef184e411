/*
 * Builds a weapon viewer that steps an id from 0 to kLastWeaponId with Prev and Next. For each id
 * it shows a weapon number, a level from 1 to 3 and one 16-pixel cell of the mod's weapon picture,
 * scaled to 48 pixels. Each run of three ids shares one weapon, and ShowWeapon derives the
 * caption, the level and the icon from the id alone. The fields sit in a scrolled body, with the
 * button row outside it.
 */
#include "tables/WeaponEditorDlg.h"

#include "model/EditorMod.h"
#include "tables/GameplayEditorParts.h"
#include "widgets/WidestText.h"
#include "widgets/WidgetHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::tables {

namespace {

// The edit is named from its id and takes the label as its accessible name; the label goes in
// column 0 of the row and the edit in column 1.
QLineEdit* makeEdit(int id, const QString& label, QGridLayout* grid, int row, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(idName(id));
    edit->setAccessibleName(label);
    grid->addWidget(new QLabel(label, parent), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}
} // namespace

WeaponEditorDlg::WeaponEditorDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Weapon Editor - Weapon ID 0"));
    // The mod's picture takes its share of the mod's picture budget while the box is open.
    tables::LoadModPicture(m_picture, g_OpenMod.config.path + "/ArmsItem.png", this);

    // Taller than a small screen: the fields scroll there, the buttons stay in sight.
    auto* root = new QVBoxLayout(MakeScrolledBody(this));
    auto* top = new QGridLayout;
    makeEdit(1174, QStringLiteral("Name:"), top, 0, this);
    root->addLayout(top);

    // The bullet and picture fields are part of the window but are never filled or read.
    auto* bullet = new QGroupBox(QStringLiteral("Bullet Behavior"), this);
    auto* bulletGrid = new QGridLayout(bullet);
    const struct { int id; const char* label; } edits[] = {
        {1163, "Damage:"}, {1164, "# of Hits:"}, {1165, "Range:"}, {1166, "Size:"}, {1167, "X"},
        {1169, "Wall Collisions Width:"}, {1168, "Wall Collisions Height:"}, {1173, "Engery required to level up:"},
    };
    int row = 0;
    for (const auto& e : edits)
        makeEdit(e.id, QString::fromLatin1(e.label), bulletGrid, row++, bullet);
    const struct { int id; const char* label; } boxes[] = {
        {1193, "Flag 0x01"}, {1194, "Flag 0x02"}, {1195, "Ignore Solid"}, {1196, "No Destroy Solid"},
        {1111, "Flag 0x10"}, {1198, "Break Blocks"}, {1199, "Pierce Blocks"}, {1200, "Flag 0x80"},
    };
    for (const auto& b : boxes) {
        auto* box = new QCheckBox(QString::fromLatin1(b.label), bullet);
        box->setObjectName(idName(b.id));
        box->setAccessibleName(box->text());
        bulletGrid->addWidget(box, row++, 0, 1, 2);
    }
    root->addWidget(bullet);

    auto* levelRow = new QGridLayout;
    levelRow->addWidget(new QLabel(QStringLiteral("Level:"), this), 0, 0);
    m_level = new QLabel(this);
    m_level->setObjectName(idName(1191));
    m_level->setAccessibleName(QStringLiteral("Level"));
    // The level label is sized for the widest of 1, 2 and 3, so it keeps its width as the level
    // changes.
    KeepRoomForWidest(m_level, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    levelRow->addWidget(m_level, 0, 1);
    root->addLayout(levelRow);

    auto* graphic = new QGroupBox(QStringLiteral("Graphical Info"), this);
    auto* graphicGrid = new QGridLayout(graphic);
    m_icon = new QLabel(graphic);
    m_icon->setObjectName(idName(1190));
    m_icon->setAccessibleName(QStringLiteral("Weapon icon"));
    // 48 by 48 matches the pixmap ShowWeapon draws, three times the 16-pixel cell.
    m_icon->setFixedSize(48, 48);
    graphicGrid->addWidget(m_icon, 0, 0, 1, 2);
    makeEdit(1170, QStringLiteral("Graphic Offset - Left:"), graphicGrid, 1, graphic);
    makeEdit(1171, QStringLiteral("Graphic Offset - Right:"), graphicGrid, 2, graphic);
    makeEdit(1172, QStringLiteral("Graphic Offset - Vertial:"), graphicGrid, 3, graphic);
    root->addWidget(graphic);

    auto* buttons = new QHBoxLayout;
    QPushButton* prev = tables::MakeButton(1123, "< Prev", this);
    QPushButton* next = tables::MakeButton(1122, "Next >", this);
    QPushButton* ok = tables::MakeButton(1124, "OK", this);
    buttons->addWidget(prev);
    buttons->addWidget(next);
    buttons->addWidget(ok);
    // The buttons go on the dialog's own layout, outside the scrolled body, with the body's
    // margins so they line up with the fields.
    buttons->setContentsMargins(root->contentsMargins());
    layout()->addItem(buttons);
    connect(prev, &QPushButton::clicked, this, &WeaponEditorDlg::OnPrev);
    connect(next, &QPushButton::clicked, this, &WeaponEditorDlg::OnNext);
    // accept() is overridden to do nothing, so OK ends the dialog through done() directly.
    connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    m_id = 0;
    // The picture, m_level and m_icon must all exist before this first ShowWeapon.
    ShowWeapon();
    FitScrolledBody(this);
}

void WeaponEditorDlg::ShowWeapon()
{
    // Three ids per weapon: id 7 is weapon 3 at level 2, captioned with 10 (the id plus 3). Its
    // cell starts at x = 2*16+16 = 48.
    const int weapon = m_id / 3 + 1;
    QString caption = QStringLiteral("Weapon Editor - Weapon ID %1 (%2)").arg(weapon).arg(m_id + 3);
    // Ids past the weapon sheet's last weapon still show, marked as out of bounds.
    if (m_id > 38)
        caption += QStringLiteral(" *OOB*");
    setWindowTitle(caption);
    m_level->setText(QString::number(m_id % 3 + 1));
    const int cellX = (m_id / 3) * 16 + 16;
    // The cell is drawn only when the picture is wide enough to hold it whole, which is at least
    // 64 pixels for id 7. Otherwise the icon is cleared.
    if (m_picture.GetWidth() >= (m_id / 3) * 16 + 32) {
        QPixmap icon(48, 48);
        icon.fill(Qt::black);
        QPainter painter(&icon);
        const tolva::gfx::Bitmap& bitmap = m_picture.bitmap();
        // A picture with alpha is drawn as it is and one without through its display image; the
        // 16-pixel cell is scaled to fill the 48-pixel icon over black.
        painter.drawImage(QRect(0, 0, 48, 48), bitmap.hasAlpha() ? bitmap.image() : bitmap.displayImage(),
                          QRect(cellX, 0, 16, 16));
        painter.end();
        m_icon->setPixmap(icon);
    } else {
        m_icon->setPixmap(QPixmap());
        m_icon->update();
    }
}

void WeaponEditorDlg::OnPrev()
{
    // Prev stops at 0 and Next at kLastWeaponId, so a press at either end changes nothing.
    if (m_id > 0) {
        --m_id;
        ShowWeapon();
    }
}

void WeaponEditorDlg::OnNext()
{
    if (m_id < kLastWeaponId) {
        ++m_id;
        ShowWeapon();
    }
}

} // namespace tolva::tables
