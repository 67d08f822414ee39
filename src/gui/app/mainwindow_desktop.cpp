// The main window and the desktop around it: the keyboard's shortcuts and
// media keys, the media player entry on the session bus, the notices.
#include "app/mainwindow.h"

#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "desktop/mediacontrol.h"
#include "desktop/mprisservice.h"
#include "desktop/notifier.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"
#include "search/searchbox.h"
#include "favourites/fevchannel.h"

#include <QDBusConnection>
#include <QPushButton>
#include <QLineEdit>
#include <QShortcut>

namespace {

// The shortcut joins the control's own tip, so the user finds it there.
void tellShortcut(QWidget* control, const QString& tip, const QString& keys)
{
    control->setToolTip(plainToolTip(QStringLiteral("%1 (%2)").arg(tip, keys)));
}

void focusAndSelect(QWidget* edit)
{
    if (!edit->isEnabled())
        return;
    edit->setFocus(Qt::ShortcutFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
}

} // namespace

void TfrmMain::buildShortcuts()
{
    auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [action] { guarded(action); });
    };
    // Each acts only where its control takes input: playback disables the
    // page buttons, and so their keys.
    auto whenEnabled = [](QWidget* control, std::function<void()> action) {
        return [control, action] {
            if (control->isEnabled())
                action();
        };
    };
    Navigator& n = *m_navigator;
    QWidget* keyword = m_search->eKwd();
    QWidget* address = n.eURL();
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), [keyword] { focusAndSelect(keyword); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_L), [address] { focusAndSelect(address); });
    bind(QKeySequence(Qt::Key_F6), [address] { focusAndSelect(address); });
    bind(QKeySequence(Qt::Key_F5), whenEnabled(n.bRef(), [&n] { n.bRefClick(); }));
    bind(QKeySequence(Qt::ALT | Qt::Key_Left), whenEnabled(n.bBack(), [&n] { n.bBackClick(); }));
    bind(QKeySequence(Qt::ALT | Qt::Key_Right), whenEnabled(n.bGo(), [&n] { n.bGoClick(); }));
    bind(QKeySequence(Qt::Key_Escape), whenEnabled(n.bStop(), [&n] { n.bStopClick(); }));
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [&n] { n.bOutsideClick(); });
    // A line edit with the focus keeps Ctrl+Z for its own text.
    PlaylistArea& l = *m_playlist;
    bind(QKeySequence(Qt::CTRL | Qt::Key_Z), whenEnabled(l.bCLS(), [&l] { l.undoLastChange(); }));
    tellShortcut(keyword, QStringLiteral("検索キーワード"), QStringLiteral("Ctrl+F"));
    tellShortcut(address, QStringLiteral("表示中のページのアドレス"), QStringLiteral("Ctrl+L, F6"));
    tellShortcut(n.bRef(), QStringLiteral("再読み込み"), QStringLiteral("F5"));
    tellShortcut(n.bBack(), QStringLiteral("戻る"), QStringLiteral("Alt+←"));
    tellShortcut(n.bGo(), QStringLiteral("進む"), QStringLiteral("Alt+→"));
    tellShortcut(n.bStop(), QStringLiteral("中止"), QStringLiteral("Esc"));
    tellShortcut(n.bOutside(), QStringLiteral("表示中のページをブラウザで開く"), QStringLiteral("Ctrl+Shift+O"));
    tellShortcut(l.bDel(), QStringLiteral("選択動画削除"), QStringLiteral("Delete, Ctrl+Z で元に戻す"));
    tellShortcut(l.bCLS(), QStringLiteral("全動画削除"), QStringLiteral("Ctrl+Z で元に戻す"));

    // Pause and go on with the row that plays: Ctrl+P anywhere, Space where
    // the play list or the time bar has the focus (Enter plays from a row).
    bind(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { m_media->togglePause(); });
    for (QWidget* focus : std::initializer_list<QWidget*>{l.lvItiran(), m_player->TrackBar1()}) {
        auto* space = new QShortcut(QKeySequence(Qt::Key_Space), focus);
        space->setContext(Qt::WidgetShortcut);
        connect(space, &QShortcut::activated, this, [this] { guarded([&] { m_media->togglePause(); }); });
    }
    tellShortcut(m_player->TrackBar1(), QStringLiteral("再生位置"), QStringLiteral("Space, Ctrl+P で一時停止/再開"));
    tellShortcut(m_player->bPause(), QStringLiteral("一時停止/再開"), QStringLiteral("Ctrl+P"));
    tellShortcut(l.lvItiran(), QStringLiteral("動画再生リスト"),
                 QStringLiteral("Enter でこの動画から再生, Space, Ctrl+P で一時停止/再開"));

    // The media keys, while this window has the focus; elsewhere the desktop
    // hands them to the media player entry. The play key toggles, as the
    // desktop's own handling of it does; the pause key only pauses.
    auto mediaKey = [this, bind](Qt::Key key, void (MediaControl::*action)()) {
        bind(QKeySequence(key), [this, action] {
            if (m_context->settings.mediaKeys)
                (m_media.get()->*action)();
        });
    };
    mediaKey(Qt::Key_MediaPlay, &MediaControl::playPause);
    mediaKey(Qt::Key_MediaTogglePlayPause, &MediaControl::playPause);
    mediaKey(Qt::Key_MediaPause, &MediaControl::pause);
    mediaKey(Qt::Key_MediaStop, &MediaControl::stop);
    mediaKey(Qt::Key_MediaNext, &MediaControl::next);
}

void TfrmMain::startDesktop()
{
    // Without a session bus nothing here is there, and nothing says so.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    m_notifier = std::make_unique<DesktopNotifier>(bus);
    // A click on the notice of new uploads opens the favourites as their
    // button does, only where it takes a click (not while a list plays, nor
    // behind a modal window of the program).
    connect(m_notifier.get(), &DesktopNotifier::favouritesRequested, this, [this] {
        guarded([&] {
            if (!m_bFevCh->isEnabled() || !m_media->takesInput())
                return;
            TfrmFevChannel* favourites = wantFavouriteWindow();
            if (!favourites)
                return;
            favourites->bFevChClick();
            favourites->raise();
            favourites->activateWindow();
        });
    });
    // The desktop delivers its media keys through this entry: with the keys
    // off, the program is no media player to it.
    if (!m_context->settings.mediaKeys || !bus.isConnected())
        return;
    auto mpris = std::make_unique<MprisService>(*m_media);
    if (!mpris->registerOn(bus))
        return;
    connect(mpris.get(), &MprisService::raiseRequested, this, &TfrmMain::bringToFront);
    connect(mpris.get(), &MprisService::quitRequested, this,
            [this] { guarded([&] { bEndClick(); }); });
    m_mpris = std::move(mpris);
}

void TfrmMain::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
