#pragma once

#include <QString>

#include <optional>

// The user's play choices kept between runs in etc/config.ini, section ENV,
// read and written as the Windows private profile routines do.
struct PlaySettings
{
    int mode = 1;       // 1, 2 or 3: which radio button is checked
    bool repeat = true;
};

// The program's own switches, kept in the same file, section "pocoplay",
// each key 0 or 1 (FEEDS a count). A key that is missing or not a number
// keeps its default.
struct AppSettings
{
    bool followEnd = false; // FOLLOWEND: a row ends when the player reports its end
    bool skipErrors = true; // SKIPERRORS: a video that cannot play is skipped
    bool mediaKeys = true;  // MEDIAKEYS: the keyboard's media keys drive the player
    bool notify = true;     // NOTIFY: a notice when followed channels uploaded
    int feeds = 6;          // FEEDS: channel feeds asked at once by the update check, 1 to 6
    int searchPages = 4;    // SEARCHPAGES: pages of 50 a search asks at once, 1 to 4

    bool operator==(const AppSettings&) const = default;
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

// The same rules for the program's own section; the ENV keys stay untouched.
AppSettings readAppSettings(const QString& path);
void saveAppSettings(const QString& path, const AppSettings& settings);

// The player's volume, [pocoplay] VOLUME, 0 to 100: 100 when missing or not
// a number, and held to that range. saveVolume sets only that key and raises
// as save() does.
int readVolume(const QString& path);
void saveVolume(const QString& path, int level);

// The category shown at the last end, [pocoplay] CATEGORY: its name as
// UTF-8, percent-encoded, so any name stays whole in a file of code page 932
// and the value stays ASCII. None when the key is missing (an empty value is
// the category of an empty name). saveShownCategory sets only that key and
// raises as save() does.
std::optional<QString> readShownCategory(const QString& path);
void saveShownCategory(const QString& path, const QString& category);

// The first start of a copy: the file holds no sign of an earlier one (no
// ENV choice, which every end saves, and no STARTED mark in [pocoplay]).
bool isFirstStart(const QString& path);
// Sets [pocoplay] STARTED=1; raises as save() does.
void markStarted(const QString& path);

} // namespace SettingsFile
