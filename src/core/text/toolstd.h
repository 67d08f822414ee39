#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Text routines with which replies, addresses and file lines are taken apart.
// Text is UTF-16; a "character" is one code unit, comparisons are exact. A
// missing marker or field gives an empty result, never an error.

QString StrReplaceAll(const QString& vsText, const QString& vsPattern, const QString& vsReplace);
QString GetStrAfter(const QString& vsText, const QString& vsMarker, const QString& vsStop1,
                    const QString& vsStop2, const QString& vsStop3);
QString GetStrBetween(const QString& vsText, const QString& vsMarker, const QString& vsTerminator);
QString GetTabItem(const QString& vsLine, int vIndex);
QString GetCsvItem(const QString& vsLine, int vIndex);
QString HtmlDecode(const QString& vsText);
QString ToFileNameStr(const QString& vsText);

// Pumps every waiting event at least once, then sleeps in the event loop until
// an event or the deadline comes; ends early after a pass in which a handler
// set WaitBreak.
void WaitTime(quint32 vMilliseconds);
extern bool WaitBreak;

// Processes every event that is waiting, without blocking.
void processMessages();
// Sleeps in the event loop until an event arrives or maxMs pass, processing
// what arrives. The building block of every wait: it never spins.
void sleepInEventLoop(int maxMs);

// Whether the text is not empty and holds only ASCII letters, digits, '-'
// and '_': the alphabet of the site's IDs and of API keys, which can then
// go into a request address as they are.
bool isIdText(const QString& text);

// Removes every character of code U+0020 or lower from both ends; U+3000 stays.
QString trimText(const QString& text);
// A text of the site as one line: every control character (a tab, a line
// break) a blank, then trimmed; a list file's line or a drop-down entry
// cannot hold them.
QString oneLineText(QString text);

// A length as the search results and the play list show it: h:mm:ss,
// "0:04:13", "26:03:04"; empty when negative.
QString lengthText(qint64 seconds);

// A whole number as the program reads one from text: blanks before it, an
// optional sign, then decimal digits or hexadecimal digits after "$", "0x" or
// "0X". Anything after the digits, or a value beyond 32 bits, is not a number.
std::optional<int> parseWholeNumber(const QString& text);
// The same form, where a value beyond 32 bits is held at the nearest end
// instead of being no number: for a length, where a huge one means very long.
std::optional<int> parseWholeNumberHeld(const QString& text);
inline int toIntDef(const QString& text, int fallback)
{
    return parseWholeNumber(text).value_or(fallback);
}
