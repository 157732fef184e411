#pragma once
// Tooltips, the "# %04d" event-number edit boxes, and the names group boxes are read by.
#include <QString>
#include <cstdint>

class QWidget;
class QLineEdit;

namespace tolva::widgets {

// The object name of the control of template id `id` ("id<number>"), by which tests and
// the windows themselves find it.
QString idName(int id);

// Finds the control id<controlId> of a dialog and gives it a tooltip; the control, or null
// when an argument is missing or the control does not exist.
QWidget* CreateToolTip(int controlId, QWidget* dialog, const QString& text);
bool AttachToolTip(QWidget* control, const QString& text);

int ParseEventNumber(QLineEdit* box);
void FormatEventNumber(QLineEdit* box);
void UnformatEventNumber(QLineEdit* box);
// Gives a box the event-number behaviour: the plain number while it has the focus,
// "# %04d" otherwise.
void MakeEventNumberBox(QLineEdit* box);

// A field whose text goes into a game file, which keeps only Windows-1252 characters. When
// the field holds others, a box names them and the field (by `what`, as "the map's file
// name"), the first of them is selected in the field with the focus, and true is answered:
// the caller keeps its window open and writes nothing. A field it can keep answers false.
bool RefuseUnkeptCharacters(QWidget* parent, QLineEdit* field, const QString& what);

// A dialog edit's number: an optional sign and digits (blanks around them allowed);
// anything else reads as 0. Values beyond 32 bits are clamped.
int32_t ReadSignedNumber(const QString& text);

// Gives every titled group box of the window that lies inside another group box its title
// as its accessible name (without '&'): an assistive tool would read it by the outer box's
// title otherwise. A box with a name of its own keeps it.
void NameNestedGroupBoxes(QWidget* window);

// The body of a window that can be taller than a small screen (1280 x 720 logical dots at
// 150 %): a widget in a frameless scroll area that fills the window, so that every control
// can still be reached. Lay the window's content out on the body; the window's own layout (a
// vertical box holding the scroll area) may take more below it, such as the window's buttons.
QWidget* MakeScrolledBody(QWidget* window);
// Sizes a window made with MakeScrolledBody for all of its body, at most what a 1280 x 720
// screen leaves for a window; the rest of the body then scrolls.
void FitScrolledBody(QWidget* window);

} // namespace tolva::widgets
