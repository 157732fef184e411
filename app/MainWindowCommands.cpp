#include "app/MainWindowCommands.h"

#include "app/ListCommands.h"
#include "app/ModCommands.h"
#include "app/ModPacker.h"
#include "app/TableImporters.h"

void InstallMainWindowCommands(CTolvaEditorDlg& window)
{
    RegisterModCommands(window);
    InstallTableImporters(window);
    InstallModPacker(window);
    InstallListCommands(window);
}
