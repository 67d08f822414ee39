#include "player/playbackplan.h"

#include "toolstd/toolstd.h"

#include <algorithm>
#include <limits>

namespace PlaybackPlan {

Bounds firstPass(Mode mode, int selectedRow, int rowCount)
{
    switch (mode) {
    case Mode::All:
        return {0, rowCount - 1};
    case Mode::FromSelected:
        return {selectedRow < 0 ? 0 : selectedRow, rowCount - 1};
    case Mode::SelectedOnly:
        return {selectedRow, selectedRow};
    }
    return {0, rowCount - 1};
}

int slotTicks(const QString& lengthText)
{
    const int length = toIntDef(trimText(lengthText), 3);
    // A hand-edited file may hold a negative length; it plays as none. A
    // huge one is held below the largest slot, so adding the 3 cannot overflow.
    return std::clamp(length, 0, std::numeric_limits<int>::max() - 3) + 3;
}

} // namespace PlaybackPlan
