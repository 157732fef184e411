#pragma once
// A picker the program draws itself (a tileset's tiles, a palette's swatches) read by an
// assistive tool as its cells on the screen: each by its name, place and whether it is
// selected, after the picker's own child controls.
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace tolva::widgets {

struct PickerCells {
    // The cells on the screen, in reading order: how many, and the picker's number of the
    // n-th of them.
    std::function<int()> shown;
    std::function<int(int n)> cell;
    // A cell's place in the picker's own dots, its name and whether it is selected.
    std::function<QRect(int cell)> rect;
    std::function<QString(int cell)> name;
    std::function<bool(int cell)> selected;
};

// Makes the picker read with its cells; call before anything reads its accessible object.
void ReadPickerCells(QWidget* picker, PickerCells cells);

} // namespace tolva::widgets
