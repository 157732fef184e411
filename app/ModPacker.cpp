#include "app/ModPacker.h"

#include "widgets/ErrorWindow.h"
#include "model/EditorMod.h"
#include "model/ModFile.h"
#include "model/MapJobs.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <cstdio>
#include <filesystem>
#include <optional>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

namespace {
QString OutsideModQuestion(const std::string& modPath, const std::string& folder);

std::string modFolderShown(const std::string& modPath)
{
    std::error_code ignored;
    return PackerFolderShown(std::filesystem::absolute(modPath, ignored).string());
}

// The packing run: each step writes its lines to the log and returns false to finish early.
class Packer {
public:
    Packer(ErrorWindow& log, const PackerSettings& s, QWidget* askOver, PackerOutput output)
        : m_log(log), m_settings(s), m_askOver(askOver), m_fromMod(output == PackerOutput::FromModSettings),
          m_mod(g_OpenMod.config)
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
    // Copies one file from the mod folder to the same place in the output folder, in pieces
    // (a release can hold files far larger than the editor ever holds whole), refusing one
    // over the limit of its kind as the editor's own readers do. A required file that fails
    // ends the run; an optional one only warns. Either line says why.
    bool copy(const std::string& relative, bool required = true)
    {
        const std::string source = fs::resolveCaseInsensitive(m_mod.path + "/" + relative);
        if (fs::linkBelowGuardedFolder(source)) {
            m_log.Printf("[ WARNING ] Skipped \"%s\": it is a symbolic link\r\n", relative.c_str());
            ++m_skipped;
            return true;
        }
        m_log.Printf("            Copy \"%s\"\r\n", relative.c_str());
        const std::string target = m_out + "/" + relative;
        const std::optional<fs::FileKind> kind = kindOf(relative);
        const uint64_t limit = kind ? fs::sizeLimit(*kind).maxBytes : UINT64_MAX;
        fs::CopyFailure why;
        if (fs::copyFile(source, target, false, limit, &why))
            return true;
        // The output folder can hold a link too (a mod can ship its default output folder).
        if (const std::optional<std::string> link = fs::linkBelowGuardedFolder(target)) {
            m_log.Printf("[  ERROR  ] Refused to change \"%s\": \"%s\" is a symbolic link\r\n", target.c_str(),
                         link->c_str());
        }
        const std::string reason = why.problem == fs::FileProblem::TooLarge && kind
                                       ? fs::tooLargeMessage(why.path, *kind, why.size)
                                       : fs::copyFailureText(why, limit) + ".";
        if (required) {
            ++m_failed;
            m_log.Printf("[  ERROR  ] Failed to copy \"%s\"! %s\r\n", relative.c_str(), reason.c_str());
            return false;
        }
        m_log.Printf("[ WARNING ] Failed to copy \"%s\"! %s\r\n", relative.c_str(), reason.c_str());
        return true;
    }

    // The kind of mod file a release file is, by its name: its size limit is the editor's.
    // The code library and sound effects of the game's own formats have no reader here.
    static std::optional<fs::FileKind> kindOf(const std::string& relative)
    {
        const size_t dot = relative.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : relative.substr(dot);
        static const std::pair<const char*, fs::FileKind> kKinds[] = {
            {".png", fs::FileKind::Picture},        {".qvm", fs::FileKind::MapLayout},
            {".qve", fs::FileKind::MapEntities},    {".qvn", fs::FileKind::MapZones},
            {".qvpr", fs::FileKind::MapProperties}, {".qvcm", fs::FileKind::CompiledMap},
            {".tsc", fs::FileKind::Script},         {".qva", fs::FileKind::TileTypes},
            {".qvmod", fs::FileKind::ModFile},      {".brl", fs::FileKind::Song},
            {".qvt", fs::FileKind::Instrument},     {".wav", fs::FileKind::Music},
            {".ogg", fs::FileKind::Music},          {".mp3", fs::FileKind::Music},
        };
        for (const auto& [known, kind] : kKinds)
            if (text::equalsNoCase(extension, known))
                return kind;
        return std::nullopt;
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
        m_out = PackerOutputFolder(m_mod.path, m_settings.outputPath);
        if (m_out.empty()) {
            error("[  ERROR  ] No output folder is given\r\n");
            return false;
        }
        if (fs::exists(m_out) && !fs::isDirectory(m_out)) {
            error("[  ERROR  ] The output path \"%s\" is a file, not a folder\r\n", m_out.c_str());
            return false;
        }
        // A folder the mod's own settings name may lie anywhere its author liked: nothing is
        // written outside the mod's folder unless the user says so, knowing where.
        if (m_fromMod && !PackerOutputInsideMod(m_mod.path, m_out)) {
            if (ui::messageBox(m_askOver, OutsideModQuestion(m_mod.path, m_out), QStringLiteral("TolvaEditor 2.0"),
                               ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes) {
                error("[  ERROR  ] Packer operation canceled by user\r\n");
                return false;
            }
        }
        if (fs::isDirectory(m_out)) {
            // The path may come from a settings file that a mod shipped: files already there
            // are replaced only when the user says so, and the question names the real folder.
            if (!holdsFiles(m_out))
                return true;
            if (ui::messageBox(m_askOver,
                               QStringLiteral("The folder %1 already holds files. Replace them?")
                                   .arg(text::fromPath(PackerFolderShown(m_out))),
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
                               .arg(text::fromPath(m_out)),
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
        // What is neither a file nor a folder (a pipe, a device, a socket) is not packed, and
        // not without a word: the release would lack it.
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(sounds, failed)) {
            std::error_code ignored;
            const std::filesystem::file_status st = entry.symlink_status(ignored);
            if (std::filesystem::is_symlink(st))
                ++m_skipped;   // named where it is met, as every link is
            if (std::filesystem::is_regular_file(st) || std::filesystem::is_directory(st) ||
                std::filesystem::is_symlink(st))
                continue;
            m_log.Printf("[ WARNING ] Skipped \"Sound/%s\": it %s\r\n", entry.path().filename().string().c_str(),
                         fs::problemText(fs::FileProblem::NotRegular).c_str());
            ++m_skipped;
        }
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
            const std::string why = tolva::model::ModSaveFailureReason(m_mod, true);
            error("[  ERROR  ] Failed to compile mod for release! %s\r\n", why.c_str());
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
    bool m_fromMod;       // the output path is the one the mod's settings file named
    ModConfigResource& m_mod;
    ModConfigResource m_release;
    std::string m_out;
    fs::GuardedFolder m_outGuard;
    int m_progress = 0;
    int m_failed = 0;

public:
    int m_skipped = 0;   // files left out with a WARNING line
};
} // namespace

int PackOpenMod(ErrorWindow& log, const PackerSettings& settings, QWidget* askOver, PackerOutput output, int* skipped)
{
    Packer packer(log, settings, askOver, output);
    const int failed = packer.run();
    if (skipped)
        *skipped = packer.m_skipped;
    return failed;
}

std::string PackingFinishedLine(int skippedFiles)
{
    if (skippedFiles <= 0)
        return "Finished packing your mod!";
    // Not a count: links met on the way are named by the file layer's own lines.
    return "Finished packing your mod! Files were left out: see the WARNING lines.";
}

std::string PackerOutputFolder(const std::string& modPath, const std::string& outputPath)
{
    std::string out = fs::toSlashes(outputPath);
    if (out.empty())
        return out;
    // The path may come from a settings file the mod shipped: a relative one means the
    // same folder whatever the current folder is, the one below the mod's folder.
    if (out.front() != '/')
        out = fs::join(modPath, out);
    if (out.front() != '/')
        out = fs::join(fs::currentFolder(), out);
    out = std::filesystem::path(out).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    // Named as the system names it, for the checks below that ask the system directly.
    return fs::systemPath(out);
}

std::string PackerFolderShown(const std::string& folder)
{
    std::error_code ignored;
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, ignored);
    std::string shown = real.empty() ? folder : real.lexically_normal().string();
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return shown;
}

bool PackerOutputInsideMod(const std::string& modPath, const std::string& folder)
{
    // Where both really lead: a ".." or a link on the way can take a path inside the mod's
    // folder out of it.
    const std::filesystem::path mod = modFolderShown(modPath);
    const std::filesystem::path out = PackerFolderShown(folder);
    const std::filesystem::path below = out.lexically_relative(mod);
    return !below.empty() && *below.begin() != "..";
}

namespace {
QString OutsideModQuestion(const std::string& modPath, const std::string& folder)
{
    return QStringLiteral("The mod's packer settings name the output folder %1, which is outside the mod's folder %2. "
                          "Write the release there?")
        .arg(text::fromPath(PackerFolderShown(folder)),
             text::fromPath(modFolderShown(modPath)));
}
} // namespace

std::string PackingFailedLine(int failedSteps)
{
    return "[  ERROR  ] Packing failed: " + std::to_string(failedSteps) + (failedSteps == 1 ? " step" : " steps") +
           " failed";
}

PackerSettings LoadPackerSettings(const std::string& modPath, std::string* refusal)
{
    PackerSettings s;
    s.outputPath = modPath + "/OUT/";
    if (refusal)
        refusal->clear();
    // Each mod keeps its own choices, so one mod's packer never offers another's folder.
    if (modPath.empty())
        return s;
    const std::string file = fs::join(modPath, kPackerSettingsFile);
    std::optional<std::vector<uint8_t>> bytes = fs::readFile(file, fs::FileKind::PackerSettings);
    if (bytes)
        return model::DecodePackerSettings(*bytes, s);
    const fs::FileProblem why = fs::readProblem(file, model::kPackerSettingsMaxBytes);
    if (refusal && why != fs::FileProblem::Missing)
        *refusal = (fs::lastReadFailure() == fs::FileProblem::TooLarge
                        ? fs::lastRefusalMessage()
                        : "The packer settings file \"" + fs::resolveCaseInsensitive(file) + "\" " +
                              fs::readProblemText(file, model::kPackerSettingsMaxBytes) + ".") +
                   "\n\nThe packer starts from its defaults.";
    return s;
}

bool SavePackerSettings(const std::string& modPath, const PackerSettings& s)
{
    const std::optional<std::string> bytes = model::EncodePackerSettings(s);
    if (modPath.empty() || !bytes)
        return false;
    return fs::replaceFileAtomically(fs::join(modPath, kPackerSettingsFile), *bytes);
}

} // namespace tolva::app
