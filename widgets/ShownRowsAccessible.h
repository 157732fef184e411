#pragma once
// A list box an assistive tool reads as the lines on its screen. Qt's own reading of a list
// makes an accessible object of every line and tells the bus of every line a change adds,
// so that a mod of 65,535 maps costs the bus tens of seconds on each change; read this way,
// a change costs what the screen shows, whatever the list holds.
class QListWidget;

namespace tolva::widgets {

// Makes the list read as its shown lines (each by its text, place and state), the list by
// its accessible name. Call before anything reads the list's accessible object.
void ReadShownRowsOnly(QListWidget* list);

} // namespace tolva::widgets
