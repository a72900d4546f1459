// The grids do not scroll with the mouse wheel by themselves. While a grid
// has the focus, a filter turns each single notch of the wheel into a Page Up
// (away from the user) or Page Down (towards the user) keystroke for that
// grid; every other wheel input does nothing.
#pragma once

class QWidget;
class Grid;

namespace Module1 {

// Installs the filter for `grid`, replacing any earlier one: focus gain and
// loss come in pairs, so the filter is never installed twice.
void install(QWidget* window, Grid* grid);
// Removes the filter, if installed.
void remove();

}  // namespace Module1
