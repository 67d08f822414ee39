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

namespace {

constexpr QStringView kFavLeft = u"FAVWINDOWLEFT";
constexpr QStringView kFavTop = u"FAVWINDOWTOP";
constexpr QStringView kFavWidth = u"FAVWINDOWWIDTH";
constexpr QStringView kFavHeight = u"FAVWINDOWHEIGHT";

qint64 areaOf(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

namespace FavouritePlaceFile {

std::optional<QRect> read(const QString& path)
{
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(path);
    } catch (const AppError&) {
        return std::nullopt;
    }
    auto number = [&](QStringView key) -> std::optional<int> {
        const auto v = parseWholeNumber(ini.value(kSection, key).value_or(QString()));
        if (!v)
            return std::nullopt;
        return std::clamp(*v, -kFar, kFar);
    };
    const auto left = number(kFavLeft), top = number(kFavTop), width = number(kFavWidth),
               height = number(kFavHeight);
    if (!left || !top || !width || !height)
        return std::nullopt;
    return QRect(*left, *top, *width, *height);
}

void save(const QString& path, const QRect& geometry)
{
    PrivateProfile ini = PrivateProfile::load(path);
    ini.setValue(kSection, kFavLeft, QString::number(geometry.x()));
    ini.setValue(kSection, kFavTop, QString::number(geometry.y()));
    ini.setValue(kSection, kFavWidth, QString::number(geometry.width()));
    ini.setValue(kSection, kFavHeight, QString::number(geometry.height()));
    ini.save(path);
}

} // namespace FavouritePlaceFile

namespace WindowFit {

QRect beside(const QRect& anchor, const QRect& keepClear, const QSize& size, const QList<QRect>& screens)
{
    QRect r(QPoint(anchor.right() + 1, anchor.top()), size);
    if (screens.isEmpty())
        return r;
    const QRect* screen = &screens.first();
    qint64 most = 0;
    for (const QRect& s : screens) {
        if (const qint64 area = areaOf(s, anchor); area > most) {
            most = area;
            screen = &s;
        }
    }
    const int least = screen->left();
    const int last = screen->right() + 1 - size.width();
    // Level with the anchor, and its top on the screen whatever its height.
    r.moveTop(std::max(screen->top(), std::min(anchor.top(), screen->bottom() + 1 - size.height())));
    if (anchor.right() + 1 <= last) {
        r.moveLeft(anchor.right() + 1);
        return r;
    }
    if (anchor.left() - size.width() >= least) {
        r.moveLeft(anchor.left() - size.width());
        return r;
    }
    QRect left = r, right = r;
    left.moveLeft(least);
    right.moveLeft(std::max(least, last));
    const qint64 leftClear = areaOf(left, keepClear), rightClear = areaOf(right, keepClear);
    if (leftClear != rightClear)
        return leftClear < rightClear ? left : right;
    return areaOf(right, anchor) < areaOf(left, anchor) ? right : left;
}

} // namespace WindowFit
