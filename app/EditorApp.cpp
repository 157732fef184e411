#include "app/EditorApp.h"

#include "app/TolvaEditorDlg.h"
#include "app/MapEditCommands.h"
#include "widgets/OpeningClick.h"
#include "widgets/ProgressMessageBox.h"
#include "mapedit/HostNpcPreview.h"
#include "audio/AudioPrompt.h"
#include "audio/MciFilePlayer.h"
#include "audio/Mixer.h"
#include "audio/BrelodyPlayer.h"
#include "audio/SoundSystem.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/MapJobs.h"
#include "model/OpenModHooks.h"
#include "model/TileTypeTable.h"
#include "modhost/ModCodeHost.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "res/Resources.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <clocale>
#include <malloc.h>
#include <memory>

using namespace tolva::widgets;
using namespace tolva::audio;
using namespace tolva::modhost;
using namespace tolva::res;
using namespace tolva::model;

namespace tolva::app {

namespace {
// The sound system and the mod code host as the main window and the mod loader reach them.
class EditorServices final : public MainWindowServices, public SoundSystem {
public:
    explicit EditorServices(ModCodeHost& host) : m_host(host) {}
    // The music player stops and shuts down with the audio device (once per load); a stop
    // after that finds nothing sounding.
    void StopSoundForLoad() override
    {
        ::ShutdownSoundSystem();
        BrelodyStop();
    }
    void ShutdownSoundSystem() override { ::ShutdownSoundSystem(); }
    bool ModCodeLoaded() const override { return m_host.codeLoaded(); }
    bool HasModCodeHost() const override { return true; }
    // The command itself is the user's consent to run the mod's code: no question.
    bool LoadModCode(const std::string& modPath) override
    {
        return m_host.LoadModCode(modPath, true, ModCodeConsent::Given);
    }
    void UnloadModCode() override { m_host.Unload(); }
    bool IsInitialised() const override { return g_SoundInitialised; }
    bool Init(const std::string& dataFolder) override { return InitSoundSystem(dataFolder); }

private:
    ModCodeHost& m_host;
};

// Ends the event loop once the watched window has painted (the moment a user sees it) and
// every box over it is answered: one the start holds for the window comes after its paint.
class QuitWhenShown final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_fired) {
            m_fired = true;
            // Marks the moment for whoever measures the start.
            tolva::console::write("TOLVA_SHOWN\n");
            QTimer::singleShot(0, this, &QuitWhenShown::quitOnceAnswered);
        } else if (watched == m_box && event->type() == QEvent::Hide) {
            m_box->removeEventFilter(this);
            m_box = nullptr;
            QTimer::singleShot(0, this, &QuitWhenShown::quitOnceAnswered);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void quitOnceAnswered()
    {
        if (QWidget* box = QApplication::activeModalWidget()) {
            m_box = box;
            box->installEventFilter(this);
            return;
        }
        if (tolva::ui::messagesWaitForTheirWindows()) {
            QTimer::singleShot(0, this, &QuitWhenShown::quitOnceAnswered);
            return;
        }
        QCoreApplication::quit();
    }

    bool m_fired = false;
    QPointer<QWidget> m_box;
};
} // namespace

void EndRunWithMainWindow(QDialog& window)
{
    // exit, not quit: quit closes every other window once more, and one that asks and is
    // cancelled would keep the run going with no main window.
    QObject::connect(&window, &QDialog::finished, qApp, [] { QCoreApplication::exit(0); });
}

void ShutdownEditor()
{
    g_OpenMod.Clear();
    for (TolvaBitMap& surface : g_OpenMod.surfaces)
        surface = TolvaBitMap();
    GetMainWindowServices().UnloadModCode();
}

int RunEditor(int argc, char** argv)
{
    // The map view makes and drops pictures of a few hundred KB (its blocks) as it scrolls.
    // Kept in the heap once freed, memory the program has touched serves the next ones,
    // instead of fresh pages from the system for each (their first writes cost far more
    // than the drawing).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    InitEmbeddedResources();
    QApplication app(argc, argv);
    // Files hold numbers with '.', whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    // The tile types come from the current folder, before the start folder is recorded.
    LoadTileTypes();
    g_StartDirectory = tolva::fs::currentFolder();
    // The registry key of the original becomes the organisation name; nothing is kept there.
    QApplication::setOrganizationName("Local AppWizard-Generated Applications");
    // Only the main window's close path ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // A window opened by a click takes none of the rest of that click.
    InstallOpeningClickFilter();

    // The mod code host lives for the whole run; a mod load reaches it through the model's hook.
    ModCodeHost modCodeHost;
    g_ModCodeHost = &modCodeHost;
    // The map editor's NPC preview runs on this host.
    mapedit::HostNpcPreview npcPreview(modCodeHost);
    mapedit::setNpcPreview(&npcPreview);
    SetModCodeLoader(&modCodeHost);
    EditorServices services(modCodeHost);
    SetMainWindowServices(&services);
    SetSoundSystem(&services);
    // The audio device starts and stops the music player; its message boxes come here.
    InstallBrelodyPlayer();
    SetAudioMessageHandler([](const std::string& text, const std::string& caption) {
        tolva::ui::messageBox(g_MainDlg ? g_MainDlg->mainWidget() : nullptr, tolva::text::fromPath(text),
                              QString::fromStdString(caption));
    });
    // Long jobs run under the progress box; a saved map is compiled through it.
    InstallProgressBox();
    InstallMapCompiler();

    // The constructor reads the settings from the start folder and opens the start-up mod.
    auto window = std::make_unique<CTolvaEditorDlg>();
    InstallMapEditCommands(*window);
    EndRunWithMainWindow(*window);
    QuitWhenShown quitWhenShown;
    const bool quitWhenShownSet = qEnvironmentVariable("TOLVA_QUIT_WHEN_SHOWN") == QLatin1String("1");
    if (quitWhenShownSet)
        window->installEventFilter(&quitWhenShown);
    window->show();
    app.exec();
    // That exit skips the close path, which otherwise stops the sound system.
    if (quitWhenShownSet)
        services.ShutdownSoundSystem();

    window.reset();
    // Music files play on their own device until the program ends.
    DestroyMediaPlayers();
    SetAudioMessageHandler({});
    ShutdownEditor();
    SetSoundSystem(nullptr);
    SetMainWindowServices(nullptr);
    SetModCodeLoader(nullptr);
    mapedit::setNpcPreview(nullptr);
    g_ModCodeHost = nullptr;
    return 0;
}

} // namespace tolva::app
