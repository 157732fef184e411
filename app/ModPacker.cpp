#include "app/ModPacker.h"

#include "app/MainWindow.h"
#include "widgets/ErrorWindow.h"
#include "model/EditorMod.h"
#include "model/MapJobs.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

using namespace tolva;

namespace {
constexpr const char* kSettingsFile = "ModPacker.cfg";
constexpr size_t kMaxPath = model::kPackerMaxPath;

// The packing run: each step writes its lines to the log and returns false to finish early.
class Packer {
public:
    Packer(ErrorWindow& log, const PackerSettings& s, QWidget* askOver)
        : m_log(log), m_settings(s), m_askOver(askOver), m_mod(g_OpenMod.config)
    {
    }

    // The number of steps that failed; after any, the log ends with an ERROR line saying so.
    int run()
    {
        // A release holds regular files of the mod only, and lands inside the folder chosen:
        // no link below either folder is followed (a link could publish any file its author
        // can read, or lead the copies anywhere).
        const fs::GuardedFolder modFolder(m_mod.path);
        (void)(makeOutputFolder() && guardOutput() && makeSubfolders() && copyImages() && copySounds() &&
               writeReleaseForm() && copyModFiles() && copyMaps() && copyNames(m_release.backgrounds, "bk", ".png") &&
               copyNames(m_release.spritesheets, "Npc/Npc", ".png") && copyTilesets() && copyMusic() &&
               copyFixedFiles());
        if (m_failed > 0)
            m_log.Printf("%s\r\n", PackingFailedLine(m_failed).c_str());
        return m_failed;
    }

private:
    // Copies one file from the mod folder to the same place in the output folder. A required
    // file that fails ends the run; an optional one only warns.
    bool copy(const std::string& relative, bool required = true)
    {
        if (fs::linkBelowGuardedFolder(fs::resolveCaseInsensitive(m_mod.path + "/" + relative))) {
            m_log.Printf("[ WARNING ] Skipped \"%s\": it is a symbolic link\r\n", relative.c_str());
            return true;
        }
        m_log.Printf("            Copy \"%s\"\r\n", relative.c_str());
        const std::string target = m_out + "/" + relative;
        if (fs::copyFile(fs::resolveCaseInsensitive(m_mod.path + "/" + relative), target, false))
            return true;
        // The output folder can hold a link too (a mod can ship its default output folder).
        if (const std::optional<std::string> link = fs::linkBelowGuardedFolder(target)) {
            m_log.Printf("[  ERROR  ] Refused to change \"%s\": \"%s\" is a symbolic link\r\n", target.c_str(),
                         link->c_str());
        }
        if (required) {
            error("[  ERROR  ] Failed to copy \"%s\"!\r\n", relative.c_str());
            return false;
        }
        m_log.Printf("[ WARNING ] Failed to copy \"%s\"!\r\n", relative.c_str());
        return true;
    }

    // Anything but folders anywhere below the folder (a link counts, and is not followed).
    static bool holdsFiles(const std::string& folder)
    {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_symlink(ec) || !it->is_directory(ec))
                return true;
        return false;
    }

    void error(const char* format, const char* text = "")
    {
        ++m_failed;
        m_log.Printf(format, text);
    }

    // A name from the mod that builds a path must stay inside its folder.
    bool safe(const std::string& name)
    {
        if (fs::isSafeName(name))
            return true;
        error("[  ERROR  ] Unsafe file name \"%s\"!\r\n", name.c_str());
        return false;
    }

    void advance()
    {
        m_log.SetProgressPos(++m_progress);
        ErrorWindow::PumpMessages();
    }

    bool makeOutputFolder()
    {
        m_out = m_settings.outputPath;
        for (char& c : m_out)
            if (c == '\\')
                c = '/';
        if (!m_out.empty() && m_out.back() == '/')
            m_out.pop_back();
        // The path may come from a settings file the mod shipped: a relative one means the
        // same folder whatever the current folder is, the one below the mod's folder.
        if (!m_out.empty() && m_out.front() != '/')
            m_out = fs::join(m_mod.path, m_out);
        if (!m_out.empty() && m_out.front() != '/')
            m_out = fs::join(fs::currentFolder(), m_out);
        m_out = std::filesystem::path(m_out).lexically_normal().string();
        if (m_out.size() > 1 && m_out.back() == '/')
            m_out.pop_back();
        if (fs::isDirectory(m_out)) {
            // The path may come from a settings file that a mod shipped: files already there
            // are replaced only when the user says so, and the question names the real folder.
            if (!holdsFiles(m_out))
                return true;
            std::error_code ignored;
            const std::filesystem::path real = std::filesystem::canonical(m_out, ignored);
            const std::string shown = real.empty() ? m_out : real.string();
            if (ui::messageBox(m_askOver,
                               QStringLiteral("The folder %1 already holds files. Replace them?").arg(text::fromBytes(shown)),
                               QStringLiteral("TolvaEditor 2.0"), ui::Buttons::YesNo,
                               ui::Icon::Question) != ui::Answer::Yes) {
                error("[  ERROR  ] Packer operation canceled by user\r\n");
                return false;
            }
            return true;
        }
        m_log.Printf("[ WARNING ] Path \"%s\" does not exist\r\n", m_out.c_str());
        // The question names the folder it would create, as the path alone may not say.
        if (ui::messageBox(m_askOver,
                           QStringLiteral("The output directory does not exist!\n\n%1\n\nDo you want to create it?")
                               .arg(text::fromBytes(m_out)),
                           QStringLiteral("TolvaEditor 2.0"), ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes) {
            error("[  ERROR  ] Packer operation canceled by user\r\n");
            return false;
        }
        // One level at a time, so the line names the level that failed.
        size_t from = m_out.find('/');
        if (from != std::string::npos && from > 0 && m_out[from - 1] == ':')
            from = m_out.find('/', from + 1);
        for (size_t at = from == std::string::npos ? std::string::npos : m_out.find('/', from + 1);
             at != std::string::npos; at = m_out.find('/', at + 1)) {
            const std::string part = m_out.substr(0, at);
            if (!part.empty() && !fs::isDirectory(part) && !fs::makeDirectories(part)) {
                error("[  ERROR  ] Failed creating path \"%s\"\r\n", part.c_str());
                return false;
            }
        }
        if (!fs::isDirectory(m_out) && !fs::makeDirectories(m_out)) {
            error("[  ERROR  ] Failed creating path \"%s\"\r\n", m_out.c_str());
            return false;
        }
        return true;
    }

    bool guardOutput()
    {
        m_outGuard = fs::GuardedFolder(m_out);
        return true;
    }

    bool makeSubfolders()
    {
        for (const char* sub : {"/Npc", "/Stage", "/Music", "/Saves", "/Demos"})
            fs::makeDirectories(m_out + sub);
        if (fs::isDirectory(m_mod.path + "/Image"))
            fs::makeDirectories(m_out + "/Image");
        return true;
    }

    bool copyImages()
    {
        char folder[32], file[48];
        for (int n = 0;; ++n) {
            std::snprintf(folder, sizeof folder, "Image/%04d", n);
            const std::string source = m_mod.path + "/" + folder;
            console::printf("look for path %s\r\n", source.c_str());
            if (!fs::isDirectory(source))
                return true;
            fs::makeDirectories(m_out + "/" + folder);
            for (int k = 0;; ++k) {
                std::snprintf(file, sizeof file, "%s/%04d.png", folder, k);
                if (!fs::isRegularFile(m_mod.path + "/" + file))
                    break;
                if (!copy(file))
                    return false;
            }
        }
    }

    bool copySounds()
    {
        const std::string sounds = m_mod.path + "/Sound";
        if (!fs::isDirectory(sounds))
            return true;
        fs::makeDirectories(m_out + "/Sound");
        static const char* const kKnown[] = {".wav", ".mp3", ".ogg", ".hmzpj", ".hmznoise", ".qvt"};
        for (const std::string& name : fs::listFiles(sounds, "*")) {
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos)
                continue;
            const std::string extension = name.substr(dot);
            bool known = false;
            for (const char* k : kKnown)
                known = known || text::equalsNoCase(extension, k);
            if (!known) {
                m_log.Printf("[ WARNING ] File \"%s\" has unknown file extension '%s'\r\n", name.c_str(),
                             extension.c_str());
                continue;
            }
            if (!copy("Sound/" + name))
                return false;
        }
        return true;
    }

    bool writeReleaseForm()
    {
        if (!m_mod.Save(true)) {
            error("[  ERROR  ] Failed to compile mod for release!\r\n");
            return false;
        }
        if (!m_release.Load(m_mod.path, false, true, false)) {
            error("[  ERROR  ] Failed to load the release version!\r\n");
            return false;
        }
        return true;
    }

    bool copyModFiles()
    {
        if (m_settings.includeDebug && !copy("dbg-mod.qvmod"))
            return false;
        return copy("mod.qvmod");
    }

    bool copyMaps()
    {
        for (size_t i = 0; i < m_release.maps.size(); ++i) {
            const QVMOD_MAP_STRUCT& entry = m_release.maps[i];
            const std::string file(entry.file, strnlen(entry.file, sizeof entry.file));
            const std::string caption(entry.caption, strnlen(entry.caption, sizeof entry.caption));
            // The release form keeps slots of maps it leaves out, with no name: nothing to pack.
            if (file.empty() || entry.isFreeSlot()) {
                advance();
                continue;
            }
            m_log.Printf("            Compiling \"%s\"...\r\n", caption.c_str());
            if (!safe(file))
                return false;
            if (i >= m_mod.maps.size() || !CompileMapToFile(m_mod, static_cast<int>(i), false)) {
                error("[  ERROR  ] Failed compiling map \"%s\"!\r\n", caption.c_str());
                advance();
                continue;
            }
            if (m_settings.includeUncompiled) {
                for (const char* ext : {".qvm", ".qve", ".qvn", ".tsc"})
                    if (!copy("Stage/" + file + ext))
                        return false;
                if (fs::isRegularFile(fs::resolveCaseInsensitive(m_mod.path + "/Stage/" + file + ".qvpr")))
                    copy("Stage/" + file + ".qvpr", false);
            }
            if (!copy("Stage/" + file + ".qvcm"))
                return false;
            advance();
        }
        return true;
    }

    bool copyNames(const std::vector<ModNameSlot>& names, const char* prefix, const char* extension)
    {
        for (const ModNameSlot& slot : names) {
            const std::string name(slot.name, strnlen(slot.name, sizeof slot.name));
            if (!safe(name) || !copy(prefix + name + extension))
                return false;
            advance();
        }
        return true;
    }

    bool copyTilesets()
    {
        for (const ModNameSlot& slot : m_release.tilesets) {
            const std::string name(slot.name, strnlen(slot.name, sizeof slot.name));
            if (!safe(name) || !copy("Stage/Prt" + name + ".png") || !copy("Stage/" + name + ".qva"))
                return false;
            advance();
        }
        return true;
    }

    bool copyMusic()
    {
        for (const QVMOD_MUSIC_STRUCT& entry : m_release.music) {
            const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
            if (!safe(name))
                return false;
            for (const char* ext : {".wav", ".ogg", ".mp3", ".hmzpj", ".brl"}) {
                const std::string relative = "Music/" + name + ext;
                if (fs::isRegularFile(fs::resolveCaseInsensitive(m_mod.path + "/" + relative))) {
                    if (!copy(relative))
                        return false;
                    break;
                }
            }
            advance();
        }
        return true;
    }

    bool copyFixedFiles()
    {
        static const char* const kFixed[] = {"Npc/NpcSym.png", "Arms.png",        "ArmsImage.png",  "ArmsItem.tsc",
                                             "Bullet.png",     "Caret.png",       "casts.png",      "Credit.tsc",
                                             "Face.png",       "Fade.png",        "Head.tsc",       "ItemImage.png",
                                             "Loading.png",    "MyChar.png",      "StageImage.png", "StageSelect.tsc",
                                             "TextBox.png",    "Title.png"};
        for (const char* f : kFixed)
            if (fs::isRegularFile(fs::resolveCaseInsensitive(m_mod.path + "/" + f)))
                copy(f, false);
        // The mod's code library: <folder>/<folder>.so in place of a DLL.
        const std::string library = m_mod.GetFolderName() + ".so";
        if (fs::isSafeName(library) && fs::isRegularFile(m_mod.path + "/" + library))
            copy(library, false);
        return true;
    }

    ErrorWindow& m_log;
    const PackerSettings& m_settings;
    QWidget* m_askOver;   // the packer's window: its questions open over it
    ModConfigResource& m_mod;
    ModConfigResource m_release;
    std::string m_out;
    fs::GuardedFolder m_outGuard;
    int m_progress = 0;
    int m_failed = 0;
};
} // namespace

int PackOpenMod(ErrorWindow& log, const PackerSettings& settings, QWidget* askOver)
{
    return Packer(log, settings, askOver).run();
}

std::string PackingFailedLine(int failedSteps)
{
    return "[  ERROR  ] Packing failed: " + std::to_string(failedSteps) + (failedSteps == 1 ? " step" : " steps") +
           " failed";
}

PackerSettings LoadPackerSettings(const std::string& modPath)
{
    PackerSettings s;
    s.outputPath = modPath + "/OUT/";
    // Each mod keeps its own choices, so one mod's packer never offers another's folder.
    if (modPath.empty())
        return s;
    std::optional<std::vector<uint8_t>> bytes =
        fs::readFile(fs::join(modPath, kSettingsFile), model::kPackerSettingsMaxBytes);
    return bytes ? model::DecodePackerSettings(*bytes, s) : s;
}

bool SavePackerSettings(const std::string& modPath, const PackerSettings& s)
{
    const std::optional<std::string> bytes = model::EncodePackerSettings(s);
    if (modPath.empty() || !bytes)
        return false;
    return fs::replaceFileAtomically(fs::join(modPath, kSettingsFile), *bytes);
}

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
    grid->addWidget(pack, 3, 1);
    grid->addWidget(cancel, 3, 2);

    const PackerSettings s = LoadPackerSettings(g_OpenMod.config.path);
    m_debug->setChecked(s.includeDebug);
    m_uncompiled->setChecked(s.includeUncompiled);
    m_path->setText(text::fromBytes(s.outputPath));
    // A mod read from its release form has no debug file to include.
    if (g_OpenMod.config.isRelease) {
        m_debug->setEnabled(false);
        m_debug->setChecked(false);
    }
}

void ModPackerDlg::OnBrowse()
{
    if (std::optional<std::string> folder =
            ui::host().chooseFolder(this, QStringLiteral("Select Output Path"), text::toBytes(m_path->text())))
        m_path->setText(text::fromBytes(*folder));
}

void ModPackerDlg::OnPack()
{
    PackerSettings s;
    s.outputPath = text::toBytes(m_path->text());
    s.includeDebug = m_debug->isChecked();
    s.includeUncompiled = m_uncompiled->isChecked();
    if (s.outputPath.size() > kMaxPath) {
        // Never cut: the release would land in a folder of another name.
        ui::messageBox(this,
                       QStringLiteral("The output path is longer than %1 characters. Choose a shorter one.").arg(kMaxPath),
                       QStringLiteral("TolvaEditor 2.0"), ui::Buttons::Ok, ui::Icon::Error);
        return;
    }
    SavePackerSettings(g_OpenMod.config.path, s);

    const ModConfigResource& mod = g_OpenMod.config;
    ErrorWindow log;
    log.Create(nullptr);
    log.ShowProgress(true);
    log.SetProgressRange(0, static_cast<int>(mod.maps.size() + mod.tilesets.size() + mod.spritesheets.size() +
                                             mod.backgrounds.size() + mod.music.size()));
    log.SetProgressPos(0);
    log.SetTitle("Export Mod");
    log.SetStatus("Exporting mod...");
    log.EnableCancel(true);
    log.EnableOk(false);
    log.Show(true);
    ErrorWindow::PumpMessages();

    const int failed = PackOpenMod(log, s, this);

    log.ShowProgress(false);
    // A failure is never reported as success.
    log.SetStatus(failed > 0 ? PackingFailedLine(failed).c_str() : "Finished packing your mod!");
    log.EnableOk(true);
    log.WaitForOkOrCancel();
    log.Show(false);
    done(QDialog::Accepted);
    log.Destroy();
}

void InstallModPacker(CTolvaEditorDlg& window)
{
    window.SetCommandHandler(mainwnd::ID_FILE_PACK_MOD, [&window] {
        ModPackerDlg dialog(&window);
        ui::host().execDialog(dialog);
    });
}
