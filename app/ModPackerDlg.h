#pragma once
// The mod packing utility's window (File > Pack Mod): the output folder and the two choices
// of ModPacker.cfg, and the PACK button that runs the packer of app/ModPacker.h.
#include <QDialog>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tolva::app {
class CTolvaEditorDlg;

class ModPackerDlg final : public QDialog {
    Q_OBJECT
public:
    explicit ModPackerDlg(QWidget* parent = nullptr);

    void OnPack();
    // Why the mod's settings file was not taken; empty when it was, or is missing.
    const std::string& settingsRefusal() const { return m_settingsRefusal; }

public slots:
    void accept() override { OnPack(); }   // Enter presses the default PACK button

private:
    void OnBrowse();
    void showFolder();

    QCheckBox* m_uncompiled;
    QCheckBox* m_debug;
    QLineEdit* m_path;
    QLabel* m_folder;   // the absolute folder the path leads to
    // The path the mod's settings file named, while the user has not changed it.
    std::optional<std::string> m_modsPath;
    std::string m_settingsRefusal;
};

// Registers File > Pack Mod with the main window.
void InstallModPacker(CTolvaEditorDlg& window);

}   // namespace tolva::app
