#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QMainWindow;
class QScreen;
class QWidget;
class QWindow;
class ContentArea;

// Keeps a main window fitting the screen it is on: its least size no larger
// than the screen's available area holds (its content scrolls where the
// layout needs more, as at twice the scale), its place wholly on the screen
// with the title bar in view, and its maximised or full-screen state when
// the toolkit makes its native window anew.
class ScreenFit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenFit)
public:
    // Puts `content` in the window as its central widget, inside a scroll
    // area that shows it whole wherever the screen gives it the room.
    ScreenFit(QMainWindow* window, QWidget* content);

    // The first start: `size` centred on the primary screen, held to it.
    void placeFirst(const QSize& size);
    // A kept place (the window's inside) on the screen that holds most of
    // it, or centred on the primary one where it is on none.
    void placeKept(const QRect& kept);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The desktop's frame around the normal window: as first seen drawn,
    // before that a title bar of the style's height.
    QMargins frame() const;
    // The least size held to `room`; the least it is now.
    QSize fitLeastTo(const QRect& room);
    void followScreen(QScreen* screen);
    void keepState();
    void firstLook();
    void settle();
    void backToNormal();

    QMainWindow* m_window;
    ContentArea* m_area;
    QPointer<QWindow> m_followed;          // whose screen is followed
    QRect m_fittedRoom;                    // the area the least size was last fitted to
    std::optional<QMargins> m_normalFrame; // as the desktop drew it, once seen
    std::optional<QRect> m_normalUnder;    // told again under a state kept through a new window
    bool m_settled = false;                // looked at once shown and painted
};
