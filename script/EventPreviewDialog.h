#pragma once
// A black area meant to host a text-box preview; nothing in the editor opens it.
#include <QDialog>

namespace tolva::script {

class EventPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    explicit EventPreviewDialog(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
};

}   // namespace tolva::script
