#pragma once
// The About box.
#include <QDialog>
#include <string>

class QLabel;

namespace tolva::app {

// The program's product version ("2.0.0.14"); false and an empty text when it is unknown.
bool GetOwnProductVersion(std::string& version);

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

private:
    QLabel* m_version = nullptr;
};

} // namespace tolva::app
