#pragma once
// The small box that asks for the column about which the map editor mirrors its map. Its
// second option, mirroring the entities too, is a check box that is never shown, so it keeps
// whatever the caller put into m_MirrorEntities.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tolva::mapedit {

class MirrorMapDlg final : public QDialog {
    Q_OBJECT
public:
    explicit MirrorMapDlg(QWidget* parent = nullptr);

    std::string m_Title = "Mirror Map";
    std::string m_Label = "Width";
    int32_t m_Center = -1;          // -1: the map's middle
    bool m_MirrorEntities = false;

public slots:
    void accept() override;   // OK, also Enter

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    QLineEdit* m_edit;
    QLabel* m_label;
    QCheckBox* m_entities;
    bool m_initialised = false;
};

} // namespace tolva::mapedit
