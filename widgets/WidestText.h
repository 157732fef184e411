#pragma once
// Controls whose text changes while they are shown (a label of the selected colour's
// values, a drop-down whose current entry changes) keep room for the widest text they can
// show, so that no value is ever cut.
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QWidget;

namespace tolva::widgets {

// The dynamic property that holds the widest text a control can show; the layout check
// measures it in place of the current text.
inline constexpr const char* kWidestTextProperty = "widestText";

// Keeps the widest of the given texts on the label and makes its minimum width fit it with
// its margins.
void KeepRoomForWidest(QLabel* label, const QStringList& texts);

// Keeps the widest of the texts on the drop-down and returns the width it needs for it (the
// text, its frame and its arrow), for the window to give it.
int WidthForWidest(QComboBox* combo, const QStringList& texts);

// The widest of the texts in the control's font (the first of equals).
QString WidestOf(const QWidget* control, const QStringList& texts);

// A window sized before its lists were filled (they are filled as it opens) grows to what
// its controls now ask for, so that its drop-downs show their longest entries.
void GrowToItsContents(QWidget* window);

} // namespace tolva::widgets
