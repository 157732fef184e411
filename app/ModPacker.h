#pragma once
// The mod packing utility: turns the open mod into a folder for players (release mod file,
// compiled maps, pictures, music, sounds, fixed data files), reporting every step in a log
// window. Its choices are kept in ModPacker.cfg in the open mod's folder.
#include "model/PackerSettings.h"

#include <QDialog>
#include <string>

class ErrorWindow;
class QCheckBox;
class QLineEdit;
class CTolvaEditorDlg;

// The settings from the mod folder's ModPacker.cfg, or the defaults ("%s/OUT/" of the mod
// path, both unticked).
PackerSettings LoadPackerSettings(const std::string& modPath);
// False, writing nothing, for an output path over 259 characters (it is never cut).
bool SavePackerSettings(const std::string& modPath, const PackerSettings& settings);

// Packs the open mod into the settings' output folder, writing each step to the log (a log
// without a window takes nothing). Asks, over askOver, before creating a missing output
// folder and before writing into one that already holds files. Returns the number of
// failed steps.
int PackOpenMod(ErrorWindow& log, const PackerSettings& settings, QWidget* askOver = nullptr);
// The log's last line after failed steps: "[  ERROR  ] Packing failed: N steps failed".
std::string PackingFailedLine(int failedSteps);

class ModPackerDlg final : public QDialog {
    Q_OBJECT
public:
    explicit ModPackerDlg(QWidget* parent = nullptr);

    void OnPack();

public slots:
    void accept() override { OnPack(); }   // Enter presses the default PACK button

private:
    void OnBrowse();

    QCheckBox* m_uncompiled;
    QCheckBox* m_debug;
    QLineEdit* m_path;
};

// Registers File > Pack Mod with the main window.
void InstallModPacker(CTolvaEditorDlg& window);
