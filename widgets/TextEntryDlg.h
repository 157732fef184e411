#pragma once
// The "New Name" box: one line of text, preset by the caller and read back after OK.
#include <QDialog>
#include <string>

class QLineEdit;

namespace tolva::widgets {

class TextEntryDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TextEntryDlg(QWidget* parent = nullptr);

    // Set before the dialog runs; holds the edit's text after OK and is left alone by any
    // other way of closing (Escape, the close box).
    std::string m_Text;

public slots:
    void accept() override;   // OK, also Enter

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    QLineEdit* m_edit;
    bool m_initialised = false;
};

} // namespace tolva::widgets
