#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

#include <optional>

// Where the main window was left, kept in etc/config.ini, section "pocoplay",
// beside the program's switches: the window's place and size (its inside,
// without the desktop's frame), whether it filled the screen, and the left
// pane's width at the splitter. Every value is a whole number of pixels.
struct WindowPlace
{
    // WINDOWLEFT, WINDOWTOP, WINDOWWIDTH, WINDOWHEIGHT: all four, or none.
    std::optional<QRect> geometry;
    bool maximized = false;      // MAXIMIZED, 0 or 1
    std::optional<int> leftPane; // SPLITTER

    bool operator==(const WindowPlace&) const = default;
};

namespace WindowPlaceFile {

// A key that is missing or not a number counts as not kept, a number beyond
// a million pixels or so is held there; reading never creates the file and
// never fails.
WindowPlace read(const QString& path);
// Writes every key that is kept and keeps every other byte of the file;
// raises AppError naming the file when it cannot be read or written.
void save(const QString& path, const WindowPlace& place);

} // namespace WindowPlaceFile

namespace WindowFit {

// The screen that holds most of `place`, as an index into `screens`; -1
// where it is on none.
int screenOf(const QRect& place, const QList<QRect>& screens);

// What a screen's available area `room` holds of a window's inside, with
// the desktop's `frame` around it.
QSize inside(const QRect& room, const QMargins& frame);

// A window's least size on a screen whose available area is `room`: what
// its layout needs, no more than the room holds with the desktop's `frame`
// around it (the content scrolls then). Without a room, what it needs.
QSize leastSize(const QSize& needed, const QRect& room, const QMargins& frame = {});

// A kept place (the window's inside, `frame` the desktop's around it) made
// to fit the screens there are now (their available areas, the primary
// first): no smaller than `minimum` and no larger than the screen it lands
// on, the screen winning, and wholly on it with its frame, so the title bar
// is in view; a place on no screen any more is centred on the primary.
// Without a kept place, or without screens, empty.
std::optional<QRect> geometry(const std::optional<QRect>& kept, const QSize& minimum, const QList<QRect>& screens,
                              const QMargins& frame = {});

// The left pane's kept width within what the splitter allows now.
int leftPane(int kept, int least, int most);

} // namespace WindowFit

// Where the favourite channel window was left, in the same section: its
// inside's place and size as FAVWINDOWLEFT, FAVWINDOWTOP, FAVWINDOWWIDTH,
// FAVWINDOWHEIGHT, all four or none. Read and written as WindowPlaceFile
// does the main window's keys, apart from them.
namespace FavouritePlaceFile {

std::optional<QRect> read(const QString& path);
void save(const QString& path, const QRect& geometry);

} // namespace FavouritePlaceFile

namespace WindowFit {

// A second window of frame size `size` opened beside `anchor` (the main
// window's frame), on the screen that holds most of it: right of it where
// it fits there, else left of it. Where neither fits, at the screen's edge
// on the side that covers less of `keepClear` (the page the window opens
// its channels in), then less of `anchor`, the left on a tie. Its top is
// level with the anchor's where the screen allows. Without screens, at the
// anchor's right.
QRect beside(const QRect& anchor, const QRect& keepClear, const QSize& size, const QList<QRect>& screens);

} // namespace WindowFit
