#pragma once

#include "config/playlistfile.h"
#include "rules/newuploads.h"

#include <QList>
#include <QString>

#include <optional>

// One step back for a list of rows (the play list, the favourite channels):
// the rows as they were before the list's last change, and what that change
// was. One level only, and only for the list it was taken in (the play
// list's category; the favourites have one list); an undo is itself no
// change that can be undone.
template <typename Row> class RowsUndo final
{
public:
    enum class Change { Delete, Clear, Move, Add };

    struct Step
    {
        QList<Row> rows;   // the rows to show and save again
        int selected = -1; // the row that was selected then, or -1
        QString status;    // what the status bar says was undone
    };

    // Before a change of `list`'s rows: `before` is what they are now,
    // `count` how many rows the change takes, adds or moves. Replaces any
    // earlier step.
    void remember(Change change, const QString& list, const QList<Row>& before, int selected, int count);
    // Another list is shown (or none), or the rows changed otherwise: the
    // step no longer applies.
    void forget();
    bool canUndo(const QString& list) const;
    // The step for `list`, used up; none when it belongs to another one.
    std::optional<Step> take(const QString& list);

    // "元に戻しました: 削除 (3 件)"
    static QString statusText(Change change, int count);

private:
    struct Snapshot
    {
        Change change;
        QString list;
        QList<Row> rows;
        int selected;
        int count;
    };
    std::optional<Snapshot> m_last;
};

extern template class RowsUndo<VideoRow>;
extern template class RowsUndo<NewUploads::Channel>;

// The play list's, by category.
using ListUndo = RowsUndo<VideoRow>;
// The favourite channels'.
using ChannelUndo = RowsUndo<NewUploads::Channel>;
