#pragma once

namespace tolva::script {
class ScriptEditorDlg;
}

namespace tolva::app {

// The main window's script commands: Edit Script (button, double click, script list menu)
// and Edit Map Script open scripts in the one script editor window the main window owns;
// g_MainDlg->openScript reaches the same window.
class CTolvaEditorDlg;

// Creates the hidden script editor, registers the handlers and the quit question.
void InstallScriptCommands(CTolvaEditorDlg& window);
// The main window's script editor, or null before InstallScriptCommands.
script::ScriptEditorDlg* MainScriptEditor();

} // namespace tolva::app
