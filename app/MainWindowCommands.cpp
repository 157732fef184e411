#include "app/MainWindowCommands.h"

#include "app/ModPacker.h"
#include "app/TableImporters.h"

void InstallMainWindowCommands(CTolvaEditorDlg& window)
{
    InstallTableImporters(window);
    InstallModPacker(window);
}
