#pragma once
// What a user sees of a window's controls, by their geometry: every shown control lies
// inside its parent, is at least as large as its minimum size hint, overlaps no shown
// sibling, and its text fits (by the font's metrics). Controls inside Qt's compound widgets
// (a combo box's parts, a list's viewport, scroll bars of a scroll area) are not looked at.
#include <string>
#include <vector>

class QWidget;

namespace controlgeometry {
// One line per fault, naming the control ("QRadioButton id1090 'Draw'") and what is wrong;
// empty when every shown control below root is usable.
std::vector<std::string> faults(const QWidget* root);
// A readable list of the shown controls below root with their geometry, for failure messages.
std::string describe(const QWidget* root);
} // namespace controlgeometry
