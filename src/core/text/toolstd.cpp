#include "text/toolstd.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

bool WaitBreak = false;

QString StrReplaceAll(const QString& vsText, const QString& vsPattern, const QString& vsReplace)
{
    if (vsPattern.isEmpty())
        return vsText;
    qsizetype at = vsText.indexOf(vsPattern);
    if (at < 0)
        return vsText;
    QString out;
    out.reserve(vsText.size());
    qsizetype from = 0;
    while (at >= 0) {
        out += QStringView(vsText).sliced(from, at - from);
        out += vsReplace;
        from = at + vsPattern.size();
        at = vsText.indexOf(vsPattern, from);
    }
    out += QStringView(vsText).sliced(from);
    return out;
}

QString GetStrAfter(const QString& vsText, const QString& vsMarker, const QString& vsStop1,
                    const QString& vsStop2, const QString& vsStop3)
{
    const qsizetype at = vsText.indexOf(vsMarker);
    if (at < 0)
        return {};
    // A stop text of any length other than one never equals a single character.
    auto stops = [&](QChar c) {
        for (const QString* s : {&vsStop1, &vsStop2, &vsStop3}) {
            if (s->size() == 1 && s->at(0) == c)
                return true;
        }
        return false;
    };
    const qsizetype start = at + vsMarker.size();
    qsizetype end = start;
    while (end < vsText.size() && !stops(vsText.at(end)))
        ++end;
    return vsText.sliced(start, end - start);
}

QString GetStrBetween(const QString& vsText, const QString& vsMarker, const QString& vsTerminator)
{
    const qsizetype at = vsText.indexOf(vsMarker);
    if (at < 0 || vsTerminator.isEmpty())
        return {};
    const qsizetype start = at + vsMarker.size();
    const qsizetype end = vsText.indexOf(vsTerminator, start);
    if (end < 0)
        return {};
    return vsText.sliced(start, end - start);
}

QString GetTabItem(const QString& vsLine, int vIndex)
{
    if (vIndex < 1)
        return {};
    qsizetype start = 0;
    for (int field = 1;; ++field) {
        const qsizetype tab = vsLine.indexOf(QLatin1Char('\t'), start);
        if (field == vIndex)
            return tab < 0 ? vsLine.sliced(start) : vsLine.sliced(start, tab - start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
}

QString GetCsvItem(const QString& vsLine, int vIndex)
{
    constexpr QChar kOpen(u'\x0002');
    constexpr QChar kClose(u'\x0003');

    QString line = trimText(vsLine);
    if (line.startsWith(QLatin1Char('"')))
        line[0] = kOpen;
    if (line.endsWith(QLatin1Char('"')))
        line[line.size() - 1] = kClose;
    line = StrReplaceAll(line, QStringLiteral(",\""), QString(u',') + kOpen);
    line = StrReplaceAll(line, QStringLiteral("\","), QString(kClose) + u',');

    auto clean = [&](const QString& field) {
        QString f = StrReplaceAll(field, QStringLiteral("\"\""), QStringLiteral("\""));
        f.remove(kOpen);
        f.remove(kClose);
        return f;
    };

    int fieldNo = 0;
    bool quoted = false;
    QString current;
    for (const QChar c : std::as_const(line)) {
        if (c == kOpen)
            quoted = true;
        else if (c == kClose)
            quoted = false;
        if (c == QLatin1Char(',') && !quoted) {
            if (++fieldNo == vIndex)
                return clean(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (++fieldNo == vIndex)
        return clean(current);
    return {};
}

QString HtmlDecode(const QString& vsText)
{
    static const std::pair<QString, QString> kEntities[] = {
        {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&apos;"), QStringLiteral("'")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&Aring;"), QStringLiteral("A*")},
        {QStringLiteral("&aring;"), QStringLiteral("a*")},
        {QStringLiteral("&nbsp;"), QString()},
    };
    QString text = vsText;
    for (const auto& [entity, replacement] : kEntities)
        text = StrReplaceAll(text, entity, replacement);
    return text;
}

QString ToFileNameStr(const QString& vsText)
{
    static constexpr std::pair<char16_t, char16_t> kMap[] = {
        {u' ', u'_'},      {u'\u3000', u'_'}, {u'\\', u'\uFFE5'}, {u'/', u'\uFF0F'},
        {u':', u'\uFF1A'}, {u',', u'\u3001'}, {u';', u'\uFF1B'},  {u'*', u'\uFF0A'},
        {u'?', u'\uFF1F'}, {u'"', u'\u201D'}, {u'<', u'\uFF1C'},  {u'>', u'\uFF1E'},
        {u'|', u'\uFF5C'},
    };
    QString text = vsText;
    for (QChar& c : text) {
        for (const auto& [from, to] : kMap) {
            if (c.unicode() == from) {
                c = QChar(to);
                break;
            }
        }
    }
    return text;
}

QString oneLineText(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return trimText(text);
}

void processMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void sleepInEventLoop(int maxMs)
{
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(std::max(maxMs, 1)));
        return;
    }
    // The timer has no handler: its event only wakes the loop in time.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::max(maxMs, 1));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void WaitTime(quint32 vMilliseconds)
{
    WaitBreak = false;
    const QDeadlineTimer deadline(static_cast<qint64>(vMilliseconds));
    processMessages();
    while (!WaitBreak && !deadline.hasExpired())
        sleepInEventLoop(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, INT_MAX)));
}

bool isIdText(const QString& text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' ||
               u == u'_';
    });
}

QString lengthText(qint64 seconds)
{
    if (seconds < 0)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString trimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

namespace {

std::optional<int> wholeNumber(const QString& text, bool hold)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // Held just past the range, so the digits after it are still checked.
        value = std::min(value * base + digit, qint64(INT_MAX) + 2);
        if (value > qint64(INT_MAX) + 1 && !hold)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN) {
        if (!hold)
            return std::nullopt;
        return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace

std::optional<int> parseWholeNumber(const QString& text)
{
    return wholeNumber(text, false);
}

std::optional<int> parseWholeNumberHeld(const QString& text)
{
    return wholeNumber(text, true);
}
