#include "tables/GameplayEditorParts.h"

#include "model/EditorMod.h"
#include "model/TolvaBitMap.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/WidgetHelpers.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <cstring>

using namespace tolva::widgets;

namespace tolva::tables {

ModPicture LoadModPicture(TolvaBitMap& picture, const std::string& path, QWidget* parent)
{
    std::string why;
    if (picture.Load(path, g_OpenMod.pictureBudget, &why))
        return ModPicture::Loaded;
    if (why.empty())
        return ModPicture::Missing;
    ShowPictureRefusal(parent, path, why);
    return ModPicture::Refused;
}

void ShowPictureRefusal(QWidget* parent, const std::string& path, const std::string& why)
{
    ui::messageBox(parent, text::fromPath(path + "\n\n" + PictureBudget::notLoadedText(path, why)),
                   QStringLiteral("Error loading file"));
}

void SetNameField(char (&field)[64], std::string_view text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

std::string NameFieldText(const char (&field)[64])
{
    return std::string(field, strnlen(field, sizeof field));
}

bool IsDrawableRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    for (int64_t v : {left, top, right, bottom, right - left, bottom - top})
        if (v < -kMaxPreviewCoordinate || v > kMaxPreviewCoordinate)
            return false;
    return true;
}

QString TableLine(int position, const char (&name)[64])
{
    return QString::asprintf("[%.3i] ", position) + text::fromBytes(NameFieldText(name));
}

QPushButton* MakeButton(int id, const char* text, QWidget* parent)
{
    auto* b = Named(new QPushButton(QString::fromLatin1(text), parent), id, QString::fromLatin1(text));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* MakeNumberEdit(int id, const QString& label, QWidget* parent, NumberRange range)
{
    auto* e = Named(new QLineEdit(parent), id, label);
    // Compact, yet wide enough for the widest number the field takes.
    e->setMaximumWidth(60);
    SetNumberRange(e, range);
    return e;
}

PreviewPane::PreviewPane(int id, int width, int height, QWidget* parent)
    : QWidget(parent), m_picture(width, height, 32)
{
    setObjectName(idName(id));
    setFixedSize(width, height);
    clear();
}

void PreviewPane::clear()
{
    gfx::fillRect(m_picture, m_picture.rect(), gfx::rgb(0, 0, 0));
    update();
}

void PreviewPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture.displayImage());
}

} // namespace tolva::tables
