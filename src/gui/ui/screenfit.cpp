#include "ui/screenfit.h"

#include "config/windowplace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

// The window's whole content: as large as the window, and never asking for
// more than the screen leaves it; below its layout's least it scrolls.
class ContentArea final : public QScrollArea
{
public:
    ContentArea()
    {
        setObjectName(QStringLiteral("ContentArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // No stop of its own: the window walks its own tab order, and the
        // area scrolls to the control that takes the focus.
        setFocusPolicy(Qt::NoFocus);
        // The window's background shows through, as it did without the area.
        viewport()->setAutoFillBackground(false);
    }

    void setMostLeast(const QSize& most)
    {
        if (most == m_most)
            return;
        m_most = most;
        updateGeometry();
    }

    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        const QSize need = widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
        return m_most.isValid() ? need.boundedTo(m_most) : need;
    }

    QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }

private:
    QSize m_most; // invalid: what the content needs
};

namespace {

constexpr Qt::WindowStates kNotNormal =
    Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

// The primary screen's first, as the kept place's fitting takes them.
QList<QRect> availableAreas()
{
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(screen->availableGeometry());
    }
    return areas;
}

} // namespace

ScreenFit::ScreenFit(QMainWindow* window, QWidget* content)
    : QObject(window), m_window(window), m_area(new ContentArea)
{
    window->setCentralWidget(m_area);
    m_area->setWidget(content);
    // The area would paint it in the palette's colour over the style's.
    content->setAutoFillBackground(false);
    window->installEventFilter(this);
}

QMargins ScreenFit::frame() const
{
    if (m_normalFrame)
        return *m_normalFrame;
    const QStyle* style = m_window->style();
    const int edge = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, m_window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_window);
    return {edge, title + edge, edge, edge};
}

QSize ScreenFit::fitLeastTo(const QRect& room)
{
    // As the layout needs it now: a banner may have come since it last ran.
    auto relayout = [this] {
        if (QLayout* inner = m_area->widget()->layout())
            inner->invalidate();
        if (QLayout* outer = m_window->layout())
            outer->invalidate();
    };
    m_area->setMostLeast(QSize());
    relayout();
    m_fittedRoom = room;
    if (!room.isValid())
        return m_window->minimumSizeHint();
    // What the window sets around its content (the status bar) stays whole;
    // the content never asks for more than the rest, whatever comes into it
    // later.
    const QSize around = m_window->minimumSizeHint() - m_area->minimumSizeHint();
    m_area->setMostLeast((WindowFit::inside(room, frame()) - around).expandedTo(QSize(0, 0)));
    relayout();
    return m_window->minimumSizeHint();
}

void ScreenFit::placeFirst(const QSize& size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        m_window->resize(size);
        return;
    }
    const QRect room = screen->availableGeometry();
    const QSize least = fitLeastTo(room);
    QRect wanted(QPoint(0, 0), size);
    wanted.moveCenter(room.center());
    m_window->setGeometry(WindowFit::geometry(wanted, least, {room}, frame()).value_or(wanted));
}

void ScreenFit::placeKept(const QRect& kept)
{
    const QList<QRect> screens = availableAreas();
    if (screens.isEmpty())
        return;
    const int at = WindowFit::screenOf(kept.normalized().marginsAdded(frame()), screens);
    const QSize least = fitLeastTo(screens.value(at, screens.first()));
    // A size below the least the window had would be held up to that.
    if (QLayout* outer = m_window->layout())
        outer->activate();
    if (const auto g = WindowFit::geometry(kept, least, screens, frame()))
        m_window->setGeometry(*g);
}

void ScreenFit::keepState()
{
    // The toolkit makes the native window anew once the engine's view wants
    // an OpenGL surface, after the window is first shown; the new one starts
    // in the normal state while the window is still maximised (or full
    // screen), and the desktop would hear so. It is told again, over the
    // normal place that un-maximising brings back.
    QWindow* handle = m_window->windowHandle();
    if (handle != m_followed) {
        m_followed = handle;
        if (handle)
            connect(handle, &QWindow::screenChanged, this, &ScreenFit::followScreen);
    }
    if (!handle || !handle->handle())
        return;
    const Qt::WindowStates kept =
        m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!kept || (handle->windowStates() & kept) == kept)
        return;
    const QRect normal = m_window->normalGeometry();
    if (normal.isValid()) {
        handle->setGeometry(normal);
        // The desktop may not have taken it as the place to come back to.
        m_normalUnder = normal;
    }
    handle->setWindowStates(m_window->windowState() & ~Qt::WindowActive);
}

void ScreenFit::followScreen(QScreen* screen)
{
    if (!screen)
        return;
    fitLeastTo(screen->availableGeometry());
    if (QLayout* outer = m_window->layout())
        outer->activate();
}

void ScreenFit::settle()
{
    // Shown, the desktop's frame is known and the window is on its screen:
    // a least size that does not fit that screen with that frame is fitted
    // again (one that fits stays, as the window does), and a window that
    // does not fit it is held to it.
    QScreen* screen = m_window->screen();
    if (!screen || !m_window->isVisible() || (m_window->windowState() & kNotNormal))
        return;
    const QRect room = screen->availableGeometry();
    const QSize least = m_window->minimumSize();
    if (room != m_fittedRoom || WindowFit::leastSize(least, room, frame()) != least)
        followScreen(screen);
    const QRect now = m_window->geometry();
    if (const auto g = WindowFit::geometry(now, m_window->minimumSize(), availableAreas(), frame());
        g && *g != now)
        m_window->setGeometry(*g);
}

void ScreenFit::firstLook()
{
    // The frame is read around a window first shown normal only: a
    // maximised one's is thinner or none, and just back from that the
    // desktop may not have drawn the normal one yet.
    if (!m_normalFrame && m_window->isVisible() && !(m_window->windowState() & kNotNormal)) {
        const QRect outer = m_window->frameGeometry();
        const QRect inner = m_window->geometry();
        m_normalFrame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                 outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    settle();
}

void ScreenFit::backToNormal()
{
    if (m_window->windowState() & kNotNormal)
        return;
    if (const auto normal = std::exchange(m_normalUnder, std::nullopt))
        m_window->setGeometry(*normal);
    settle();
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WinIdChange:
            keepState();
            break;
        case QEvent::Show:
            m_settled = false;
            keepState();
            break;
        case QEvent::WindowStateChange:
            // Back from maximised: a place kept under it that no longer fits.
            if (m_settled && !(m_window->windowState() & kNotNormal))
                QMetaObject::invokeMethod(this, &ScreenFit::backToNormal, Qt::QueuedConnection);
            break;
        case QEvent::Paint:
            // After the first paint, not inside it.
            if (!m_settled) {
                m_settled = true;
                QMetaObject::invokeMethod(this, &ScreenFit::firstLook, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
