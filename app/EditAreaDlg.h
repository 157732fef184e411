#pragma once
// The "Edit Area" dialog: one area's name, lobby map and three switches. The caller fills
// m_Area before running it and takes it back on OK.
#include "model/ModConfigResource.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tolva::app {

class CEditAreaDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CEditAreaDlg(QWidget* parent = nullptr);

    model::QVMOD_AREA_STRUCT m_Area{};

    // Fills the controls from m_Area and the open mod's map list.
    void OnInitDialog();

public slots:
    void accept() override;   // OK: the controls into m_Area

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_name;
    QComboBox* m_lobby;
    QCheckBox* m_singlePlayer;
    QCheckBox* m_keepInRelease;
    QCheckBox* m_allowDownloading;
    bool m_initialised = false;
};

} // namespace tolva::app
