#include "app/common/MainWindowLink.h"

MainWindowLink* g_MainDlg = nullptr;
