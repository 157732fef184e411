#include "modhost/ModCodeHost.h"

#include "model/EditorMod.h"
#include "modhost/Replacements.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <elf.h>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

using namespace tolva::model;

namespace tolva::modhost {

ModCodeHost* g_ModCodeHost = nullptr;

int32_t CallbackTable::Append(uintptr_t value)
{
    if (count() >= kMaxEntries)
        return -1;
    m_entries.push_back(value);
    return count() - 1;
}

bool CallbackTable::Set(int32_t i, uintptr_t value)
{
    if (i < 0 || i >= kMaxEntries)
        return false;
    if (i >= count())
        m_entries.resize(static_cast<size_t>(i) + 1, 0);
    m_entries[static_cast<size_t>(i)] = value;
    return true;
}

uintptr_t CallbackTable::Get(int32_t i) const
{
    return i >= 0 && i < count() ? m_entries[static_cast<size_t>(i)] : 0;
}

void CallbackTable::Clear()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
}

const char* DirectionName(int32_t direction)
{
    switch (direction) {
    case 0: return "LEFT";
    case 1: return "UP";
    case 2: return "RIGHT";
    default: return "DOWN";
    }
}

void ReportHostedException(const tolva::loader::HostedFault& fault)
{
    tolva::console::printf("Merrowin.exe | EXCEPTION | 0x%08X (%d)\n", fault.code, static_cast<int32_t>(fault.code));
}

namespace {

using tolva::loader::HostedFault;
using tolva::loader::RedirectResult;
namespace abi = tolva::abi;

ModCodeHost* s_current = nullptr;

const QString kErrorCaption = QStringLiteral("Error - TolvaEditor 2");
const QString kQuestionCaption = QStringLiteral("Mod Configuration Warning - TolvaEditor 2");

// printf-style text for a box; the texts may hold user paths of any length.
std::string format(const char* pattern, const std::string& value)
{
    int needed = std::snprintf(nullptr, 0, pattern, value.c_str());
    if (needed < 0)
        return pattern;
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, value.c_str());
    text.resize(static_cast<size_t>(needed));
    return text;
}

// The start-up mod loads while the main window is being built: its box waits for the window.
void showError(QWidget* parent, const std::string& text)
{
    tolva::ui::tellOverWindow(parent, tolva::text::fromPath(text), kErrorCaption, tolva::ui::Icon::Error);
}

bool askYesNo(const std::string& text)
{
    return tolva::ui::messageBox(nullptr, tolva::text::fromPath(text), kQuestionCaption, tolva::ui::Buttons::YesNo,
                                 tolva::ui::Icon::Question) == tolva::ui::Answer::Yes;
}

// The absolute form of a path, resolved by its text alone (a symlinked mod folder does not
// move the game), with '/' separators; "<error>" when it cannot be formed.
std::string absolutePath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error)
        return "<error>";
    return tolva::fs::toSlashes(full.lexically_normal().generic_string());
}

bool isReadable(const std::string& path) { return tolva::fs::openRegular(path, "rb") != nullptr; }

// The system's text for why a game program that is not there to be read cannot be loaded,
// found without opening it as a library (nothing may run before the user agreed); empty
// when the system gives none.
std::string unreadableReason(const std::string& path)
{
    if (path == "<error>")
        return {};
    struct stat st;
    int error = 0;
    if (::stat(path.c_str(), &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (::access(path.c_str(), R_OK) != 0)
        error = errno;
    return error ? path + ": " + std::strerror(error) : std::string();
}

// A path as a person reads it, by its text alone: "mod/../data/data.so" is "data/data.so".
std::string tidyPath(const std::string& path)
{
    return tolva::fs::toSlashes(std::filesystem::path(path).lexically_normal().generic_string());
}

} // namespace

ModCodeHost::ModCodeHost()
    : m_ownConfig(std::make_unique<ModConfigResource>()),
      m_npcs(std::make_unique<NpChar[]>(abi::kNpcSlotCount)),
      m_focus(std::make_unique<FocusRecord>()),
      m_soundSink(&modhost::PlayEditorSound)
{
    m_tileAttributes.assign(6084, 0);
    m_previousCurrent = s_current;
    s_current = this;
}

ModCodeHost::~ModCodeHost()
{
    Unload();
    if (s_current == this)
        s_current = m_previousCurrent;
}

ModCodeHost* ModCodeHost::Current() { return s_current; }

const ModConfigResource& ModCodeHost::ActiveConfig() const
{
    return m_useEditorConfig ? g_OpenMod.config : *m_ownConfig;
}

bool ModCodeHost::fail()
{
    Unload();
    return false;
}

void ModCodeHost::closeLibrary(tolva::loader::Library& library)
{
    if (!library.isOpen())
        return;
    // Releasing runs the library's destructors, which are hosted code too.
    if (!CallHosted([&] { library.close(); })) {
        // The system loader may hold its lock or a half-removed object: leave the object
        // alone and never enter the loader for hosted code again in this run.
        m_loaderUnusable = true;
        tolva::console::printf("ERROR: ModCodeHost::Unload() - the system loader faulted; mod code stays "
                               "unavailable until the editor restarts\n");
        library.abandon();
    }
}

bool ModCodeHost::LoadModCode(const std::string& modPath, bool useEditorConfig, ModCodeConsent consent)
{
    using tolva::console::printf;
    // 1. From nothing loaded, with a clean path.
    Unload();
    s_current = this;
    m_modPath = tolva::fs::toSlashes(modPath);
    if (!m_modPath.empty() && m_modPath.back() == '/')
        m_modPath.pop_back();

    // 2. The mod's library is named after its folder.
    const size_t slash = m_modPath.rfind('/');
    m_folderName = slash == std::string::npos || slash == 0 ? std::string() : m_modPath.substr(slash + 1);
    if (m_folderName.empty()) {
        showError(m_messageParent, "Failed to get folder name from modpath. Why?");
        return fail();
    }
    if (m_loaderUnusable) {
        printf("ERROR: ModCodeHost::LoadModCode() - the system loader faulted earlier; restart the editor to load "
               "mod code\n");
        return fail();
    }

    // 3. The configuration registrations look things up in.
    m_useEditorConfig = useEditorConfig;
    if (!m_useEditorConfig && !m_ownConfig->Load(m_modPath, false, false, true)) {
        showError(m_messageParent, "Failed to load ModConfigResource for this mod!");
        return fail();
    }

    // 4. The mod's own library, else the base game's.
    std::string libraryPath = m_modPath + "/" + m_folderName + ".so";
    printf("Searching for Mod DLL '%s'...\n", libraryPath.c_str());
    bool ownLibrary = isReadable(libraryPath);
    if (ownLibrary) {
        // Mods made on Windows mix letter case; the loader wants the name as it is on disk.
        libraryPath = tolva::fs::resolveCaseInsensitive(libraryPath);
    } else {
        const std::string stray = m_modPath + "/data.so";
        if (!tolva::text::equalsNoCase(m_folderName, "data") && tolva::fs::exists(stray)) {
            const std::string question = format(
                "Detected 'data.so' in your mod's folder!\n\nIf you are compiling via the Vexa Ondrel, you should "
                "compile to '%s.so' instead.\n\nDo you want to delete 'data.so' from your mod folder?",
                m_folderName);
            if (askYesNo(question)) {
                tolva::fs::removeFile(stray);
            }
        }
        // Beside the game program, found the same way: by the path's text.
        libraryPath = tidyPath(m_modPath + "/../data/data.so");
    }
    // Opening a mod is no consent to run code: every library the load would bring in (the
    // game program first, then the mod's or the base game's library) is named in one
    // question, and No opens the mod without code. The explicit command is consent.
    const std::string gamePath = absolutePath(m_modPath + "/../Merrowin.exe");
    if (consent == ModCodeConsent::AskFirst) {
        if (gamePath == "<error>" || !isReadable(gamePath)) {
            // Nothing can run without the game program, and nothing was asked for; the
            // user is told why, as a load of the game program that fails tells it.
            printf("No game program at '%s': the mod opens without code\n", gamePath.c_str());
            const std::string reason = unreadableReason(gamePath);
            showError(m_messageParent,
                      reason.empty() ? std::string("Failed to load Merrowin.exe + FormatMessage Failed") : reason);
            return fail();
        }
        std::string files = gamePath;
        const bool withLibrary = isReadable(libraryPath);
        if (withLibrary)
            files += ", " + tidyPath(libraryPath);
        const std::string question =
            withLibrary
                ? format("This mod contains code libraries (%s) that run as part of the editor. Load them?", files)
                : format("This mod contains a code library (%s) that runs as part of the editor. Load it?", files);
        if (!askYesNo(question))
            return fail();
    }

    // 5. The game program, as a library.
    printf("[WAIT] Loading Merrowin.exe from '%s'...\r[", gamePath.c_str());
    if (!loadGame(gamePath))
        return fail();

    // 6. Its interoperability exports.
    if (!findInteropExports())
        return fail();

    // 7, 8. Its services, redirected to the editor's replacements.
    printf("DONE]\n[WAIT] Hooking functions...\r[");
    if (!redirectExports()) {
        m_teFree = nullptr;
        return fail();
    }

    // 9. The interoperability layer, on the editor's heap.
    printf("DONE]\n[WAIT] Initializing Kestrune Multiplayer...\r[");
    bool initialised = false;
    if (!CallHosted([&] { initialised = m_teInit(&std::calloc, &std::malloc, &std::realloc, &std::free); }))
        return fail();
    if (!initialised) {
        printf("FAIL]\n");
        m_teFree = nullptr;
        showError(m_messageParent, "Merrowin.exe failed to initialize the TolvaEditor interoperability subsystem.");
        return fail();
    }

    // 10. The mod's library; its constructors make its interface the game's current one.
    printf("DONE]\n[WAIT] Loading Mod DLL from '%s'...\r[", libraryPath.c_str());
    bool opened = false;
    if (!CallHosted([&] { opened = m_modModule.open(libraryPath); })) {
        m_loaderUnusable = true;
        return fail();
    }
    if (!opened) {
        printf("FAIL]\n");
        const std::string& reason = m_modModule.error();
        showError(m_messageParent,
                  reason.empty() ? format("Failed to load '%s' + FormatMessage Failed", libraryPath) : reason);
        return fail();
    }

    // 11. The game's own NPCs.
    printf("DONE]\n[WAIT] Registering default NPCs...\r[");
    if (!CallHosted([&] { m_teRegisterDefaults(); }))
        return fail();

    // 12. The mod's registrations.
    printf("DONE]\n[WAIT] Registering mod code...\r[");
    BaseModInterface* modInterface = nullptr;
    if (!CallHosted([&] { modInterface = m_teGetInterface(); }))
        return fail();
    if (!modInterface) {
        showError(m_messageParent, "Failed to load mod interface from mod dll.");
        return fail();
    }
    int result = 0;
    if (!CallHosted([&] { result = modInterface->OnInit(); }))
        return fail();
    if (result != 0) {
        showError(m_messageParent, format("OnInit() failed with code %s!", std::to_string(result)));
        return fail();
    }

    // 13.
    printf("DONE]\nSuccessfully loaded this mod's code into memory!\n");
    m_codeLoaded = true;
    return true;
}

bool ModCodeHost::loadGame(const std::string& gamePath)
{
    bool opened = false;
    if (gamePath != "<error>" && !CallHosted([&] { opened = m_gameModule.open(gamePath); })) {
        m_loaderUnusable = true;
        return false;
    }
    if (opened)
        return true;
    tolva::console::printf("FAIL]\n");
    const std::string reason = gamePath == "<error>" ? std::string() : m_gameModule.error();
    showError(m_messageParent,
              reason.empty() ? std::string("Failed to load Merrowin.exe + FormatMessage Failed") : reason);
    return false;
}

bool ModCodeHost::findInteropExports()
{
    struct Export {
        const char* name;
        void** slot;
    };
    void* getInterface = nullptr;
    void* registerDefaults = nullptr;
    void* teInit = nullptr;
    void* teSetMagnification = nullptr;
    void* teFree = nullptr;
    // In this order: TE_Free is looked up last, so a missing export never leaves it known.
    const Export exports[] = {
        {"TE_Init", &teInit},
        {"TE_GetCurrentModInterface", &getInterface},
        {"TE_RegisterDefaults", &registerDefaults},
        {"TE_SetMagnification", &teSetMagnification},
        {"TE_Free", &teFree},
    };
    for (const Export& e : exports) {
        *e.slot = m_gameModule.symbol(e.name);
        if (!*e.slot) {
            tolva::console::printf("FAIL]\n");
            showError(m_messageParent,
                      format("This version of Kestrune Multiplayer does not support TolvaEditor2 hooking.\n\n"
                             "(Failed to find '%s')",
                             e.name));
            return false;
        }
        // Kept as soon as found, as the game's functions are.
        if (e.slot == &teInit)
            m_teInit = reinterpret_cast<abi::TE_Init_fn*>(teInit);
        if (e.slot == &teSetMagnification)
            m_teSetMagnification = reinterpret_cast<abi::TE_SetMagnification_fn*>(teSetMagnification);
    }
    m_teGetInterface = reinterpret_cast<abi::TE_GetCurrentModInterface_fn*>(getInterface);
    m_teRegisterDefaults = reinterpret_cast<abi::TE_RegisterDefaults_fn*>(registerDefaults);
    m_teFree = reinterpret_cast<abi::TE_Free_fn*>(teFree);
    return true;
}

bool ModCodeHost::redirectExports()
{
    using tolva::loader::Redirection;
    const std::vector<tolva::loader::ExportedFunction> exported = m_gameModule.exportedFunctions();
    std::unordered_map<std::string_view, const tolva::loader::ExportedFunction*> byName;
    byName.reserve(exported.size());
    for (const tolva::loader::ExportedFunction& f : exported)
        byName.emplace(f.name, &f);

    // The game's font and picture-cache members, found by their C++ names, then the fixed
    // list in its order, up to the first name the game lacks.
    std::vector<Redirection> redirections;
    for (const tolva::loader::ExportedFunction& f : exported)
        if (const void* replacement = modhost::MemberReplacementFor(f.name))
            redirections.push_back({&f, replacement});
    // A name the table walk did not list (a library without a symbol hash table) is still
    // found by the loader's own lookup.
    std::deque<tolva::loader::ExportedFunction> lookedUp;
    const char* missing = nullptr;
    for (const char* name : abi::kHookedExportNames) {
        const tolva::loader::ExportedFunction* function = nullptr;
        if (auto it = byName.find(name); it != byName.end()) {
            function = it->second;
        } else if (void* address = m_gameModule.symbol(name); address && m_gameModule.symbolType(name) == STT_FUNC) {
            function = &lookedUp.emplace_back(
                tolva::loader::ExportedFunction{name, address, m_gameModule.symbolSize(name)});
        }
        if (!function) {
            missing = name;
            break;
        }
        redirections.push_back({function, modhost::ReplacementFor(name)});
    }

    const tolva::loader::RedirectAllResult done = tolva::loader::redirectAll(redirections);
    if (done.result == RedirectResult::Ok && !missing)
        return true;
    const char* name = done.applied < redirections.size() ? redirections[done.applied].function->name.c_str() : missing;
    switch (done.applied < redirections.size() ? done.result : RedirectResult::NotAFunctionStart) {
    case RedirectResult::TooShort:
        tolva::console::printf("FAIL] Function '%s' is too short to redirect!\n", name);
        break;
    case RedirectResult::ProtectFailed:
        tolva::console::printf("FAIL] Failed to redirect function '%s'!\n", name);
        break;
    default:
        tolva::console::printf("FAIL] Failed to find function '%s'!\n", name);
        break;
    }
    return false;
}

void ModCodeHost::Unload()
{
    // 1, 2. What the game and the mod registered.
    m_npcActs.Clear();
    m_carets.Clear();
    m_bullets.Clear();
    m_weapons.Clear();
    m_commands.clear();
    m_commands.shrink_to_fit();

    // 3, 4. The game takes its leave while the mod it may still reach is mapped; then the
    // mod goes, then the game it depends on.
    if (m_gameModule.isOpen() && m_teFree) {
        abi::TE_Free_fn* teFree = m_teFree;
        m_teFree = nullptr;
        CallHosted([&] { teFree(); });
    }
    closeLibrary(m_modModule);
    closeLibrary(m_gameModule);

    // 5, 6.
    m_modPath.clear();
    m_teInit = nullptr;
    m_teFree = nullptr;
    m_teSetMagnification = nullptr;
    m_teGetInterface = nullptr;
    m_teRegisterDefaults = nullptr;
    resetPreviewState();
    m_tickCount = 0;
    m_codeLoaded = false;
}

void ModCodeHost::resetPreviewState()
{
    std::memset(static_cast<void*>(m_npcs.get()), 0, sizeof(NpChar) * abi::kNpcSlotCount);
    std::memset(static_cast<void*>(m_focus.get()), 0, sizeof(FocusRecord));
}

bool ModCodeHost::ReloadModConfig()
{
    if (m_useEditorConfig)
        return true;
    if (!m_codeLoaded)
        return false;
    return m_ownConfig->Load(m_modPath, false, false, true);
}

void ModCodeHost::SetMagnification(int32_t magnification)
{
    if (!m_codeLoaded || !m_teSetMagnification)
        return;
    abi::TE_SetMagnification_fn* setMagnification = m_teSetMagnification;
    const int32_t value = magnification < 1 ? 1 : magnification;
    // A fault leaves the game in an unknown state, as one in an NPC's act does.
    if (!CallHosted([&] { setMagnification(value); }))
        Unload();
}

} // namespace tolva::modhost
