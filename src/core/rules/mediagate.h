#pragma once

// What the desktop's media controls (the bus, the media keys) may do now.
// Behind a modal window of the program, or where the main window takes no
// input, nothing: the desktop must not act where the user cannot. And a
// Play that would only bring up a box can do nothing either.
namespace MediaGate {

struct WindowState
{
    // No modal window of the program is open and the main window is enabled.
    bool takesInput = true;
    bool playing = false;
    // While stopped: the start button takes a click, the list's rows, and
    // whether the mode plays only the selected row and one is selected.
    bool startEnabled = false;
    int rowCount = 0;
    bool selectedOnly = false;
    bool rowSelected = false;
    // While playing: the skip button and the time bar take input.
    bool skipEnabled = false;
    bool seekEnabled = false;
};

struct Abilities
{
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canSeek = false;

    bool operator==(const Abilities&) const = default;
};

Abilities abilitiesOf(const WindowState& state);

} // namespace MediaGate
