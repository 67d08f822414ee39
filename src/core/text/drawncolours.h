#pragma once

// Colours the windows draw in code rather than through the style sheet,
// written once here so that the contrast check reads the very values drawn.
namespace DrawnColours {

// The favourites' count of channels whose check failed, on the window's ground.
inline constexpr char kFailureText[] = "#b40000";
// The favourites' rows of channels not checked, on the list's rows.
inline constexpr char kUncheckedRow[] = "#666666";
// The second line of a search result: its row's text colour, quieter.
inline constexpr double kQuietTextOpacity = 0.75;

} // namespace DrawnColours
