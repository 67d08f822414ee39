#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// The play list files under etc/list: category.lst names the categories, one
// a line; each category's videos live in "<name>.lst", one row a line, five
// tab-separated fields, no quoting.
struct VideoRow
{
    QString title;
    QString videoId;
    QString channelName;
    QString channelId;
    QString duration; // whole seconds as digits, or empty

    bool operator==(const VideoRow&) const = default;
};

// The longest length a row holds: its slot, the length and 3 seconds, is
// still a number the time bar takes. A longer one read from elsewhere is
// held at this, so it plays as a very long slot, never as a short one.
inline constexpr int kLongestLength = std::numeric_limits<int>::max() - 3;

inline constexpr char kCategoryListPath[] = "etc/list/category.lst";
inline constexpr char16_t kDefaultCategory[] = u"未分類";

namespace PlaylistFile {

// "etc/list/" + the name made safe for a file name + ".lst".
QString listPathOf(const QString& category);
// True when a category of this name would have category.lst as its list.
bool collidesWithCategoryList(const QString& category);

// Why a name typed for a new category is refused. Taken covers the names of
// `existing` (compared trimmed) and a name whose list would be category.lst.
enum class NameFault { None, ControlCharacter, Taken, TooLong };
NameFault faultOfNewCategory(const QString& name, const QStringList& existing);

// Raises AppError when the category cannot keep a list file of its own: its
// file would be category.lst, or its name is too long for a save.
void requireOwnListFile(const QString& category);
// A category's rows from its list file; none for a category whose file would
// be category.lst, which is never read as rows.
QList<VideoRow> readCategory(const QString& category);
// Writes nothing and raises AppError where requireOwnListFile does.
void writeCategory(const QString& category, const QList<VideoRow>& rows);

VideoRow parseLine(const QString& line);
QString lineOf(const VideoRow& row);

// A missing file reads as no rows; one that cannot be read raises AppError.
QList<VideoRow> readRows(const QString& path);
void writeRows(const QString& path, const QList<VideoRow>& rows);

// Where a row lands when moved up or down one place among `count` rows: up
// from the top goes to the bottom, down from the bottom stays.
int movedIndex(int index, int count, bool up);

// The entry that is selected once `index` is removed from `count`: the one
// that takes its place, the new last one when it was the last, -1 when
// none is left. Rows and categories alike.
int indexAfterRemoval(int index, int count);

// The category shown at start: `kept` when `names` hold it, else the first;
// -1 without names.
int startCategoryIndex(const QStringList& names, const std::optional<QString>& kept);

// A row's length as the list shows it: h:mm:ss for whole seconds, the text
// as it stands for anything else (the file keeps the seconds).
QString shownLength(const QString& duration);

} // namespace PlaylistFile
