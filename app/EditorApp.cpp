#include "app/EditorApp.h"

#include "model/EditorSettings.h"
#include "platform/fs.h"
#include "res/Resources.h"

#include <QApplication>
#include <clocale>

int RunEditor(int argc, char** argv)
{
    InitEmbeddedResources();
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Local AppWizard-Generated Applications");
    // Files hold numbers with '.', whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    g_StartDirectory = tolva::fs::currentFolder();
    LoadEditorSettings();
    return 0;
}
