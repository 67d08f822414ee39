#pragma once

#include "config/playlistfile.h"

#include <QList>
#include <QString>

#include <optional>

// One step back for the play list: the rows of the category shown as they
// were before its last change, and what that change was. One level only,
// and only for the category it was taken in; an undo is itself no change
// that can be undone.
class ListUndo final
{
public:
    enum class Change { Delete, Clear, Move, Add };

    struct Step
    {
        QList<VideoRow> rows; // the rows to show and save again
        int selected = -1;    // the row that was selected then, or -1
        QString status;       // what the status bar says was undone
    };

    // Before a change of `category`'s rows: `before` is what they are now,
    // `count` how many rows the change takes, adds or moves. Replaces any
    // earlier step.
    void remember(Change change, const QString& category, const QList<VideoRow>& before, int selected, int count);
    // Another category is shown (or none): the step no longer applies.
    void forget();
    bool canUndo(const QString& category) const;
    // The step for `category`, used up; none when it belongs to another one.
    std::optional<Step> take(const QString& category);

    // "元に戻しました: 削除 (3 件)"
    static QString statusText(Change change, int count);

private:
    struct Snapshot
    {
        Change change;
        QString category;
        QList<VideoRow> rows;
        int selected;
        int count;
    };
    std::optional<Snapshot> m_last;
};
