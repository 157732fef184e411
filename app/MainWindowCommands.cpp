#include "app/MainWindowCommands.h"

#include "app/TableImporters.h"

void InstallMainWindowCommands(CTolvaEditorDlg& window)
{
    InstallTableImporters(window);
}
