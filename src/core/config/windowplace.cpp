#include "config/windowplace.h"

#include "base/privateprofile.h"
#include "base/apperror.h"
#include "text/toolstd.h"

#include <algorithm>

namespace {

constexpr QStringView kSection = u"pocoplay";
constexpr QStringView kLeft = u"WINDOWLEFT";
constexpr QStringView kTop = u"WINDOWTOP";
constexpr QStringView kWidth = u"WINDOWWIDTH";
constexpr QStringView kHeight = u"WINDOWHEIGHT";
constexpr QStringView kMaximized = u"MAXIMIZED";
constexpr QStringView kSplitter = u"SPLITTER";
constexpr int kFar = 1 << 20;

} // namespace

namespace WindowPlaceFile {

WindowPlace read(const QString& path)
{
    WindowPlace place;
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(path);
    } catch (const AppError&) {
        return place;
    }
    // Held far inside what a rectangle's edges can count, whatever was written.
    auto number = [&](QStringView key) -> std::optional<int> {
        const auto v = parseWholeNumber(ini.value(kSection, key).value_or(QString()));
        if (!v)
            return std::nullopt;
        return std::clamp(*v, -kFar, kFar);
    };
    const auto left = number(kLeft), top = number(kTop), width = number(kWidth), height = number(kHeight);
    if (left && top && width && height)
        place.geometry = QRect(*left, *top, *width, *height);
    place.maximized = number(kMaximized).value_or(0) != 0;
    place.leftPane = number(kSplitter);
    return place;
}

void save(const QString& path, const WindowPlace& place)
{
    PrivateProfile ini = PrivateProfile::load(path);
    if (const auto& g = place.geometry) {
        ini.setValue(kSection, kLeft, QString::number(g->x()));
        ini.setValue(kSection, kTop, QString::number(g->y()));
        ini.setValue(kSection, kWidth, QString::number(g->width()));
        ini.setValue(kSection, kHeight, QString::number(g->height()));
    }
    ini.setValue(kSection, kMaximized, place.maximized ? u"1" : u"0");
    if (place.leftPane)
        ini.setValue(kSection, kSplitter, QString::number(*place.leftPane));
    ini.save(path);
}

} // namespace WindowPlaceFile

namespace WindowFit {

int screenOf(const QRect& place, const QList<QRect>& screens)
{
    int found = -1;
    qint64 most = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect common = screens[i].intersected(place.normalized());
        const qint64 area = qint64(common.width()) * common.height();
        if (area > most) {
            most = area;
            found = int(i);
        }
    }
    return found;
}

namespace {

// Where a window's inside may lie on a screen, its frame on it too.
QRect insideArea(const QRect& screen, const QMargins& frame)
{
    const QRect r = screen.marginsRemoved(frame);
    return {r.topLeft(), r.size().expandedTo(QSize(0, 0))};
}

} // namespace

QSize inside(const QRect& room, const QMargins& frame)
{
    return insideArea(room, frame).size();
}

QSize leastSize(const QSize& needed, const QRect& room, const QMargins& frame)
{
    if (!room.isValid())
        return needed;
    return needed.boundedTo(inside(room, frame));
}

std::optional<QRect> geometry(const std::optional<QRect>& kept, const QSize& minimum, const QList<QRect>& screens,
                              const QMargins& frame)
{
    if (!kept || screens.isEmpty())
        return std::nullopt;
    // The screen that holds most of the kept window; none: the primary, centred.
    const int at = screenOf(kept->normalized().marginsAdded(frame), screens);
    const bool lost = at < 0;
    const QRect room = insideArea(screens[lost ? 0 : at], frame);
    QSize size(std::max(kept->width(), 0), std::max(kept->height(), 0));
    size = size.expandedTo(minimum).boundedTo(room.size());
    QRect r(QPoint(0, 0), size);
    if (lost) {
        r.moveCenter(room.center());
    } else {
        r.moveTopLeft(kept->topLeft());
    }
    // Wholly on the screen, the frame too: a title bar above the screen's
    // top cannot be taken to move the window back.
    r.moveLeft(std::max(room.left(), std::min(r.left(), room.right() + 1 - r.width())));
    r.moveTop(std::max(room.top(), std::min(r.top(), room.bottom() + 1 - r.height())));
    return r;
}

int leftPane(int kept, int least, int most)
{
    return std::clamp(kept, least, std::max(least, most));
}

} // namespace WindowFit
