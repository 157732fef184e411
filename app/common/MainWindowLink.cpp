#include "app/common/MainWindowLink.h"

// Defined beside its declaration, so that every window below app/ links without app/.
MainWindowLink* g_MainDlg = nullptr;
