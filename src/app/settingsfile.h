#pragma once

#include <QString>

// The user's play choices kept between runs in etc/config.ini, section ENV,
// read and written as the Windows private profile routines do.
struct PlaySettings
{
    int mode = 1;       // 1, 2 or 3: which radio button is checked
    bool repeat = true;
};

inline constexpr char kConfigIniPath[] = "etc/config.ini";

namespace SettingsFile {

// A missing file, section or key reads as the defaults; reading never creates
// the file and never fails.
PlaySettings read(const QString& path);

// Sets MODE, then REPEAT, and replaces the file in one atomic save that keeps
// every other byte of it. Raises AppError naming the file and the reason when
// it cannot be read or written; the file then stays as it was.
void save(const QString& path, const PlaySettings& settings);

} // namespace SettingsFile
