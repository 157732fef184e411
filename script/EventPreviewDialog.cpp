/*
 * A fixed-size dialog painted solid black behind a message-box preview child that it creates; a
 * mouse press only repaints it.
 */
#include "script/EventPreviewDialog.h"

#include "script/MessageBoxPreview.h"

#include <QPainter>

namespace tolva::script {

EventPreviewDialog::EventPreviewDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id237"));
    setWindowTitle(QStringLiteral("Event 0 Preview - textscr.tsc"));
    // Qt skips erasing the background first, since paintEvent fills every pixel black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(852, 480);
    auto* preview = new CMessageBoxPreview(this);
    preview->show();
}

void EventPreviewDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void EventPreviewDialog::mousePressEvent(QMouseEvent*) { update(); }

}   // namespace tolva::script
