#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Which favourite channels uploaded since the last update check, and how the
// desktop notice about them reads.
namespace NewUploads {

struct Channel
{
    QString id;
    QString name;
    QString date; // "yyyy/MM/dd", or empty

    bool operator==(const Channel&) const = default;
};

inline constexpr int kNamesShown = 5;

// The names of the channels of `after` whose date is later than the one they
// had in `before`, in the order of `after`. A channel that had no readable
// date before (just registered, imported without one), that was not listed
// before, or that is in `firstCheck` (registered since the last check) is
// not new: its first date is no upload the user has not seen.
QStringList newerChannels(const QList<Channel>& before, const QList<Channel>& after,
                          const QSet<QString>& firstCheck = {});

// Up to five names, one a line, then "ほか N チャンネル" for the rest. With
// markup the names are escaped, since the notice server reads the body as
// markup then and a name is outside text.
QString notificationBody(const QStringList& names, bool markup);

} // namespace NewUploads
