#pragma once

#include <QString>

// The plain rules of player mode, apart from the window.
namespace PlaybackPlan {

enum class Mode { All = 1, FromSelected = 2, SelectedOnly = 3 };

struct Bounds
{
    int first = 0;
    int last = -1;
};

// The rows of the first pass. Later passes of All and FromSelected start at
// row 0; SelectedOnly plays its row again.
Bounds firstPass(Mode mode, int selectedRow, int rowCount);

// The time bar's maximum for a row: its length in seconds plus 3, where an
// unreadable length counts as 3 and a negative one as 0.
int slotTicks(const QString& lengthText);

} // namespace PlaybackPlan
