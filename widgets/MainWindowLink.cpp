/*
 * Defines the pointer to the main window's link, null until it is set.
 */
#include "widgets/MainWindowLink.h"

namespace tolva::widgets {

MainWindowLink* g_MainDlg = nullptr;

} // namespace tolva::widgets
