#pragma once
// Application start and shut-down.
#include "model/EditorSettings.h"   // g_GameFolder, g_GameExePath

#include <string>

class QDialog;

namespace tolva::app {

// Runs the editor: reads the settings from the current folder, shows the main window with
// the start-up mod and runs the event loop until the window's close path ends it. The
// process exit code.
//
// With TOLVA_QUIT_WHEN_SHOWN=1 in the environment the editor quits as soon as the main
// window has been painted for the first time, printing "TOLVA_SHOWN" at that moment (for
// start-up timing).
int RunEditor(int argc, char** argv);

// Ends the event loop once the main window's close path has ended the window (its
// questions were asked there); no other window is closed or asked again.
void EndRunWithMainWindow(QDialog& window);

// The end of the run, in the order that keeps the mod's code alive while the open mod
// still refers to it: the open mod is cleared, then the mod's code is unloaded.
void ShutdownEditor();

} // namespace tolva::app
