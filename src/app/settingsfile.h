#pragma once

#include <QString>

// The user's play choices kept between runs in etc/config.ini, section ENV.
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

// Writes MODE, then REPEAT, keeping every other section and key. Raises
// AppError naming the file when a value cannot be written; the rest is skipped.
void save(const QString& path, const PlaySettings& settings);

} // namespace SettingsFile
