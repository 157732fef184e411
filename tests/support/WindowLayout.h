#pragma once
// The check that a window is laid out as a person would want to see it: every visible
// control inside its parent, at least its minimum size, clear of its siblings, and its text
// not cut, measured with the widest text it can show (a drop-down's longest item, a label's
// declared widest value). It also writes a picture of the window for a person to look at.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tolva::testing {

// Whether a control is left out of the checks, with the reason written where it is named.
using LayoutExclusion = std::function<bool(const QWidget& control)>;

// The faults of one window's visible controls, one line each ("id1234 QLabel 'Text': cut").
QStringList LayoutFaults(const QWidget& window, const LayoutExclusion& excluded = {});

// The group boxes inside another group box that an assistive tool reads by another name
// than their own title (Qt gives such a box the outer box's title unless it has a name of
// its own), one line each.
QStringList NestedGroupBoxNameFaults(const QWidget& window);

// Shows the window at its default size (when not yet shown), lets it settle, writes its
// picture as <build folder>/window-shots/<name>.png and returns its layout faults with
// those of NestedGroupBoxNameFaults.
QStringList CheckWindowLayout(QWidget& window, const QString& name, const LayoutExclusion& excluded = {});

// The smallest screen the editor's windows must fit: 1280 x 720 logical dots (a 1920 x 1080
// screen at 150 %), less room for a panel and a title bar and frame.
inline constexpr int kSmallScreenWidth = 1280, kSmallScreenHeight = 720;
inline constexpr int kFrameWidth = 16, kFrameAndPanelHeight = 80;

// What keeps the window from fitting that screen: its size as shown, and the size it cannot
// be made smaller than (its minimum), one line each; empty when it fits.
QStringList SmallScreenFaults(const QWidget& window);

// The folder the pictures go to.
QString WindowShotFolder();

} // namespace tolva::testing
