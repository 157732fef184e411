#include "model/EditorSettings.h"

#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <sys/stat.h>

namespace tolva::model {

EditorOptions g_Options;
std::string g_StartDirectory;
std::string g_GameFolder;
std::string g_GameExePath;

std::string EditorSettingsPath() { return tolva::fs::join(g_StartDirectory, "TolvaEditor.ini"); }

void WriteEditorSettings(SharedBitStream& s, const EditorOptions& o)
{
    s.WriteInt(kEditorSettingsVersion, 16);
    s.WriteInt(static_cast<uint32_t>(o.defaultZoom), 32);
    s.WriteBool(o.separateTilesetWindow);
    s.WriteBool(o.wheelZooms);
    s.WriteInt(static_cast<uint32_t>(o.defaultTilesetZoom), 32);
    s.WriteInt(o.tileTypeOpacity, 8);
    s.WriteBool(o.clearReadOnly);
    s.WriteInt(static_cast<uint32_t>(o.colorDepth), 32);
    s.WriteBool(o.compileReleaseOnSave);
    s.WriteBool(o.editRectsAsXYWH);
    s.WriteBool(o.playSoundOnCaret);
    // A path that does not fit the field is not stored at all: a cut path names
    // another folder.
    if (o.startupModPath.size() > kStartupModPathField - 1) {
        tolva::console::write("WARNING: SaveEditorSettings() - The start-up mod path is too long to store\r\n");
        s.WriteString("", kStartupModPathField);
    } else {
        s.WriteString(o.startupModPath, kStartupModPathField);
    }
    s.WriteBool(o.focusMapWindowOnLoad);
    s.WriteBool(o.maximizeMapWindow);
    s.WriteBool(o.syncToolsAcrossTabs);
}

bool ReadEditorSettings(SharedBitStream& s, EditorOptions& out)
{
    EditorOptions o = out;
    int version = static_cast<int>(s.ReadInt(16));
    if (version != kEditorSettingsVersion)
        tolva::console::printf("TolvaEditor 2.0 Configuration Version Mismatch (expetected %d, got %d); "
                               "Attempting to read anyways\r\n",
                               kEditorSettingsVersion, version);
    o.defaultZoom = static_cast<int32_t>(s.ReadInt(32));
    o.separateTilesetWindow = s.ReadBool();
    o.wheelZooms = s.ReadBool();
    o.defaultTilesetZoom = static_cast<int32_t>(s.ReadInt(32));
    o.tileTypeOpacity = static_cast<uint8_t>(s.ReadInt(8));
    o.clearReadOnly = s.ReadBool();
    o.colorDepth = static_cast<int32_t>(s.ReadInt(32));
    o.compileReleaseOnSave = s.ReadBool();
    o.editRectsAsXYWH = s.ReadBool();
    o.playSoundOnCaret = s.ReadBool();
    char path[kStartupModPathField];
    s.ReadString(path, sizeof path, kStartupModPathField);
    o.startupModPath = path;
    if (version >= 2) {
        o.focusMapWindowOnLoad = s.ReadBool();
        o.maximizeMapWindow = s.ReadBool();
        o.syncToolsAcrossTabs = s.ReadBool();
    } else {
        o.focusMapWindowOnLoad = o.maximizeMapWindow = o.syncToolsAcrossTabs = true;
    }
    // A file of another version that ends before its fields or goes on after them is not
    // a settings file at all (random bytes, another program's file), not a cut one.
    const bool knownVersion = version == 1 || version == 2;
    const bool leftOver = (s.GetCursor() + 7) / 8 < s.GetBytesInUse();
    if (!knownVersion && (s.overrun() || leftOver)) {
        tolva::console::write("ERROR: LoadEditorSettings() - The file is not a settings file; using the defaults\r\n");
        return false;
    }
    if (s.overrun()) {
        tolva::console::write("ERROR: LoadEditorSettings() - The settings file is truncated; using the defaults\r\n");
        return false;
    }
    out = o;
    return true;
}

bool LoadEditorSettings()
{
    std::string path = EditorSettingsPath();
    tolva::fs::File f = tolva::fs::openRegular(path, "rb");
    if (!f) {
        SaveEditorSettings();
        return false;
    }
    // Whatever lies in the start folder under this name is read whole at every start: a
    // file larger than any settings file is refused unread, and the editor starts with the
    // defaults (writing them over it at the next save, as over any file that is no settings
    // file).
    struct stat st;
    if (::fstat(fileno(f.get()), &st) == 0 &&
        uint64_t(st.st_size) > tolva::fs::sizeLimit(tolva::fs::FileKind::Settings).maxBytes) {
        f.reset();
        const std::string why = tolva::fs::tooLargeMessage(path, tolva::fs::FileKind::Settings, uint64_t(st.st_size));
        tolva::console::printf("ERROR: LoadEditorSettings() - %s Using the defaults\r\n", why.c_str());
        tolva::ui::messageBox(nullptr, tolva::text::fromPath(why + "\n\nThe editor starts with its default settings."),
                              tolva::ui::caption(), tolva::ui::Buttons::Ok, tolva::ui::Icon::Warning);
        return false;
    }
    SharedBitStream s;
    if (!s.LoadFromStream(f.get(), false))
        return false;
    f.reset();
    s.SetCursor(0);
    return ReadEditorSettings(s, g_Options);
}

bool SaveEditorSettings()
{
    SharedBitStream s;
    WriteEditorSettings(s, g_Options);
    return tolva::fs::replaceFileAtomically(EditorSettingsPath(), s.GetBytes(), g_Options.clearReadOnly);
}

} // namespace tolva::model
