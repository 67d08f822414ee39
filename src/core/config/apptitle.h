#pragma once

#include <QString>

// The application title: "ポコポコPlayer", or the distributor profile's own.
// Message boxes are captioned with it, and a second start looks for it.
inline constexpr char16_t kProductTitle[] = u"ポコポコPlayer";
QString applicationTitle();
void setApplicationTitle(const QString& title);
