#include "rules/mediagate.h"

namespace MediaGate {

Abilities abilitiesOf(const WindowState& state)
{
    Abilities can;
    if (!state.takesInput)
        return can;
    if (state.playing) {
        // Play goes on with a paused row, and does nothing to one that plays.
        can.canPlay = true;
        can.canPause = true;
        can.canGoNext = state.skipEnabled;
        can.canSeek = state.seekEnabled;
        return can;
    }
    // Where the start button would only say "動画再生リストが0件です." or
    // "選択されていません.", the desktop cannot start anything.
    can.canPlay =
        state.startEnabled && state.rowCount > 0 && (!state.selectedOnly || state.rowSelected);
    return can;
}

} // namespace MediaGate
