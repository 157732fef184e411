#pragma once
// What an assistive tool reads of a window: every shown control it finds in the window's
// accessibility tree that has nothing to be read by.
#include <QStringList>

class QWidget;

namespace tolva::testsupport {

// The shown controls of the window's accessibility tree without a name, one line each
// (their role, object name and class, and the path of roles down to them). A control is
// anything a user acts on or reads (buttons, fields, lists, scroll bars, their items) and
// any drawn view without children of its own; group boxes, panels and labels are left out.
QStringList UnnamedControls(QWidget* window);

} // namespace tolva::testsupport
