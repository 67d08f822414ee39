#pragma once

#include <QString>
#include <QStringList>

// The user's own YouTube Data API keys: as the settings window takes them,
// as etc/deploy.ini keeps them ([api] keys=, comma-separated), and what a
// check of one says.
namespace ApiKeys {

inline constexpr int kMaxKeys = 3;

// Letters, digits, '-' and '_' only, as the API issues keys: such a key goes
// into an address and into the file's comma list as it is.
bool isWellFormed(const QString& key);

struct Typed
{
    QStringList keys; // in order, blank entries dropped
    int badEntry = 0; // the first entry (from 1) that is not a well-formed key, or 0
};
// The entries of the window, one key each, trimmed.
Typed fromEntries(const QStringList& entries);

// The keys of a keys= value, trimmed, blank ones dropped, at most kMaxKeys,
// without the repeats the deployment reader adds.
QStringList fromIniValue(const QString& value);
QString toIniValue(const QStringList& keys);

// The keys configured: those etc/deploy.ini names, read as the program reads
// it, else the built-in ones. Raises AppError naming the file when it is
// there but cannot be read.
QStringList configured(const QString& deployIniPath);

// Sets [api] keys= in the file on the line the program reads it from, in
// whichever copy of [api] that is, or adds it; every other byte stays, and
// the file is replaced atomically (a missing file is made). Raises AppError
// naming the file when it cannot be read or written, when several keys=
// lines of [api] are there (repeated by hand: the lines are named), or when
// the program would not read the keys from the result; the file then stays
// as it was.
void save(const QString& deployIniPath, const QStringList& keys);

// The run's key drawn from a new list (0, 1 or 2), as the start draws it.
QString keyForDraw(const QStringList& keys, int draw);

} // namespace ApiKeys
