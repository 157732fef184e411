/*
 * The packer's dialog: it fills its fields from the open mod's packer settings, shows where the
 * typed output path really leads, and on PACK checks the path, saves the settings and runs the
 * packing into a log window that stays open until OK or Cancel. InstallModPacker binds a fresh
 * dialog to the main window's pack command and first warns when the mod's settings file was
 * refused. The dialog keeps track of whether the field still holds the path the mod's settings
 * file named, because only such a path makes the packer ask before writing outside the mod's
 * folder.
 */
#include "app/ModPackerDlg.h"

#include "app/ModPacker.h"
#include "app/TolvaEditorDlg.h"
#include "model/EditorMod.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/ErrorWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

ModPackerDlg::ModPackerDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id210"));
    setWindowTitle(QStringLiteral("Mod Packing Utility - TolvaEditor 2.0"));

    auto* welcome = new QLabel(QStringLiteral("Welcome to the Packing Utility!\n\nThis utility exists to allow mod "
                                              "creators to easily export their mods for public release."),
                               this);
    welcome->setWordWrap(true);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    m_uncompiled = new QCheckBox(QStringLiteral(" Include uncompiled maps (.QVM, .QVE, .TSC, .QVN, .QVPR)"), options);
    m_uncompiled->setObjectName(QStringLiteral("id1380"));
    m_debug = new QCheckBox(QStringLiteral(" Include debug mod (dbg-mod.qvmod)"), options);
    m_debug->setObjectName(QStringLiteral("id1381"));
    auto* uncompiledNote =
        new QLabel(QStringLiteral("Including these files allows others to open the maps in TolvaEditor."), options);
    uncompiledNote->setObjectName(QStringLiteral("id1382"));
    auto* debugNote = new QLabel(
        QStringLiteral("The debug mod includes a bunch of additional information for use with TolvaEditor, including; "
                       "NPC names, weapon names, bullet names, etc.\nThis may inflate the file size of the mod a "
                       "bunch, so don't include it if you don't need to."),
        options);
    debugNote->setObjectName(QStringLiteral("id1383"));
    for (QLabel* note : {uncompiledNote, debugNote}) {
        QFont italic = uncompiledNote->font();
        italic.setItalic(true);
        note->setFont(italic);
        note->setWordWrap(true);
    }
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_uncompiled);
    optionsLayout->addWidget(uncompiledNote);
    optionsLayout->addWidget(m_debug);
    optionsLayout->addWidget(debugNote);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("id1163"));
    m_path->setAccessibleName(QStringLiteral("Out Path:"));
    auto* browse = new QPushButton(QStringLiteral(" ..."), this);
    browse->setObjectName(QStringLiteral("id1122"));
    browse->setAccessibleName(QStringLiteral("Browse"));
    browse->setAutoDefault(false);
    auto* pack = new QPushButton(QStringLiteral("PACK"), this);
    pack->setObjectName(QStringLiteral("id1384"));
    pack->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("id2"));
    cancel->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &ModPackerDlg::OnBrowse);
    connect(pack, &QPushButton::clicked, this, &ModPackerDlg::OnPack);
    connect(cancel, &QPushButton::clicked, this, &ModPackerDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(welcome, 0, 0, 1, 3);
    grid->addWidget(options, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Out Path:"), this), 2, 0);
    grid->addWidget(m_path, 2, 1);
    grid->addWidget(browse, 2, 2);
    // The field can hold a relative path or one through "..": this says where it leads.
    m_folder = new QLabel(this);
    m_folder->setWordWrap(true);
    m_folder->setTextFormat(Qt::PlainText);
    grid->addWidget(m_folder, 3, 1, 1, 2);
    grid->addWidget(pack, 4, 1);
    grid->addWidget(cancel, 4, 2);

    // The refusal text is kept in a member rather than shown here, so the installed command can
    // show it over the main window before the dialog opens.
    const PackerSettings s = LoadPackerSettings(g_OpenMod.config.path, &m_settingsRefusal);
    m_debug->setChecked(s.includeDebug);
    m_uncompiled->setChecked(s.includeUncompiled);
    m_path->setText(text::fromPath(s.outputPath));
    // m_modsPath is set only when the settings file exists and was read without refusal. It is
    // taken back through toPath from the field, the same conversion OnPack uses, so an untouched
    // field compares equal there.
    if (fs::isRegularFile(fs::join(g_OpenMod.config.path, kPackerSettingsFile)) && m_settingsRefusal.empty())
        m_modsPath = text::toPath(m_path->text());   // as the field gives it back
    // A path the user types or picks is the user's own choice.
    connect(m_path, &QLineEdit::textEdited, this, [this] { m_modsPath.reset(); });
    // textChanged fires for setText as well, so a folder picked with Browse also refreshes the
    // label.
    connect(m_path, &QLineEdit::textChanged, this, &ModPackerDlg::showFolder);
    showFolder();
    // A mod read from its release form has no debug file to include.
    if (g_OpenMod.config.isRelease) {
        m_debug->setEnabled(false);
        m_debug->setChecked(false);
    }
}

void ModPackerDlg::OnBrowse()
{
    if (std::optional<std::string> folder =
            ui::host().chooseFolder(this, QStringLiteral("Select Output Path"), text::toPath(m_path->text()))) {
        // The reset is needed here because setText does not emit textEdited.
        m_modsPath.reset();
        m_path->setText(text::fromPath(*folder));
    }
}

void ModPackerDlg::showFolder()
{
    // An empty field gives an empty label. A relative path is joined below the mod's folder, not
    // the current folder, and then resolved through links and "..": for a mod at /m, "OUT/../rel"
    // shows as /m/rel.
    const std::string folder = PackerOutputFolder(g_OpenMod.config.path, text::toPath(m_path->text()));
    m_folder->setText(folder.empty() ? QString()
                                     : QStringLiteral("Output folder: %1").arg(text::fromPath(PackerFolderShown(folder))));
}

void ModPackerDlg::OnPack()
{
    PackerSettings s;
    // The folder is named as this system names it; a settings file of an older build may
    // hold it in Windows-1252 bytes, which the file functions still find.
    s.outputPath = text::toPath(m_path->text());
    s.includeDebug = m_debug->isChecked();
    s.includeUncompiled = m_uncompiled->isChecked();
    // The check is on the converted path's length in bytes. SavePackerSettings would refuse such a
    // path anyway, writing nothing.
    if (s.outputPath.size() > model::kPackerMaxPath) {
        // Never cut: the release would land in a folder of another name.
        ui::messageBox(this,
                       QStringLiteral("The output path is longer than %1 characters. Choose a shorter one.").arg(model::kPackerMaxPath),
                       QStringLiteral("TolvaEditor 2.0"), ui::Buttons::Ok, ui::Icon::Error);
        return;
    }
    // Refused before anything is written, in words saying why.
    const std::string folder = PackerOutputFolder(g_OpenMod.config.path, s.outputPath);
    QString refusal;
    if (folder.empty())
        refusal = QStringLiteral("No output folder is given. Enter the folder to pack the mod into.");
    else if (fs::exists(folder) && !fs::isDirectory(folder))
        refusal = QStringLiteral("The output path %1 is a file, not a folder. Choose a folder.").arg(text::fromPath(folder));
    if (!refusal.isEmpty()) {
        ui::messageBox(this, refusal, QStringLiteral("TolvaEditor 2.0"), ui::Buttons::Ok, ui::Icon::Error);
        return;
    }
    // FromModSettings holds only while m_modsPath is still set and equal. Browse or any typing
    // clears it.
    const bool fromMod = m_modsPath && *m_modsPath == s.outputPath;
    // The settings are saved before packing and whatever the run's outcome, so the choices stay
    // even after a canceled or failed run. A failed save is not reported.
    SavePackerSettings(g_OpenMod.config.path, s);

    const ModConfigResource& mod = g_OpenMod.config;
    ErrorWindow log;
    log.Create(nullptr);
    log.ShowProgress(true);
    // The range adds up the open mod's lists, and the packer advances one step per map slot,
    // background, spritesheet, tileset and music entry of the release form.
    log.SetProgressRange(0, static_cast<int>(mod.maps.size() + mod.tilesets.size() + mod.spritesheets.size() +
                                             mod.backgrounds.size() + mod.music.size()));
    log.SetProgressPos(0);
    log.SetTitle("Export Mod");
    log.SetStatus("Exporting mod...");
    log.EnableCancel(true);
    log.EnableOk(false);
    log.Show(true);
    // The log window is pumped once so it paints before the packing run holds the thread. The
    // packer pumps again after each step.
    ErrorWindow::PumpMessages();

    int skipped = 0;
    const int failed =
        PackOpenMod(log, s, this, fromMod ? PackerOutput::FromModSettings : PackerOutput::ChosenByUser, &skipped);

    log.ShowProgress(false);
    // A failure is never reported as success, nor a release that lacks a file as a clean one.
    log.SetStatus(failed > 0 ? PackingFailedLine(failed).c_str() : PackingFinishedLine(skipped).c_str());
    log.EnableOk(true);
    log.WaitForOkOrCancel();
    log.Show(false);
    // The dialog closes as Accepted whatever the result. The log is destroyed only afterwards.
    done(QDialog::Accepted);
    log.Destroy();
}

void InstallModPacker(CTolvaEditorDlg& window)
{
    // The handler captures the window by reference. Each command builds a new dialog on the stack,
    // so the settings are read again for every run.
    window.SetCommandHandler(mainwnd::ID_FILE_PACK_MOD, [&window] {
        ModPackerDlg dialog(&window);
        if (!dialog.settingsRefusal().empty())
            ui::messageBox(&window, text::fromPath(dialog.settingsRefusal()), QStringLiteral("TolvaEditor 2.0"),
                           ui::Buttons::Ok, ui::Icon::Warning);
        ui::host().execDialog(dialog);
    });
}

}   // namespace tolva::app
