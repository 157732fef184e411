#pragma once
// The mod code host: loads the game program Merrowin.exe and the mod's code library into the
// editor, redirects the game's exports that need the game's own window, console, network or
// sound to the editor's replacements, and keeps what the game and the mod register.
//
// Every call into hosted code runs under the platform's fault guard: a fault there prints
// the exception line, unloads everything and leaves the editor running.
#include "model/ModConfigResource.h"
#include "model/OpenModHooks.h"
#include "model/TscCommandInfo.h"
#include "modhost/abi/ModAbi.h"
#include "platform/gfx.h"
#include "platform/loader.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tolva::model {
class TolvaMap;
}

namespace tolva::modhost {

// A growable table of registered callbacks reached by index (an NPC type, a bullet or
// weapon number, a caret number). Entries are addresses; 0 means none.
class CallbackTable {
public:
    // Hosted code hands us its indices: anything outside 0..kMaxEntries-1 is refused.
    static constexpr int32_t kMaxEntries = 65536;

    // Stores the value at the end; the new index, or -1 when the table is full.
    int32_t Append(uintptr_t value);
    // Stores the value at index i, padding with zero entries up to it; false (and nothing
    // stored) for an index outside the table's range.
    bool Set(int32_t i, uintptr_t value);
    // The entry at index i; 0 outside the table.
    uintptr_t Get(int32_t i) const;
    void Clear();
    int32_t count() const { return static_cast<int32_t>(m_entries.size()); }

private:
    std::vector<uintptr_t> m_entries;
};

// "LEFT", "UP", "RIGHT", and "DOWN" for any other direction number.
const char* DirectionName(int32_t direction);

// The console line of a fault caught in hosted code.
void ReportHostedException(const tolva::loader::HostedFault& fault);

class ModCodeHost final : public model::ModCodeLoader {
public:
    ModCodeHost();
    ~ModCodeHost() override;
    ModCodeHost(const ModCodeHost&) = delete;
    ModCodeHost& operator=(const ModCodeHost&) = delete;

    // The host the game's redirected exports reach: the one built last that still exists.
    static ModCodeHost* Current();

    // Loads the game program from the folder above the mod and the mod's library, redirects
    // the game's exports and initialises both; true only after a complete load. Any failure
    // shows its message, unloads and returns false. With consent AskFirst (a mod being
    // opened) the user is asked once, naming every library the load would bring in, before
    // any is loaded; without a game program beside the mod nothing is asked or loaded, and
    // the reason is shown.
    bool LoadModCode(const std::string& modPath, bool useEditorConfig,
                     model::ModCodeConsent consent = model::ModCodeConsent::Given) override;
    // The window the load's messages open over (the main window); null: the window the user
    // is working in.
    void setMessageParent(QWidget* parent) { m_messageParent = parent; }
    // Unloads the mod's library and the game and empties the registration tables. Keeps the
    // folder name, the configuration choice, the own configuration, the tile grid and the
    // view geometry.
    void Unload();
    // Reloads the host's own configuration when that is the active one.
    bool ReloadModConfig();
    // Forwards the view's magnification (at least 1) to the game while code is loaded.
    void SetMagnification(int32_t magnification);

    bool codeLoaded() const { return m_codeLoaded; }
    bool useEditorConfig() const { return m_useEditorConfig; }
    const std::string& modPath() const { return m_modPath; }
    const std::string& folderName() const { return m_folderName; }
    // The open mod's configuration when the editor's is used, the host's own otherwise.
    const model::ModConfigResource& ActiveConfig() const;
    model::ModConfigResource& ownConfig() { return *m_ownConfig; }

    // ---- Registrations and the game's clock, as the redirected exports reach them ------
    bool RegisterNpc(int32_t type, NpcActFunc act);
    bool RegisterBullet(int32_t number, uintptr_t callback);
    bool RegisterWeapon(int32_t number, uintptr_t callback);
    bool RegisterWeaponByName(const char* name, uintptr_t callback);
    int32_t RegisterCaret(uintptr_t callback);
    int RegisterTextScriptCommand(const char* name, const char* shortName, const char* description,
                                  const char* pattern, int32_t value);
    void PlaySound(int32_t soundNo, int32_t mode);

    const modhost::CallbackTable& npcActs() const { return m_npcActs; }
    const modhost::CallbackTable& carets() const { return m_carets; }
    const modhost::CallbackTable& bullets() const { return m_bullets; }
    const modhost::CallbackTable& weapons() const { return m_weapons; }
    std::span<const model::TscCommandEntry> commands() const { return m_commands; }
    size_t commandCapacity() const { return m_commands.capacity(); }

    uint32_t tickCount() const { return m_tickCount; }
    void AdvanceTick() { ++m_tickCount; }

    // Where PlaySoundObject of hosted code ends up: the editor's sound effects unless a test
    // installed its own.
    using SoundSink = std::function<void(int32_t soundNo, int32_t mode)>;
    void SetSoundSink(SoundSink sink) { m_soundSink = std::move(sink); }

    // Runs one call into hosted code (an NPC's act, a callback) under the fault guard: a
    // fault or a C++ exception inside it prints the exception line and gives false; what
    // follows (an unload) is the caller's. Show no box and run no event loop inside the call.
    template <typename F> bool CallHosted(F&& call)
    {
        tolva::loader::HostedFault fault;
        if (tolva::loader::runGuarded(call, &fault))
            return true;
        modhost::ReportHostedException(fault);
        return false;
    }

    // True while a fault inside the system loader left its state unknown: no further load
    // is tried until the editor restarts.
    bool loaderUnusable() const { return m_loaderUnusable; }

    // ---- The NPC preview of the map shown in the active tab (NpcPreview.cpp) ----------
    // Slot indices run from 0 to 639; every operation ignores an index outside them.

    // A grid of width x height cells, all 0. It grows (never shrinks) when the size reaches
    // its capacity; a size that is negative or too large keeps the old grid and leaves the
    // grid 0 x 0, with a WARNING.
    void ResetTileAttributes(int32_t width, int32_t height);
    // Stores one cell (inside the grid only).
    void SetTileAttribute(int32_t x, int32_t y, uint16_t value);
    // The cells, row-major, width x height of them.
    std::span<uint16_t> tileAttributes() { return {m_tileAttributes.data(), size_t(m_tileWidth) * size_t(m_tileHeight)}; }
    int32_t tileWidth() const { return m_tileWidth; }
    int32_t tileHeight() const { return m_tileHeight; }
    size_t tileCapacity() const { return m_tileAttributes.size(); }

    void KillAllNpcs();
    // Places an NPC of a type in a slot, with the type's record of the active configuration.
    void SetNpc(int32_t index, int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym, int32_t direction,
                int32_t flagId, int32_t event);
    // One preview tick of one NPC: collision with the grid, its act, and the redraw record.
    // A fault in hosted code prints the NPC_Tick line and unloads the mod's code.
    void TickNpc(int32_t index);
    // TickNpc for slots 0 .. count - 1 in order, all under one fault guard (with the same
    // result as one call each).
    void TickNpcs(int32_t count);
    // Every live slot's act and every dead initialised slot's release callback, without
    // collision or redraw records.
    void TickAllNpcs();
    // The sprite's screen rectangle at (x, y) and at the slot's position, in the view
    // fields' terms. Outside the slots both are empty and far away (they overlap nothing).
    void GetNpcScreenRects(int32_t index, int32_t x, int32_t y, tolva::gfx::Rect& atPosition, tolva::gfx::Rect& now);
    // Draws a live NPC's sprite onto the target, through the scratch picture; surfaces 2,
    // 21 and 22 are the map's tileset and sprite sheets, the others the open mod's.
    void DrawNpc(int32_t index, model::TolvaMap& map, tolva::gfx::Bitmap& scratch, tolva::gfx::Bitmap& target);
    // Repaints the map's background and tiles under the NPC's sprite, tile by tile.
    void EraseNpcArea(int32_t index, model::TolvaMap& map, tolva::gfx::Bitmap& target);
    // The focus (the player hosted NPCs follow) at a point in map pixels.
    void SetFocusPosition(int32_t x, int32_t y);

    std::span<const NpcRedrawEntry> redrawList() const { return {m_redrawList.data(), size_t(m_redrawCount)}; }
    int32_t redrawCount() const { return m_redrawCount; }
    void setRedrawCount(int32_t count) { m_redrawCount = count < 0 ? 0 : (count > tolva::abi::kNpcSlotCount ? tolva::abi::kNpcSlotCount : count); }

    std::span<NpChar> npcSlots() { return {m_npcs.get(), tolva::abi::kNpcSlotCount}; }
    FocusRecord& focus() { return *m_focus; }
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t magnification = 0;

private:
    bool fail();
    bool loadGame(const std::string& gamePath);
    bool findInteropExports();
    bool redirectExports();
    void closeLibrary(tolva::loader::Library& library);
    void resetPreviewState();
    void recordRedraw(int32_t index, int32_t oldX, int32_t oldY);
    bool callNpcCode(int32_t index, void (*fn)(NpChar*));
    bool runNpcCode(int32_t index, void (*fn)(NpChar*), bool guarded);
    bool tickSlot(int32_t index, bool guarded);
    void reportNpcFault(int32_t index);

    modhost::CallbackTable m_npcActs;
    modhost::CallbackTable m_carets;
    modhost::CallbackTable m_bullets;
    modhost::CallbackTable m_weapons;
    std::vector<model::TscCommandEntry> m_commands;

    tolva::loader::Library m_modModule;
    tolva::loader::Library m_gameModule;
    tolva::abi::TE_Init_fn* m_teInit = nullptr;
    tolva::abi::TE_Free_fn* m_teFree = nullptr;
    tolva::abi::TE_SetMagnification_fn* m_teSetMagnification = nullptr;
    tolva::abi::TE_GetCurrentModInterface_fn* m_teGetInterface = nullptr;
    tolva::abi::TE_RegisterDefaults_fn* m_teRegisterDefaults = nullptr;

    std::string m_modPath;
    std::string m_folderName;
    bool m_codeLoaded = false;
    bool m_useEditorConfig = false;
    bool m_loaderUnusable = false;
    QPointer<QWidget> m_messageParent;
    uint32_t m_tickCount = 0;

    std::vector<uint16_t> m_tileAttributes;
    int32_t m_tileWidth = 0;
    int32_t m_tileHeight = 0;
    std::unique_ptr<model::ModConfigResource> m_ownConfig;
    std::array<NpcRedrawEntry, tolva::abi::kNpcSlotCount> m_redrawList{};
    int32_t m_redrawCount = 0;
    std::unique_ptr<NpChar[]> m_npcs;
    std::unique_ptr<FocusRecord> m_focus;

    SoundSink m_soundSink;
    ModCodeHost* m_previousCurrent = nullptr;
};

// The editor's one host, made at start-up; null before and after.
extern ModCodeHost* g_ModCodeHost;

} // namespace tolva::modhost
