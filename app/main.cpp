/*
 * Starts the editor with the command line and returns its exit code.
 */
#include "app/EditorApp.h"

int main(int argc, char** argv) { return tolva::app::RunEditor(argc, argv); }
