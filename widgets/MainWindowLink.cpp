#include "widgets/MainWindowLink.h"

MainWindowLink* g_MainDlg = nullptr;
