#pragma once
// Application start and shut-down.

// Runs the editor; the process exit code.
int RunEditor(int argc, char** argv);
