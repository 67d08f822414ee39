#pragma once

#include <QList>
#include <QRect>

// The order a reader takes things in on a screen: region by region, within
// a region row by row from the top, each row from the left.
namespace ReadingOrder {

struct Box
{
    int region; // regions are read in ascending order
    QRect rect; // in its region's coordinates
};

// The indices of `boxes` in reading order. A box whose middle lies within
// the height of the topmost box of a row stands on that row, so a button a
// few pixels taller than the edit box beside it still reads after it. Boxes
// at the same place keep the order given.
QList<qsizetype> of(const QList<Box>& boxes);

} // namespace ReadingOrder
