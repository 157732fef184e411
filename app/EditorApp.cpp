#include "app/EditorApp.h"

#include "app/MainWindow.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/fs.h"
#include "res/Resources.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <clocale>
#include <memory>

std::string g_GameExePath;
std::string g_GameFolder;

namespace {
// Ends the event loop once the watched window has painted: the moment a user sees it.
class QuitWhenShown final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_fired) {
            m_fired = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_fired = false;
};
} // namespace

void ShutdownEditor()
{
    g_OpenMod.Clear();
    for (TolvaBitMap& surface : g_OpenMod.surfaces)
        surface = TolvaBitMap();
    GetMainWindowServices().UnloadModCode();
}

int RunEditor(int argc, char** argv)
{
    InitEmbeddedResources();
    QApplication app(argc, argv);
    // Files hold numbers with '.', whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    g_StartDirectory = tolva::fs::currentFolder();
    // The registry key of the original becomes the organisation name; nothing is kept there.
    QApplication::setOrganizationName("Local AppWizard-Generated Applications");
    // Only the main window's close path ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // The constructor reads the settings from the start folder and opens the start-up mod.
    auto window = std::make_unique<CTolvaEditorDlg>();
    QObject::connect(window.get(), &QDialog::finished, &app, &QCoreApplication::quit);
    QuitWhenShown quitWhenShown;
    if (qEnvironmentVariable("TOLVA_QUIT_WHEN_SHOWN") == QLatin1String("1"))
        window->installEventFilter(&quitWhenShown);
    window->show();
    app.exec();

    window.reset();
    ShutdownEditor();
    return 0;
}
