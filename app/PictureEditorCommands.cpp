#include "app/PictureEditorCommands.h"

#include "app/TolvaEditorDlg.h"
#include "mapedit/PBMEditorDlg.h"
#include "mapedit/TilesetEditorDlg.h"
#include "model/EditorMod.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/ShownLine.h"

#include <QListWidget>

using namespace tolva;
using namespace tolva::app::mainwnd;
using namespace tolva::widgets;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace tolva::app {

namespace {
// The selected line's text, or nullopt (with the list's message) when nothing is selected.
std::optional<std::string> selectedName(CTolvaEditorDlg& window, QListWidget* list, const char* missing)
{
    const int selected = list ? shownline::of(*list) : -1;
    if (selected < 0) {
        ui::messageBox(&window, QString::fromLatin1(missing), QStringLiteral("Error"));
        return std::nullopt;
    }
    return text::toBytes(list->item(selected)->text());
}

void OnEditTileSet(CTolvaEditorDlg& window)
{
    const std::optional<std::string> name = selectedName(window, window.m_TileSetList, "Select a tileset first.");
    if (!name || name->empty())
        return;
    TilesetEditorDlg editor(&window);
    // A tileset without its .qva still opens: its tiles start with type 0. Its picture is
    // the mod's: it takes its share of the mod's picture budget while the editor is open.
    std::string why;
    editor.m_Tileset.Load(g_OpenMod.config.path, *name, &g_OpenMod.pictureBudget, &why);
    if (!why.empty()) {
        const std::string& path = editor.m_Tileset.picture.path;
        ui::messageBox(&window, text::fromPath(path + "\n\n" + PictureBudget::notLoadedText(path, why)),
                       QStringLiteral("Error loading file"));
        return;
    }
    ui::host().execDialog(editor);
}

// Opens "<mod>/<prefix><name>.png" in the image editor under the given title.
void OpenImageEditor(CTolvaEditorDlg& window, QListWidget* list, const char* missing, const char* prefix,
                     const char* title)
{
    const std::optional<std::string> name = selectedName(window, list, missing);
    if (!name)
        return;
    const std::string path = g_OpenMod.config.path + "/" + prefix + *name + ".png";
    PBMEditorDlg editor(148, &window);
    // A name from the mod file never leads the editor out of the mod's folder. The picture
    // is the mod's: it takes its share of the mod's picture budget while the editor is open.
    std::string overBudget;
    if (!fs::isSafeName(*name) || !editor.m_Image.Load(path, g_OpenMod.pictureBudget, &overBudget)) {
        // The path as its text, and why below it.
        const std::string why = !fs::isSafeName(*name) ? "\"" + *name + "\" is not a safe file name."
                                : !overBudget.empty() ? PictureBudget::notLoadedText(path, overBudget)
                                                      : tolva::model::PictureLoadFailure(path);
        ui::messageBox(&window, text::fromPath(path + "\n\n" + why), QStringLiteral("Error loading file"));
        return;
    }
    editor.m_Title = title;
    ui::host().execDialog(editor);
}
} // namespace

void InstallPictureEditorCommands(CTolvaEditorDlg& window)
{
    auto tileset = [&window] { OnEditTileSet(window); };
    auto sprites = [&window] {
        OpenImageEditor(window, window.m_SpriteSetList, "Select a sprite set first.", "Npc/Npc", "Sprite Editor");
    };
    auto background = [&window] {
        OpenImageEditor(window, window.m_BackgroundList, "Select a background first.", "bk", "Background Editor");
    };
    window.SetCommandHandler(IDC_EDIT_TILESET, tileset);
    window.SetCommandHandler(ID_CTX_EDIT_TILESET, tileset);
    window.SetCommandHandler(IDC_EDIT_SPRITESET, sprites);
    window.SetCommandHandler(ID_CTX_EDIT_SPRITESET, sprites);
    window.SetCommandHandler(IDC_EDIT_BACKGROUND, background);
    window.SetCommandHandler(ID_CTX_EDIT_BACKGROUND, background);
}

} // namespace tolva::app
