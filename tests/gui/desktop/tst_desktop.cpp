// The desktop around the player, over a session bus of the test's own: the
// media player entry the shell's widget drives, the notices of new uploads,
// the media keys and the window's shortcuts.
#include "app/mainwindow.h"
#include "player/playerarea.h"
#include "browser/browserpane.h"
#include "desktop/mediacontrol.h"
#include "desktop/mprisservice.h"
#include "desktop/notifier.h"
#include "rules/mpristrack.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "context/windowcontext.h"
#include "search/searchbox.h"
#include "privatebus.h"
#include "settings/settingswindow.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusPendingCallWatcher>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTickMs = 50;
const QString kName = u"org.mpris.MediaPlayer2.pocoplay"_s;
const QString kPath = u"/org/mpris/MediaPlayer2"_s;
const QString kRoot = u"org.mpris.MediaPlayer2"_s;
const QString kPlayer = u"org.mpris.MediaPlayer2.Player"_s;
const QString kProperties = u"org.freedesktop.DBus.Properties"_s;

QString g_busAddress;

// A shell's own thread waits for what the window does, never a fixed time.
template <typename Condition>
bool untilInThread(Condition condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// A bus value as plain Qt values: maps and lists inside variants unpacked.
QVariant plain(const QVariant& value)
{
    QVariant v = value;
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = v.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::MapType) {
            QVariantMap map = qdbus_cast<QVariantMap>(arg);
            for (auto it = map.begin(); it != map.end(); ++it)
                it.value() = plain(it.value());
            return map;
        }
        if (arg.currentSignature() == u"as"_s)
            return qdbus_cast<QStringList>(arg);
    }
    if (v.metaType() == QMetaType::fromType<QVariantMap>()) {
        QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plain(it.value());
        return map;
    }
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return v;
}

// Calls on one connection. From the window's own thread the call must keep
// the events going (BlockWithGui), or the window could never answer.
class BusClient
{
public:
    BusClient(const QDBusConnection& bus, const QString& service, QDBus::CallMode mode)
        : m_bus(bus), m_service(service), m_mode(mode)
    {}

    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& args = {}) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(m_service, kPath, interface, method);
        m.setArguments(args);
        return m_bus.call(m, m_mode, 10000);
    }
    QVariant property(const QString& interface, const QString& name) const
    {
        const QDBusMessage reply = call(kProperties, u"Get"_s, {interface, name});
        return reply.arguments().isEmpty() ? QVariant() : plain(reply.arguments().first());
    }
    QVariantMap properties(const QString& interface) const
    {
        const QDBusMessage reply = call(kProperties, u"GetAll"_s, {interface});
        return reply.arguments().isEmpty() ? QVariantMap()
                                           : plain(reply.arguments().first()).toMap();
    }

private:
    QDBusConnection m_bus;
    QString m_service;
    QDBus::CallMode m_mode;
};

// A key without a character (QTest's keyClick knows no media keys).
void pressKey(QWidget* window, Qt::Key key)
{
    QTest::sendKeyEvent(QTest::Click, window, key, QString(), Qt::NoModifier);
}

// The rows a list started, by index, in turn.
QList<int> rowsStarted(const QSignalSpy& spy)
{
    QList<int> started;
    for (const QList<QVariant>& r : spy)
        started << r.at(0).toInt();
    return started;
}

bool nameOnBus(const QDBusConnection& bus, const QString& name)
{
    return bus.interface()->isServiceRegistered(name).value();
}

} // namespace

// What the shell would hear from the player: changed properties and seeks.
class PlayerSignals : public QObject
{
    Q_OBJECT
public:
    QList<QVariantMap> changes;
    // Of org.mpris.MediaPlayer2 itself.
    QList<QVariantMap> rootChanges;
    QList<qlonglong> seeks;

    // Every value one property took, in order.
    QVariantList valuesOf(const QString& property) const
    {
        QVariantList values;
        for (const QVariantMap& c : changes) {
            if (c.contains(property))
                values << c.value(property);
        }
        return values;
    }

public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == kPlayer)
            changes << plain(changed).toMap();
        else if (interface == kRoot)
            rootChanges << plain(changed).toMap();
    }
    void seeked(qlonglong position) { seeks << position; }
};

// A stand-in for the desktop's notice server.
class FakeNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice
    {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Notice> received;
    bool markup = false;
    bool actions = false;
    // A server slow to start: the questions for its capabilities are kept
    // unanswered until the test answers them.
    bool holdCapabilities = false;
    QList<QDBusMessage> heldCapabilities;

    QStringList capabilities() const
    {
        QStringList c{u"body"_s};
        if (markup)
            c << u"body-markup"_s;
        if (actions)
            c << u"actions"_s;
        return c;
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& action_key);

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        if (holdCapabilities) {
            setDelayedReply(true);
            heldCapabilities << message();
            return {};
        }
        return capabilities();
    }
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout)
    {
        received.append(
            {appName, replacesId, icon, summary, body, actions, plain(hints).toMap(), timeout});
        return uint(received.size());
    }
};

class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void describesItselfOnTheBus();
    void takesAnInstanceNameWhenTheNameIsHeld();
    void busDrivesTheListAsItsButtons();
    void startOnlyWhereTheStartButtonWould();
    void theShellHearsWhenAStepEnds();
    void busPausesAndGoesOn();
    void stoppedEntryAndItsWrites();
    void playingComesWithItsRow();
    void playThenStopAtOnceEndsStopped();
    void callsAtOnceKeepTheirOrder_data();
    void callsAtOnceKeepTheirOrder();
    void volumeReachesThePlayer();
    void busPlayOpensNoBox();
    void nothingStartsBehindAModalWindow_data();
    void nothingStartsBehindAModalWindow();
    void nothingActsWhileTheWindowTakesNoInput();
    void seekedOnTheUsersMovesOfTheBar();
    void seekedWhenARowStartsAgain();
    void positionStopsAtTheLength();
    void raiseAndQuit();
    void nextsInTurnMoveARowEach_data();
    void nextsInTurnMoveARowEach();
    void loopWritesLeaveTheUsersMode_data();
    void loopWritesLeaveTheUsersMode();
    void aPlayTakenStaysAfterLaterWrites();
    void loopStatusWhileAListPlays_data();
    void loopStatusWhileAListPlays();
    void aPausedRowGoesStraightToStopped_data();
    void aPausedRowGoesStraightToStopped();
    void rateZeroPauses();
    void writesRefusedWhereNothingActs_data();
    void writesRefusedWhereNothingActs();
    void quitWaitsForTheBoxesAnswer();
    void mediaKeysActAsTheButtons();
    void mediaKeysOff();
    void newUploadsAreAnnouncedOnce_data();
    void newUploadsAreAnnouncedOnce();
    void aCheckWithoutNewsSaysNothing();
    void aClickOnTheNoticeOpensTheFavourites();
    void aClickOnTheNoticeBehindAModalWindow();
    void noticesOff();
    void noNoticeServerNothingFails();
    void aSlowNoticeServerStillGetsTheNotice();
    void shortcutsMoveTheFocus_data();
    void shortcutsMoveTheFocus();
    void pageKeysActAsTheirButtons();
    void noPageKeyWhileAListPlays();
    void toolTipsShowTheShortcuts_data();
    void toolTipsShowTheShortcuts();
    void theClockGoesOnBehindABox_data();
    void theClockGoesOnBehindABox();
    void aFollowedRowIsAsLongAsItsVideo_data();
    void aFollowedRowIsAsLongAsItsVideo();

private:
    void start(const QString& configIni = {});
    void loadRows(int count, const QString& length);
    QStringList playedIds() const;
    BusClient client(const QString& service = kName) const
    {
        return BusClient(m_client, service, QDBus::BlockWithGui);
    }
    void writeChannels(const QStringList& lines) const;
    // Whatever the window was left to run by now (a call's queued start) has run.
    void flushEvents();
    // The stop was announced: no change of this test's is on its way to the next.
    void waitForStoppedAnnounced();
    // Runs `act` while a real message box of the program waits for its
    // answer (the player check's, the pane showing no video), then closes it.
    void behindABox(const std::function<void(QWidget* box)>& act);
    QDBusMessage set(const QString& name, const QVariant& value) const
    {
        return client().call(kProperties, u"Set"_s,
                             {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
    }
    QVariant lastAnnounced(const QString& property) const
    {
        const QVariantList values = m_signals.valuesOf(property);
        return values.isEmpty() ? QVariant() : values.last();
    }
    void open(const QString& address);
    void arrive(const QString& address);
    void runUpdateCheck();
    FakeBehaviour feedDated(const QString& isoDate) const;

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TfrmFevChannel> m_fav;
    QDBusConnection m_client{QString()};
    QDBusConnection m_noticeBus{QString()};
    FakeNotifications m_notices;
    PlayerSignals m_signals;
    QString m_savedCwd;
};

void TestDesktop::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    m_client = QDBusConnection::connectToBus(g_busAddress, u"test-client"_s);
    QVERIFY2(m_client.isConnected(), qPrintable(m_client.lastError().message()));
    // The bus library takes a slot only by its signature, as text.
    QVERIFY(m_client.connect(QString(), kPath, kProperties, u"PropertiesChanged"_s, &m_signals,
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(m_client.connect(QString(), kPath, kPlayer, u"Seeked"_s, &m_signals,
                             SLOT(seeked(qlonglong))));
    // The notice server sits on a connection of its own, as a desktop's does.
    m_noticeBus = QDBusConnection::connectToBus(g_busAddress, u"test-notices"_s);
    QVERIFY(m_noticeBus.registerObject(u"/org/freedesktop/Notifications"_s, &m_notices,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(m_noticeBus.registerService(u"org.freedesktop.Notifications"_s));
}

void TestDesktop::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site, u"[api]\nkeys=testkey"_s);
    m_site->clearBehaviours();
    m_site->clearRequests();
    m_signals.changes.clear();
    m_signals.rootChanges.clear();
    m_signals.seeks.clear();
    m_notices.received.clear();
    m_notices.markup = false;
    m_notices.actions = false;
    m_notices.holdCapabilities = false;
    m_notices.heldCapabilities.clear();
    Messages::clearHistory();
}

void TestDesktop::cleanup()
{
    if (m_window)
        m_window->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestDesktop::start(const QString& configIni)
{
    if (!configIni.isEmpty())
        TextFile::writeLines(m_folder->file(u"etc/config.ini"_s), configIni.split(u'\n'));
    m_window = startWindow(*m_folder);
    m_window->player().playbackTickMs = kTickMs;
    m_fav = std::make_unique<TfrmFevChannel>(m_window->context(), m_window->navigator());
    m_window->setFavouriteWindow(m_fav.get());
    m_fav->FormCreate();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    loadRows(3, u"300"_s);
}

void TestDesktop::loadRows(int count, const QString& length)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << u"動画%1\tv%1\tチャンネル%1\tUC%1\t%2"_s.arg(i).arg(length);
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)), lines);
    m_window->playlist().Read_MovieList();
}

QStringList TestDesktop::playedIds() const
{
    QStringList ids;
    for (const FakeRequest& r : m_site->requests()) {
        if (r.path.startsWith(u"/embed/"_s))
            ids << r.path.mid(7) + (r.query.hasQueryItem(u"start"_s)
                                        ? u"@"_s + r.query.queryItemValue(u"start"_s)
                                        : QString());
    }
    return ids;
}

void TestDesktop::writeChannels(const QStringList& lines) const
{
    QDir(m_folder->path()).mkpath(u"etc/channel"_s);
    TextFile::writeLines(m_folder->file(u"etc/channel/channel.lst"_s), lines);
}

void TestDesktop::open(const QString& address)
{
    m_window->navigator().WebBrowser1()->Navigate(address);
    arrive(address);
}

void TestDesktop::arrive(const QString& address)
{
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), address, 60000);
    // A watch page reached anew is loaded once more; a key pressed before
    // that reload has begun is undone by it, on a slow machine too.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().mstrNowURL(), address, 60000);
}

void TestDesktop::runUpdateCheck()
{
    m_fav->bChRefreshClick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy(), 120000);
    QCOMPARE(m_fav->bChRefresh->text(), u"チャンネル更新状況更新"_s);
}

FakeBehaviour TestDesktop::feedDated(const QString& isoDate) const
{
    // Every channel's feed gives this one upload.
    FakeBehaviour feed;
    feed.headers = {{"Content-Type", "application/atom+xml; charset=UTF-8"}};
    feed.body =
        (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">"
         "<entry><published>%1T09:00:00+00:00</published></entry></feed>"_s)
            .arg(isoDate)
            .toUtf8();
    return feed;
}

void TestDesktop::describesItselfOnTheBus()
{
    start();
    QVERIFY(m_window->mpris());
    QCOMPARE(m_window->mpris()->serviceName(), kName);
    QVERIFY(nameOnBus(m_client, kName));

    const QVariantMap root = client().properties(kRoot);
    QCOMPARE(root.value(u"Identity"_s).toString(), u"ポコポコPlayer"_s);
    QCOMPARE(root.value(u"DesktopEntry"_s).toString(), u"pocoplay"_s);
    QCOMPARE(root.value(u"CanRaise"_s), QVariant(true));
    QCOMPARE(root.value(u"CanQuit"_s), QVariant(true));
    QCOMPARE(root.value(u"HasTrackList"_s), QVariant(false));
    QVERIFY(root.contains(u"SupportedUriSchemes"_s) &&
            root.value(u"SupportedUriSchemes"_s).toStringList().isEmpty());
    QVERIFY(root.contains(u"SupportedMimeTypes"_s) &&
            root.value(u"SupportedMimeTypes"_s).toStringList().isEmpty());

    const QVariantMap player = client().properties(kPlayer);
    QCOMPARE(player.value(u"PlaybackStatus"_s).toString(), u"Stopped"_s);
    QCOMPARE(player.value(u"CanPlay"_s), QVariant(true));
    QCOMPARE(player.value(u"CanGoNext"_s), QVariant(false));
    QCOMPARE(player.value(u"CanSeek"_s), QVariant(false));
    QCOMPARE(player.value(u"CanPause"_s), QVariant(false));
    QCOMPARE(player.value(u"CanGoPrevious"_s), QVariant(false));
    QCOMPARE(player.value(u"CanControl"_s), QVariant(true));
    // Stopped, it names the row Play would start.
    QCOMPARE(player.value(u"Metadata"_s).toMap().value(u"xesam:title"_s).toString(), u"動画1"_s);
    QCOMPARE(player.value(u"Position"_s).toLongLong(), 0);
    for (const char* rate : {"Rate", "MinimumRate", "MaximumRate", "Volume"})
        QCOMPARE(player.value(QLatin1String(rate)).toDouble(), 1.0);

    // An empty list cannot be played; the change is announced.
    m_signals.changes.clear();
    m_window->playlist().bCLSClick();
    Messages::clearHistory(); // the question before the rows go
    QCOMPARE(client().property(kPlayer, u"CanPlay"_s), QVariant(false));
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.valuesOf(u"CanPlay"_s), QVariantList{false}, 60000);
    QVERIFY(client().property(kPlayer, u"Metadata"_s).toMap().isEmpty());
    // Then Play does nothing, and the desktop gets no message box.
    client().call(kPlayer, u"PlayPause"_s);
    QTest::qWait(100);
    QVERIFY(Messages::history().isEmpty());
    loadRows(1, u"10"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.valuesOf(u"CanPlay"_s), (QVariantList{false, true}), 60000);
    // OpenUri is there and does nothing.
    QCOMPARE(client().call(kPlayer, u"OpenUri"_s, {u"https://example.invalid/"_s}).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(m_window->player().startEnabled());

    // The entry goes with the window.
    m_window->setFavouriteWindow(nullptr);
    m_window.reset();
    QVERIFY(!nameOnBus(m_client, kName));
}

void TestDesktop::takesAnInstanceNameWhenTheNameIsHeld()
{
    QVERIFY(m_client.registerService(kName));
    start();
    const QString instance =
        kName + u".instance"_s + QString::number(QCoreApplication::applicationPid());
    QVERIFY(m_window->mpris());
    QCOMPARE(m_window->mpris()->serviceName(), instance);
    QVERIFY(nameOnBus(m_client, instance));
    QCOMPARE(client(instance).property(kRoot, u"Identity"_s).toString(), u"ポコポコPlayer"_s);
    QVERIFY(m_client.unregisterService(kName));
}

// The shell's widget runs in another process; here a thread of the test
// plays it, with a connection of its own, while the list plays in the
// window's thread.
void TestDesktop::busDrivesTheListAsItsButtons()
{
    start();
    struct Seen
    {
        bool playing = false;
        QVariantMap first, second;
        bool seekArrived = false;
        bool moved = false;
        bool stopped = false;
        QVariantMap afterStop;
        QString failure;
    } seen;
    QThread* shell = QThread::create([this, &seen] {
        const QString name = u"shell"_s;
        {
            const QDBusConnection bus = QDBusConnection::connectToBus(g_busAddress, name);
            const BusClient c(bus, kName, QDBus::Block);
            auto until = [](auto condition) { return untilInThread(condition, 20000); };
            auto title = [&c] {
                return c.property(kPlayer, u"Metadata"_s)
                    .toMap()
                    .value(u"xesam:title"_s)
                    .toString();
            };
            c.call(kPlayer, u"PlayPause"_s);
            // Each page has reached the site before the next step, or on a
            // slow machine a later step replaces it before it is asked for.
            auto asked = [this](const QString& prefix) {
                const QStringList ids = playedIds();
                return std::any_of(ids.cbegin(), ids.cend(),
                                   [&](const QString& id) { return id.startsWith(prefix); });
            };
            seen.playing = until([&] {
                return c.property(kPlayer, u"PlaybackStatus"_s).toString() == u"Playing"_s &&
                       !title().isEmpty() && asked(u"v1"_s);
            });
            seen.first = c.property(kPlayer, u"Metadata"_s).toMap();
            const QString track = seen.first.value(u"mpris:trackid"_s).toString();
            // A position for another row is ignored; this row's is taken.
            c.call(kPlayer, u"SetPosition"_s,
                   {QVariant::fromValue(QDBusObjectPath(u"/io/github/pocoplay/Track/x"_s)),
                    qlonglong(100'000'000)});
            c.call(kPlayer, u"SetPosition"_s,
                   {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(50'000'000)});
            auto position = [&c] { return c.property(kPlayer, u"Position"_s).toLongLong(); };
            // Each move is served at the end of a tick, one second on.
            seen.moved = until([&] { return position() >= 51'000'000; });
            seen.moved = seen.moved && until([&] { return asked(u"v1@5"_s); });
            c.call(kPlayer, u"Seek"_s, {qlonglong(-20'000'000)});
            until([&] { return asked(u"v1@3"_s); });
            c.call(kPlayer, u"Next"_s);
            until([&] { return title() == u"動画2"_s; });
            seen.second = c.property(kPlayer, u"Metadata"_s).toMap();
            c.call(kPlayer, u"Stop"_s);
            seen.stopped = until([&] {
                return c.property(kPlayer, u"PlaybackStatus"_s).toString() == u"Stopped"_s;
            });
            seen.afterStop = c.properties(kPlayer);
        }
        QDBusConnection::disconnectFromBus(name);
    });
    shell->start();
    QTRY_VERIFY_WITH_TIMEOUT(shell->isFinished(), 90000);
    shell->wait();
    delete shell;

    QVERIFY(seen.playing);
    QCOMPARE(seen.first.value(u"xesam:title"_s).toString(), u"動画1"_s);
    QCOMPARE(seen.first.value(u"xesam:artist"_s).toStringList(), QStringList{u"チャンネル1"_s});
    QCOMPARE(seen.first.value(u"mpris:length"_s).toLongLong(), 300'000'000);
    QCOMPARE(seen.first.value(u"xesam:url"_s).toString(),
             m_window->context().site().watchPage(u"v1"_s));
    QCOMPARE(seen.first.value(u"mpris:trackid"_s).toString(), MprisTrack::trackIdOf(0, u"v1"_s));
    QVERIFY(seen.moved);
    QCOMPARE(seen.second.value(u"xesam:title"_s).toString(), u"動画2"_s);
    QCOMPARE(seen.second.value(u"mpris:trackid"_s).toString(), MprisTrack::trackIdOf(1, u"v2"_s));
    QVERIFY(seen.stopped);
    // Stopped, it names the row Play starts again at.
    QCOMPARE(seen.afterStop.value(u"Metadata"_s).toMap().value(u"xesam:title"_s).toString(), u"動画2"_s);
    QCOMPARE(seen.afterStop.value(u"CanGoNext"_s), QVariant(false));

    // The seeks reloaded the player as a drag of the bar does (one second on,
    // at the end of the tick); the stop requested nothing more.
    QTRY_VERIFY2_WITH_TIMEOUT(playedIds().size() == 4, qPrintable(playedIds().join(u' ')), 60000);
    const QStringList played = playedIds();
    QCOMPARE(played.first(), u"v1"_s);
    QVERIFY2(played.at(1).startsWith(u"v1@5"_s), qPrintable(played.join(u' ')));
    QVERIFY2(played.at(2).startsWith(u"v1@3"_s), qPrintable(played.join(u' ')));
    QCOMPARE(played.last(), u"v2"_s);
    QVERIFY(m_window->player().startEnabled());

    // The shell heard every change, and each seek with where it landed.
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.valuesOf(u"PlaybackStatus"_s),
                 (QVariantList{u"Playing"_s, u"Stopped"_s}), 60000);
    QCOMPARE(m_signals.valuesOf(u"CanGoNext"_s), (QVariantList{true, false}));
    QCOMPARE(m_signals.valuesOf(u"CanSeek"_s), (QVariantList{true, false}));
    QStringList titles;
    for (const QVariant& m : m_signals.valuesOf(u"Metadata"_s))
        titles << m.toMap().value(u"xesam:title"_s).toString();
    // The first row was named once the rows came, the second when it
    // played; the stop changed neither.
    QCOMPARE(titles, (QStringList{u"動画1"_s, u"動画2"_s}));
    QCOMPARE(m_signals.seeks.size(), 2);
    QCOMPARE(m_signals.seeks.first(), 50'000'000);
    QVERIFY(m_signals.seeks.last() >= 30'000'000 && m_signals.seeks.last() < 50'000'000);
}

void TestDesktop::startOnlyWhereTheStartButtonWould()
{
    start();
    // The favourites' check locks the whole window, the start button with it.
    m_window->setEnabled(false);
    client().call(kPlayer, u"Play"_s);
    QTest::qWait(200);
    QVERIFY(!m_window->player().mblnMoveing());
    m_window->setEnabled(true);

    // Stop, Pause and Next while nothing plays do nothing.
    for (const char* method : {"Stop", "Pause", "Next"})
        QCOMPARE(client().call(kPlayer, QLatin1String(method)).type(), QDBusMessage::ReplyMessage);
    QVERIFY(m_window->player().startEnabled());
    QVERIFY(playedIds().isEmpty());

    // Pause while a list plays pauses it; Stop then stops it as the stop button.
    bool paused = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (paused || !m_window->media().current() || playedIds().isEmpty())
            return;
        paused = true;
        client().call(kPlayer, u"Pause"_s);
        QVERIFY(m_window->player().paused());
        QVERIFY(!m_window->player().startEnabled());
        client().call(kPlayer, u"Stop"_s);
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(paused && m_window->player().startEnabled(), 60000);
    poll.stop();
    QTRY_COMPARE_WITH_TIMEOUT(playedIds(), QStringList{u"v1"_s}, 60000);
}

void TestDesktop::theShellHearsWhenAStepEnds()
{
    start();
    QTRY_COMPARE_WITH_TIMEOUT(lastAnnounced(u"CanPlay"_s), QVariant(true), 10000);
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 300;
    m_site->setBehaviour(u"/youtube/v3/search"_s, slow);
    control<KeyEdit>(*m_window, "eKwd")->setText(FakeSite::pagingWord());
    auto* rows = control<QTreeWidget>(*m_window, "lvItiran");
    // The user picks a row while the search runs: the shell hears of it, and
    // that Play waits for the search.
    bool picked = false;
    bool toldLocked = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!m_window->context().gate.running(StepGate::Step::Search))
            return;
        if (!std::exchange(picked, true))
            rows->setCurrentItem(rows->topLevelItem(1));
        toldLocked = toldLocked || lastAnnounced(u"CanPlay"_s) == QVariant(false);
    });
    poll.start();
    m_window->searchBox().bYkensakuClick();
    poll.stop();
    QVERIFY(picked);
    QVERIFY(toldLocked);
    // Once it is over, Play is offered again.
    QVERIFY(m_window->media().canPlay());
    QTRY_COMPARE_WITH_TIMEOUT(lastAnnounced(u"CanPlay"_s), QVariant(true), 10000);
}

void TestDesktop::raiseAndQuit()
{
    start();
    auto* other = new QWidget;
    other->show();
    other->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == other, 60000);
    client().call(kRoot, u"Raise"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == m_window.get(), 60000);
    delete other;

    QVERIFY(m_window->isVisible());
    QCOMPARE(client().call(kRoot, u"Quit"_s).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 60000);
}

// As GNOME's media button does: PlayPause twice leaves the same row where it
// paused; Pause and Play as their names say; Play after Stop starts at the
// row that was stopped.
void TestDesktop::busPausesAndGoesOn()
{
    start();
    PlayerArea& player = m_window->player();
    struct Seen
    {
        QStringList steps;
        QVariantMap whilePaused;
        qlonglong heldAt = -1, afterHold = -1, goneOn = -1;
    } seen;
    QThread* shell = QThread::create([this, &seen, &player] {
        const QString name = u"shell-pause"_s;
        {
            const QDBusConnection bus = QDBusConnection::connectToBus(g_busAddress, name);
            const BusClient c(bus, kName, QDBus::Block);
            auto until = [](auto condition) { return untilInThread(condition, 30000); };
            auto status = [&c] { return c.property(kPlayer, u"PlaybackStatus"_s).toString(); };
            auto title = [&c] {
                return c.property(kPlayer, u"Metadata"_s).toMap().value(u"xesam:title"_s).toString();
            };
            auto position = [&c] { return c.property(kPlayer, u"Position"_s).toLongLong(); };
            auto step = [&](const QString& what, bool ok) { seen.steps << (ok ? what : what + u" FAILED"_s); };
            c.call(kPlayer, u"PlayPause"_s);
            step(u"playing"_s, until([&] { return status() == u"Playing"_s && position() >= 2'000'000; }));
            step(u"can pause"_s, c.property(kPlayer, u"CanPause"_s).toBool());
            c.call(kPlayer, u"PlayPause"_s);
            step(u"paused"_s, until([&] { return status() == u"Paused"_s; }));
            seen.heldAt = position();
            const int tick = player.ticksPlayed();
            until([&] { return player.ticksPlayed() >= tick + 10; });
            seen.afterHold = position();
            seen.whilePaused = c.properties(kPlayer);
            c.call(kPlayer, u"PlayPause"_s);
            step(u"goes on"_s, until([&] { return status() == u"Playing"_s && position() > seen.heldAt; }));
            seen.goneOn = position();
            c.call(kPlayer, u"Pause"_s);
            step(u"pause"_s, until([&] { return status() == u"Paused"_s; }));
            c.call(kPlayer, u"Pause"_s);
            step(u"pause again stays"_s, status() == u"Paused"_s);
            c.call(kPlayer, u"Play"_s);
            step(u"play"_s, until([&] { return status() == u"Playing"_s; }));
            c.call(kPlayer, u"Next"_s);
            step(u"second row"_s, until([&] { return title() == u"動画2"_s; }));
            // Its page reached the site before the stop, or on a busy machine
            // the stop's home page replaces it before it is asked for.
            until([&] { return playedIds().count(u"v2"_s) >= 1; });
            c.call(kPlayer, u"Stop"_s);
            step(u"stopped"_s, until([&] { return status() == u"Stopped"_s; }));
            c.call(kPlayer, u"Play"_s);
            step(u"again at the stopped row"_s,
                 until([&] { return status() == u"Playing"_s && !title().isEmpty(); }) &&
                     title() == u"動画2"_s);
            until([&] { return playedIds().count(u"v2"_s) >= 2; });
            c.call(kPlayer, u"Stop"_s);
            until([&] { return status() == u"Stopped"_s; });
        }
        QDBusConnection::disconnectFromBus(name);
    });
    shell->start();
    QTRY_VERIFY_WITH_TIMEOUT(shell->isFinished(), 120000);
    shell->wait();
    delete shell;

    QCOMPARE(seen.steps, (QStringList{u"playing"_s, u"can pause"_s, u"paused"_s, u"goes on"_s, u"pause"_s,
                                      u"pause again stays"_s, u"play"_s, u"second row"_s, u"stopped"_s,
                                      u"again at the stopped row"_s}));
    QCOMPARE(seen.afterHold, seen.heldAt);
    // On from there: the next second, or the one after on a machine that
    // reads a tick late.
    QVERIFY2(seen.goneOn > seen.heldAt && seen.goneOn <= seen.heldAt + 2'000'000,
             qPrintable(u"%1 %2"_s.arg(seen.heldAt).arg(seen.goneOn)));
    QCOMPARE(seen.whilePaused.value(u"CanPause"_s), QVariant(true));
    QCOMPARE(seen.whilePaused.value(u"Metadata"_s).toMap().value(u"xesam:title"_s).toString(), u"動画1"_s);
    QVERIFY(m_signals.valuesOf(u"PlaybackStatus"_s).contains(u"Paused"_s));
    QVERIFY(m_signals.valuesOf(u"CanPause"_s).contains(true));
    // The pauses reached the player page only: no page was opened again.
    QTRY_COMPARE_WITH_TIMEOUT(playedIds(), (QStringList{u"v1"_s, u"v2"_s, u"v2"_s}), 60000);
}

// While stopped the entry names the row Play would start, with its picture;
// repeat and volume are read and written as the standard says, and a write
// of the wrong type is refused as invalid, changing nothing.
void TestDesktop::stoppedEntryAndItsWrites()
{
    start();
    PlayerArea& player = m_window->player();
    auto title = [this] {
        return client().property(kPlayer, u"Metadata"_s).toMap().value(u"xesam:title"_s).toString();
    };
    const QVariantMap first = client().property(kPlayer, u"Metadata"_s).toMap();
    QCOMPARE(first.value(u"xesam:title"_s).toString(), u"動画1"_s);
    QCOMPARE(first.value(u"mpris:trackid"_s).toString(), MprisTrack::trackIdOf(0, u"v1"_s));
    QCOMPARE(first.value(u"mpris:artUrl"_s).toString(), m_site->httpsBase() + u"/vi/v1/hqdefault.jpg"_s);
    // "選択動画から再生" with the third row selected: that row, announced.
    m_signals.changes.clear();
    control<QRadioButton>(*m_window, "rdo2")->setChecked(true);
    m_window->playlist().showPlaying(2);
    QCOMPARE(title(), u"動画3"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_signals.valuesOf(u"Metadata"_s).isEmpty(), 60000);
    QCOMPARE(m_signals.valuesOf(u"Metadata"_s).last().toMap().value(u"xesam:title"_s).toString(), u"動画3"_s);

    auto set = [this](const QString& name, const QVariant& value) {
        return client().call(kProperties, u"Set"_s, {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
    };
    auto refused = [](const QDBusMessage& reply, const char* error) {
        return reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QLatin1String(error);
    };
    auto* repeat = control<QCheckBox>(*m_window, "chkRepeat");
    auto* only = control<QRadioButton>(*m_window, "rdo3");
    auto* from = control<QRadioButton>(*m_window, "rdo2");
    // Changes within one pass of the events are told once, as where they
    // ended: each write is heard before the next.
    auto told = [this](const QString& property) { return m_signals.valuesOf(property).size(); };
    QCOMPARE(client().property(kPlayer, u"LoopStatus"_s).toString(), u"Playlist"_s);
    QCOMPARE(set(u"LoopStatus"_s, u"None"_s).type(), QDBusMessage::ReplyMessage);
    QVERIFY(!repeat->isChecked() && from->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(told(u"LoopStatus"_s), 1, 60000);
    QCOMPARE(set(u"LoopStatus"_s, u"Track"_s).type(), QDBusMessage::ReplyMessage);
    QVERIFY(repeat->isChecked() && only->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(told(u"LoopStatus"_s), 2, 60000);
    QCOMPARE(set(u"LoopStatus"_s, u"Playlist"_s).type(), QDBusMessage::ReplyMessage);
    QVERIFY(repeat->isChecked() && from->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(told(u"LoopStatus"_s), 3, 60000);
    QVERIFY(refused(set(u"LoopStatus"_s, u"Shuffle"_s), "org.freedesktop.DBus.Error.InvalidArgs"));
    QVERIFY(refused(set(u"LoopStatus"_s, 1), "org.freedesktop.DBus.Error.InvalidArgs"));
    QVERIFY(repeat->isChecked() && from->isChecked());
    // The user's own click is announced too.
    repeat->setChecked(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.valuesOf(u"LoopStatus"_s),
                              (QVariantList{u"None"_s, u"Track"_s, u"Playlist"_s, u"None"_s}), 60000);

    QCOMPARE(client().property(kPlayer, u"Volume"_s).toDouble(), 1.0);
    QCOMPARE(set(u"Volume"_s, 0.3).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(player.volume(), 30);
    QTRY_COMPARE_WITH_TIMEOUT(told(u"Volume"_s), 1, 60000);
    QVERIFY(refused(set(u"Volume"_s, u"0.5"_s), "org.freedesktop.DBus.Error.InvalidArgs"));
    QVERIFY(refused(set(u"Volume"_s, 1), "org.freedesktop.DBus.Error.InvalidArgs"));
    QCOMPARE(client().property(kPlayer, u"Volume"_s).toDouble(), 0.3);
    // Below silence is silence.
    QCOMPARE(set(u"Volume"_s, -2.0).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(player.volume(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(told(u"Volume"_s), 2, 60000);
    QCOMPARE(set(u"Volume"_s, 0.3).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.valuesOf(u"Volume"_s), (QVariantList{0.3, 0.0, 0.3}), 60000);
    QVERIFY(refused(set(u"PlaybackStatus"_s, u"Playing"_s), "org.freedesktop.DBus.Error.PropertyReadOnly"));
    QVERIFY(refused(client().call(kProperties, u"Get"_s, {kPlayer, u"Loudness"_s}),
                    "org.freedesktop.DBus.Error.UnknownProperty"));
    QVERIFY(refused(client().call(kProperties, u"GetAll"_s, {u"org.example.None"_s}),
                    "org.freedesktop.DBus.Error.UnknownInterface"));
    QCOMPARE(client().properties(kPlayer).value(u"LoopStatus"_s).toString(), u"None"_s);

    // What a shell reads of the entry's shape.
    const QDBusMessage introspection = client().call(u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s);
    const QString xml = introspection.arguments().value(0).toString();
    QCOMPARE(xml.count(u"<interface name=\"org.freedesktop.DBus.Properties\">"_s), 1);
    QVERIFY2(xml.contains(QRegularExpression(u"<method name=\"OpenUri\">\\s*<arg name=\"Uri\" type=\"s\" direction=\"in\"/>"_s)),
             qPrintable(xml));
    QVERIFY(xml.contains(u"<property name=\"LoopStatus\" type=\"s\" access=\"readwrite\"/>"_s));
    QVERIFY(xml.contains(u"<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>"_s));

    // Kept in the settings file at the end.
    m_window->FormDestroy();
    QVERIFY(TextFile::readLines(m_folder->file(u"etc/config.ini"_s)).contains(u"VOLUME=30"_s));
}

// The row's metadata goes out with Playing, not after it: a shell never
// shows a playing entry with no title.
void TestDesktop::playingComesWithItsRow()
{
    start();
    QTRY_VERIFY_WITH_TIMEOUT(!m_signals.valuesOf(u"Metadata"_s).isEmpty(), 60000);
    m_signals.changes.clear();
    // The list plays inside the start handler: what it shows is read from
    // a timer meanwhile, which also stops it.
    QVariantMap withPlaying;
    bool late = false;
    QElapsedTimer started;
    started.start();
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!withPlaying.isEmpty() || late)
            return;
        if (started.hasExpired(30000)) {
            late = true;
            m_window->media().stop();
            return;
        }
        for (const QVariantMap& c : std::as_const(m_signals.changes)) {
            if (c.value(u"PlaybackStatus"_s) == u"Playing"_s) {
                withPlaying = c;
                m_window->media().stop();
                return;
            }
        }
    });
    poll.start();
    // Enter on the third row while the entry names the first.
    m_window->player().playFromRow(2);
    QTRY_VERIFY_WITH_TIMEOUT((!withPlaying.isEmpty() || late) && m_window->player().startEnabled(), 60000);
    poll.stop();
    QVERIFY(!late);
    QVERIFY(withPlaying.contains(u"Metadata"_s));
    QCOMPARE(withPlaying.value(u"Metadata"_s).toMap().value(u"xesam:title"_s).toString(), u"動画3"_s);
    QTRY_COMPARE_WITH_TIMEOUT(client().property(kPlayer, u"PlaybackStatus"_s).toString(), u"Stopped"_s, 60000);
    QCOMPARE(client().property(kPlayer, u"Metadata"_s).toMap().value(u"xesam:title"_s).toString(), u"動画3"_s);
}

// Calls keep their order: a Play and a Stop sent together end stopped.
void TestDesktop::playThenStopAtOnceEndsStopped()
{
    start();
    // A short row played once, should the Play get through.
    loadRows(1, u"1"_s);
    m_window->player().setRepeat(false);
    auto send = [this](const char* method) {
        QDBusMessage m = QDBusMessage::createMethodCall(kName, kPath, kPlayer, QLatin1String(method));
        return new QDBusPendingCallWatcher(m_client.asyncCall(m), this);
    };
    QDBusPendingCallWatcher* play = send("Play");
    QDBusPendingCallWatcher* stop = send("Stop");
    QTRY_VERIFY_WITH_TIMEOUT(play->isFinished() && stop->isFinished(), 60000);
    QVERIFY(!play->isError() && !stop->isError());
    delete play;
    delete stop;
    QTest::qWait(20 * kTickMs);
    QVERIFY(m_window->player().startEnabled());
    QCOMPARE(m_window->player().ticksPlayed(), 0);
    QVERIFY(playedIds().isEmpty());
    QCOMPARE(client().property(kPlayer, u"PlaybackStatus"_s).toString(), u"Stopped"_s);
}

void TestDesktop::callsAtOnceKeepTheirOrder_data()
{
    QTest::addColumn<bool>("whilePlaying");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("status");
    QTest::newRow("play pause") << false << QStringList{u"Play"_s, u"Pause"_s} << u"Paused"_s;
    QTest::newRow("play play-pause")
        << false << QStringList{u"Play"_s, u"PlayPause"_s} << u"Paused"_s;
    QTest::newRow("play-pause pause")
        << false << QStringList{u"PlayPause"_s, u"Pause"_s} << u"Paused"_s;
    QTest::newRow("play pause play")
        << false << QStringList{u"Play"_s, u"Pause"_s, u"Play"_s} << u"Playing"_s;
    QTest::newRow("play-pause thrice")
        << false << QStringList{u"PlayPause"_s, u"PlayPause"_s, u"PlayPause"_s} << u"Playing"_s;
    QTest::newRow("play play-pause twice")
        << false << QStringList{u"Play"_s, u"PlayPause"_s, u"PlayPause"_s} << u"Playing"_s;
    QTest::newRow("pause play") << false << QStringList{u"Pause"_s, u"Play"_s} << u"Playing"_s;
    QTest::newRow("stop play") << false << QStringList{u"Stop"_s, u"Play"_s} << u"Playing"_s;
    QTest::newRow("play pause stop play")
        << false << QStringList{u"Play"_s, u"Pause"_s, u"Stop"_s, u"Play"_s} << u"Playing"_s;
    // The list's loop takes a Stop at its next look; a Play after it
    // starts again at the stopped row.
    QTest::newRow("playing: stop play")
        << true << QStringList{u"Stop"_s, u"Play"_s} << u"Playing"_s;
    QTest::newRow("playing: stop play-pause")
        << true << QStringList{u"Stop"_s, u"PlayPause"_s} << u"Playing"_s;
    QTest::newRow("playing: stop play pause")
        << true << QStringList{u"Stop"_s, u"Play"_s, u"Pause"_s} << u"Paused"_s;
    QTest::newRow("playing: pause stop play")
        << true << QStringList{u"Pause"_s, u"Stop"_s, u"Play"_s} << u"Playing"_s;
}

// Calls sent at once end as they would one by one: a Pause after the Play
// that starts the list leaves its first row paused, a Play after a Stop
// plays the stopped row again.
void TestDesktop::callsAtOnceKeepTheirOrder()
{
    QFETCH(bool, whilePlaying);
    QFETCH(QStringList, calls);
    QFETCH(QString, status);
    start();
    PlayerArea& player = m_window->player();
    QStringList steps;
    qlonglong heldAt = -1, afterHold = -1;
    QThread* shell = QThread::create([&] {
        const QString name = u"shell-at-once"_s;
        {
            const QDBusConnection bus = QDBusConnection::connectToBus(g_busAddress, name);
            const BusClient c(bus, kName, QDBus::Block);
            auto until = [](auto condition) { return untilInThread(condition, 30000); };
            auto now = [&c] { return c.property(kPlayer, u"PlaybackStatus"_s).toString(); };
            auto position = [&c] { return c.property(kPlayer, u"Position"_s).toLongLong(); };
            if (whilePlaying) {
                c.call(kPlayer, u"Play"_s);
                until([&] { return now() == u"Playing"_s && position() >= 1'000'000; });
            }
            // Played again once the list stopped, or for the first time.
            const int plays = whilePlaying ? 2 : 1;
            QList<QDBusPendingCall> sent;
            for (const QString& method : calls)
                sent << bus.asyncCall(
                    QDBusMessage::createMethodCall(kName, kPath, kPlayer, method));
            for (QDBusPendingCall& call : sent)
                call.waitForFinished();
            const bool rowShown = until([&] {
                return playedIds().count(u"v1"_s) >= plays && player.ticksPlayed() >= 2 &&
                       now() != u"Stopped"_s;
            });
            steps << (rowShown ? now() : u"no row"_s);
            if (status == u"Paused"_s) {
                heldAt = position();
                const int tick = player.ticksPlayed();
                until([&] { return player.ticksPlayed() >= tick + 5; });
                afterHold = position();
                steps << now();
            } else {
                steps << (until([&] { return position() >= 2'000'000; }) ? now() : u"held"_s);
            }
            c.call(kPlayer, u"Stop"_s);
            until([&] { return now() == u"Stopped"_s; });
        }
        QDBusConnection::disconnectFromBus(name);
    });
    shell->start();
    QTRY_VERIFY_WITH_TIMEOUT(shell->isFinished(), 120000);
    shell->wait();
    delete shell;
    QCOMPARE(steps, (QStringList{status, status}));
    QCOMPARE(afterHold, heldAt);
}

// The volume reaches the player page (setVolume, read back by getVolume),
// stays for the next rows and runs, and follows the page's player when
// that changes it by itself.
void TestDesktop::volumeReachesThePlayer()
{
    start(u"[pocoplay]\nVOLUME=45"_s);
    QCOMPARE(client().property(kPlayer, u"Volume"_s).toDouble(), 0.45);
    BrowserPane* pane = m_window->navigator().WebBrowser1();
    auto reported = [pane](const QString& videoId) {
        const QString json =
            evaluateInPage(pane, u"typeof pocoplayState === 'function' ? pocoplayState() : ''"_s).toString();
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        return o.value(u"videoId"_s).toString() == videoId ? o.value(u"volume"_s).toInt(-1) : -1;
    };
    QStringList seen;
    int step = 0;
    // A step that never comes stops the list, so the test fails instead of
    // playing on inside its own wait.
    QElapsedTimer sinceStep;
    sinceStep.start();
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        poll.stop(); // the page's answers are waited for here
        const int before = step;
        if (sinceStep.hasExpired(30000)) {
            m_window->media().stop();
            step = 99;
            return;
        }
        switch (step) {
        case 0: // the first row's player at the kept volume
            if (reported(u"v1"_s) == 45) {
                seen << u"45"_s;
                client().call(kProperties, u"Set"_s, {kPlayer, u"Volume"_s, QVariant::fromValue(QDBusVariant(0.3))});
                step = 1;
            }
            break;
        case 1:
            if (reported(u"v1"_s) == 30) {
                seen << u"30"_s;
                m_window->media().next();
                step = 2;
            }
            break;
        case 2: // the next row's player starts at it
            if (reported(u"v2"_s) == 30) {
                seen << u"next 30"_s;
                m_signals.changes.clear();
                // As the player's own control would.
                evaluateInPage(pane, u"pocoplayPlayer.setVolume(80); true"_s);
                step = 3;
            }
            break;
        case 3:
            if (m_window->player().volume() == 80) {
                seen << u"80"_s;
                m_window->media().stop();
                step = 4;
                return;
            }
            break;
        }
        if (step != before)
            sinceStep.start();
        poll.start();
    });
    poll.start();
    m_window->media().play();
    QTRY_VERIFY2_WITH_TIMEOUT(step >= 4 && m_window->player().startEnabled(), qPrintable(seen.join(u' ')), 150000);
    QCOMPARE(seen, (QStringList{u"45"_s, u"30"_s, u"next 30"_s, u"80"_s}));
    QCOMPARE(client().property(kPlayer, u"Volume"_s).toDouble(), 0.8);
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.valuesOf(u"Volume"_s), QVariantList{0.8}, 60000);
    m_window->FormDestroy();
    QVERIFY(TextFile::readLines(m_folder->file(u"etc/config.ini"_s)).contains(u"VOLUME=80"_s));
}

void TestDesktop::flushEvents()
{
    bool ran = false;
    QTimer::singleShot(0, this, [&ran] { ran = true; });
    QVERIFY(waitUntil([&ran] { return ran; }, 60000));
}

void TestDesktop::waitForStoppedAnnounced()
{
    QTRY_COMPARE_WITH_TIMEOUT(lastAnnounced(u"PlaybackStatus"_s), QVariant(u"Stopped"_s), 60000);
}

void TestDesktop::behindABox(const std::function<void(QWidget* box)>& act)
{
    Messages::setResponder(nullptr);
    const auto restore = qScopeGuard(
        [] { Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; }); });
    bool done = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || done)
            return;
        done = true;
        act(modal);
        modal->close();
    });
    poll.start();
    QTimer::singleShot(0, m_window.get(), [this] { m_window->player().bMvCeckClick(); });
    QTRY_VERIFY_WITH_TIMEOUT(done && !QApplication::activeModalWidget(), 60000);
}

// "選択動画のみ再生" with no row selected: Play of the desktop would only
// bring up "選択されていません."; it says beforehand that it cannot play,
// and each Play does nothing.
void TestDesktop::busPlayOpensNoBox()
{
    start();
    PlayerArea& player = m_window->player();
    auto* list = control<QTreeWidget>(*m_window, "lvItiran");
    QTRY_COMPARE_WITH_TIMEOUT(client().property(kPlayer, u"CanPlay"_s), QVariant(true), 60000);
    player.setPlayMode(3);
    list->clearSelection();
    QTRY_COMPARE_WITH_TIMEOUT(lastAnnounced(u"CanPlay"_s), QVariant(false), 60000);
    QCOMPARE(client().property(kPlayer, u"CanPlay"_s), QVariant(false));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(client().call(kPlayer, u"Play"_s).type(), QDBusMessage::ReplyMessage);
    flushEvents();
    QVERIFY(Messages::history().isEmpty());
    QVERIFY(!player.mblnMoveing());
    QVERIFY(playedIds().isEmpty());

    // A row selected can be played alone: said, and done.
    list->topLevelItem(1)->setSelected(true);
    QTRY_COMPARE_WITH_TIMEOUT(lastAnnounced(u"CanPlay"_s), QVariant(true), 60000);
    player.setRepeat(false);
    loadRows(3, u"1"_s);
    list->topLevelItem(1)->setSelected(true);
    QTRY_COMPARE_WITH_TIMEOUT(client().property(kPlayer, u"CanPlay"_s), QVariant(true), 60000);
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(player.ticksPlayed() > 0 && player.startEnabled(), 60000);
    QCOMPARE(playedIds(), QStringList{u"v2"_s});
    QVERIFY(Messages::history().isEmpty());
    waitForStoppedAnnounced();
}

void TestDesktop::nothingStartsBehindAModalWindow_data()
{
    QTest::addColumn<bool>("settings");
    QTest::newRow("the settings window") << true;
    QTest::newRow("a message box") << false;
}

// Behind a modal window the desktop's Play starts nothing, and CanPlay said
// so while it was open.
void TestDesktop::nothingStartsBehindAModalWindow()
{
    QFETCH(bool, settings);
    start();
    PlayerArea& player = m_window->player();
    // Were a list started behind the window, it would end on its own.
    player.setRepeat(false);
    loadRows(1, u"1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(client().property(kPlayer, u"CanPlay"_s), QVariant(true), 60000);
    flushEvents();
    QSignalSpy started(&player, &PlayerArea::playbackStarting);
    // Real modal windows, shown in their own loops.
    Messages::setResponder(nullptr);
    SettingsWindow::setRunner(nullptr);
    const auto restore = qScopeGuard([] {
        Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
        SettingsWindow::setRunner([](SettingsWindow&) {});
    });
    m_signals.changes.clear();

    struct Seen
    {
        bool done = false;
        QString modal;
        QVariant announced;
        QVariant canPlay;
        bool playedBehind = false;
    } seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen.done)
            return;
        seen.done = true;
        seen.modal = QString::fromLatin1(modal->metaObject()->className());
        waitUntil([&] { return lastAnnounced(u"CanPlay"_s).isValid(); }, 60000);
        seen.announced = lastAnnounced(u"CanPlay"_s);
        seen.canPlay = client().property(kPlayer, u"CanPlay"_s);
        client().call(kPlayer, u"PlayPause"_s);
        client().call(kPlayer, u"Play"_s);
        flushEvents();
        seen.playedBehind = started.count() > 0;
        modal->close();
    });
    poll.start();
    QTimer::singleShot(0, m_window.get(), [this, settings] {
        if (settings)
            m_window->bSetteiClick();
        else
            m_window->player().bMvCeckClick(); // the pane shows no video page: a box says so
    });
    QTRY_VERIFY_WITH_TIMEOUT(seen.done && !QApplication::activeModalWidget(), 60000);
    poll.stop();

    QCOMPARE(seen.modal, settings ? u"SettingsWindow"_s : u"QMessageBox"_s);
    QCOMPARE(seen.announced, QVariant(false));
    QCOMPARE(seen.canPlay, QVariant(false));
    QVERIFY(!seen.playedBehind);
    flushEvents();
    QCOMPARE(started.count(), 0);
    QVERIFY(playedIds().isEmpty());
    // Closed, it can play again, and says so.
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.valuesOf(u"CanPlay"_s), (QVariantList{false, true}), 60000);
}

// While the main window takes no input (the favourites' check locks it), a
// list that plays is out of the desktop's reach: it says so, and Pause,
// Next, Stop and the seeks do nothing.
void TestDesktop::nothingActsWhileTheWindowTakesNoInput()
{
    start();
    PlayerArea& player = m_window->player();
    const QStringList can{u"CanPlay"_s, u"CanPause"_s, u"CanGoNext"_s, u"CanSeek"_s};
    struct Seen
    {
        int step = 0;
        QVariantMap locked, unlocked;
        QVariantList announcedLocked, announcedUnlocked;
        int barBefore = -1, barAfter = -1;
        bool paused = true;
        QString title;
    } seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        const auto& now = m_window->media().current();
        if (seen.step != 0 || !now || playedIds().isEmpty())
            return;
        seen.step = 1;
        m_signals.changes.clear();
        m_window->setEnabled(false);
        waitUntil([&] { return lastAnnounced(u"CanPause"_s) == QVariant(false); }, 60000);
        for (const QString& p : can)
            seen.announcedLocked << lastAnnounced(p);
        seen.locked = client().properties(kPlayer);
        seen.barBefore = player.timeBarPosition();
        const QString track = now->trackId;
        client().call(kPlayer, u"Pause"_s);
        client().call(kPlayer, u"PlayPause"_s);
        client().call(kPlayer, u"Next"_s);
        client().call(kPlayer, u"Seek"_s, {qlonglong(100'000'000)});
        client().call(kPlayer, u"SetPosition"_s,
                      {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(200'000'000)});
        client().call(kPlayer, u"Stop"_s);
        flushEvents();
        seen.paused = player.paused();
        seen.barAfter = player.timeBarPosition();
        seen.title = m_window->media().current() ? m_window->media().current()->title : QString();
        m_window->setEnabled(true);
        waitUntil([&] { return lastAnnounced(u"CanPause"_s) == QVariant(true); }, 60000);
        for (const QString& p : can)
            seen.announcedUnlocked << lastAnnounced(p);
        seen.unlocked = client().properties(kPlayer);
        seen.step = 2;
        m_window->media().stop();
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(seen.step == 2 && player.startEnabled(), 60000);
    poll.stop();

    QCOMPARE(seen.announcedLocked, (QVariantList{false, false, false, false}));
    for (const QString& p : can)
        QCOMPARE(seen.locked.value(p), QVariant(false));
    QVERIFY(!seen.paused);
    QCOMPARE(seen.title, u"動画1"_s);
    // Only the clock moved the bar; no seek was told.
    QVERIFY2(seen.barAfter >= seen.barBefore && seen.barAfter < seen.barBefore + 20,
             qPrintable(u"%1 %2"_s.arg(seen.barBefore).arg(seen.barAfter)));
    QVERIFY(m_signals.seeks.isEmpty());
    QCOMPARE(seen.announcedUnlocked, (QVariantList{true, true, true, true}));
    for (const QString& p : can)
        QCOMPARE(seen.unlocked.value(p), QVariant(true));
    QCOMPARE(playedIds(), QStringList{u"v1"_s});
    waitForStoppedAnnounced();
}

// The user's moves of the time bar are jumps the desktop hears of: a key, a
// click on the groove, a drag once where it ends.
void TestDesktop::seekedOnTheUsersMovesOfTheBar()
{
    start();
    PlayerArea& player = m_window->player();
    auto* bar = control<QSlider>(*m_window, "TrackBar1");
    QList<qlonglong> expected;
    bool done = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (done || !m_window->media().current() || playedIds().isEmpty())
            return;
        done = true;
        auto told = [&] { expected << qlonglong(player.timeBarPosition()) * 1'000'000; };
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_PageUp);
        told();
        const int y = bar->height() / 2;
        // A click on the groove puts the handle there; the drag from there
        // is told where it ends.
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 4, y));
        told();
        for (int x = bar->width() / 4; x <= bar->width() * 3 / 4; x += 4)
            QTest::mouseMove(bar, QPoint(x, y));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() * 3 / 4, y));
        told();
        waitUntil([&] { return m_signals.seeks.size() >= expected.size(); }, 60000);
        m_window->media().stop();
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(done && player.startEnabled(), 60000);
    poll.stop();
    QCOMPARE(expected.size(), 3);
    QVERIFY2(expected.at(0) < expected.at(1) && expected.at(1) < expected.at(2),
             qPrintable(u"%1 %2 %3"_s.arg(expected.at(0)).arg(expected.at(1)).arg(expected.at(2))));
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.seeks, expected, 60000);
    waitForStoppedAnnounced();
}

// One row played again and again (a repeat of "選択動画のみ再生") is no new
// row to the desktop: each new start is told as a jump back to 0, and the
// first start is not.
void TestDesktop::seekedWhenARowStartsAgain()
{
    start();
    PlayerArea& player = m_window->player();
    loadRows(3, u"0"_s);
    player.setPlayMode(3);
    player.setRepeat(true);
    control<QTreeWidget>(*m_window, "lvItiran")->topLevelItem(1)->setSelected(true);
    QTRY_COMPARE_WITH_TIMEOUT(client().property(kPlayer, u"CanPlay"_s), QVariant(true), 60000);
    QSignalSpy rows(&player, &PlayerArea::rowStarted);
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (rows.count() >= 3)
            m_window->media().stop();
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(rows.count() >= 3 && player.startEnabled(), 60000);
    poll.stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.seeks.size(), rows.count() - 1, 60000);
    QCOMPARE(m_signals.seeks, QList<qlonglong>(rows.count() - 1, 0));
    for (const QList<QVariant>& r : rows)
        QCOMPARE(r.at(0).toInt(), 1);
    waitForStoppedAnnounced();
}

// A row of 2 s plays in a slot of 5: in the slot's extra seconds the
// position stays at the length, and a SetPosition past it is ignored.
void TestDesktop::positionStopsAtTheLength()
{
    start();
    PlayerArea& player = m_window->player();
    // Ticks long enough to catch the bar in its extra seconds.
    player.playbackTickMs = 1000;
    player.setRepeat(false);
    loadRows(1, u"2"_s);
    struct Seen
    {
        bool done = false;
        int heldBar = -1;
        qlonglong position = -1;
        qlonglong lengthUs = -1;
        int barAfterPast = -1;
        QList<qlonglong> seeksAfterPast;
        int barAfterWithin = -1;
    } seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        const auto& now = m_window->media().current();
        if (seen.done || !now || player.timeBarPosition() < 3)
            return;
        seen.done = true;
        m_window->media().pause();
        seen.heldBar = player.timeBarPosition();
        seen.position = client().property(kPlayer, u"Position"_s).toLongLong();
        seen.lengthUs = client()
                            .property(kPlayer, u"Metadata"_s)
                            .toMap()
                            .value(u"mpris:length"_s)
                            .toLongLong();
        const QVariant track = QVariant::fromValue(QDBusObjectPath(now->trackId));
        client().call(kPlayer, u"SetPosition"_s, {track, qlonglong(4'000'000)});
        client().call(kPlayer, u"SetPosition"_s, {track, qlonglong(2'000'001)});
        flushEvents();
        seen.barAfterPast = player.timeBarPosition();
        // Round trips after the calls: a Seeked they sent has come by now.
        client().property(kPlayer, u"Position"_s);
        seen.seeksAfterPast = m_signals.seeks;
        client().call(kPlayer, u"SetPosition"_s, {track, qlonglong(1'000'000)});
        seen.barAfterWithin = player.timeBarPosition();
        waitUntil([&] { return !m_signals.seeks.isEmpty(); }, 60000);
        m_window->media().stop();
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(seen.done && player.startEnabled(), 60000);
    poll.stop();
    QCOMPARE(seen.lengthUs, 2'000'000);
    QVERIFY2(seen.heldBar > 2, qPrintable(QString::number(seen.heldBar)));
    QCOMPARE(seen.position, 2'000'000);
    QCOMPARE(seen.barAfterPast, seen.heldBar);
    QVERIFY(seen.seeksAfterPast.isEmpty());
    QCOMPARE(seen.barAfterWithin, 1);
    QCOMPARE(m_signals.seeks, QList<qlonglong>{1'000'000});
    waitForStoppedAnnounced();
}

// Calls close together: each Next moves on one row, in turn, however many
// come within one tick of the list.
void TestDesktop::nextsInTurnMoveARowEach_data()
{
    QTest::addColumn<bool>("bus");
    QTest::addColumn<int>("presses");
    QTest::newRow("three Next at once") << true << 3;
    QTest::newRow("SKIP twice") << false << 2;
}

void TestDesktop::nextsInTurnMoveARowEach()
{
    QFETCH(bool, bus);
    QFETCH(int, presses);
    start();
    PlayerArea& player = m_window->player();
    // Rows far longer than the test: none ends by itself.
    loadRows(6, u"3600"_s);
    QSignalSpy rows(&player, &PlayerArea::rowStarted);
    auto* skip = control<QPushButton>(*m_window, "bSKIP");
    QList<QDBusPendingCall> sent;
    int step = 0, tick = 0;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (step == 0 && rows.count() == 1 && skip->isEnabled()) {
            step = 1;
            for (int i = 0; i < presses; ++i) {
                if (bus)
                    sent << m_client.asyncCall(
                        QDBusMessage::createMethodCall(kName, kPath, kPlayer, u"Next"_s));
                else
                    skip->click();
            }
        } else if (step == 1 &&
                   std::all_of(sent.cbegin(), sent.cend(),
                               [](const QDBusPendingCall& c) { return c.isFinished(); })) {
            // Every call was taken: a few ticks on, each has moved the list.
            step = 2;
            tick = player.ticksPlayed();
        } else if (step == 2 && player.ticksPlayed() >= tick + 10) {
            step = 3;
            m_window->media().stop();
        }
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(step == 3 && player.startEnabled(), 60000);
    poll.stop();
    for (const QDBusPendingCall& call : std::as_const(sent))
        QVERIFY(!call.isError());
    QList<int> expected;
    for (int i = 0; i <= presses; ++i)
        expected << i;
    QCOMPARE(rowsStarted(rows), expected);
    waitForStoppedAnnounced();
}

void TestDesktop::loopWritesLeaveTheUsersMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<int>("newMode");
    QTest::addColumn<bool>("newRepeat");
    QTest::addColumn<int>("newSelected");
    QTest::addColumn<int>("savedMode");
    // Track plays the selected row again and again: with none, the row the
    // desktop names. The mode it borrowed is not kept for the next run.
    QTest::newRow("全動画再生, no row: Track")
        << 1 << -1 << QStringList{u"Track"_s} << 3 << true << 0 << 1;
    QTest::newRow("全動画再生, no row: Track, None")
        << 1 << -1 << QStringList{u"Track"_s, u"None"_s} << 1 << false << 0 << 1;
    QTest::newRow("全動画再生, no row: Track, Playlist, None")
        << 1 << -1 << QStringList{u"Track"_s, u"Playlist"_s, u"None"_s} << 1 << false << 0 << 1;
    QTest::newRow("選択動画から再生, row 3: Track, Playlist")
        << 2 << 2 << QStringList{u"Track"_s, u"Playlist"_s} << 2 << true << 2 << 2;
    QTest::newRow("選択動画のみ再生, row 2: Playlist, None")
        << 3 << 1 << QStringList{u"Playlist"_s, u"None"_s} << 3 << false << 1 << 3;
}

// Stopped, a write of repeat goes back with None to the mode the user
// chose, and never leaves Play unable to start.
void TestDesktop::loopWritesLeaveTheUsersMode()
{
    QFETCH(int, mode);
    QFETCH(int, selected);
    QFETCH(QStringList, written);
    QFETCH(int, newMode);
    QFETCH(bool, newRepeat);
    QFETCH(int, newSelected);
    QFETCH(int, savedMode);
    start();
    PlayerArea& player = m_window->player();
    auto* list = control<QTreeWidget>(*m_window, "lvItiran");
    player.setPlayMode(mode);
    player.setRepeat(false);
    list->clearSelection();
    if (selected >= 0)
        list->topLevelItem(selected)->setSelected(true);
    QStringList canPlay;
    for (const QString& w : written) {
        QCOMPARE(set(u"LoopStatus"_s, w).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(client().property(kPlayer, u"LoopStatus"_s).toString(), w);
        canPlay << w + u" "_s + client().property(kPlayer, u"CanPlay"_s).toString();
    }
    QStringList allTrue;
    for (const QString& w : written)
        allTrue << w + u" true"_s;
    QCOMPARE(canPlay, allTrue);
    QCOMPARE(player.playMode(), newMode);
    QCOMPARE(player.repeat(), newRepeat);
    QCOMPARE(m_window->playlist().selectedRow(), newSelected);
    QTRY_COMPARE_WITH_TIMEOUT(lastAnnounced(u"LoopStatus"_s), QVariant(written.last()), 60000);
    QVERIFY(!m_signals.valuesOf(u"CanPlay"_s).contains(false));
    m_window->FormDestroy();
    QVERIFY(TextFile::readLines(m_folder->file(u"etc/config.ini"_s))
                .contains(u"MODE=%1"_s.arg(savedMode)));
}

// A Play taken, then writes: the Play starts as taken, whatever a write
// changed before the list could start.
void TestDesktop::aPlayTakenStaysAfterLaterWrites()
{
    start();
    PlayerArea& player = m_window->player();
    control<QTreeWidget>(*m_window, "lvItiran")->clearSelection();
    QTRY_COMPARE_WITH_TIMEOUT(client().property(kPlayer, u"CanPlay"_s), QVariant(true), 60000);
    auto write = [](const QString& name, const QVariant& value) {
        QDBusMessage m = QDBusMessage::createMethodCall(kName, kPath, kProperties, u"Set"_s);
        m.setArguments({kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
        return m;
    };
    QList<QDBusPendingCall> sent;
    for (const QDBusMessage& m :
         {QDBusMessage::createMethodCall(kName, kPath, kPlayer, u"Play"_s),
          QDBusMessage::createMethodCall(kName, kPath, kPlayer, u"PlayPause"_s),
          write(u"Volume"_s, 0.5), write(u"LoopStatus"_s, u"Track"_s)})
        sent << m_client.asyncCall(m);
    QVariantMap seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!seen.isEmpty() || !player.paused() || !m_window->media().current())
            return;
        seen = client().properties(kPlayer);
        m_window->media().stop();
    });
    poll.start();
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && player.startEnabled() && player.ticksPlayed() > 0,
                             60000);
    poll.stop();
    for (QDBusPendingCall& call : sent) {
        call.waitForFinished();
        QVERIFY(!call.isError());
    }
    QCOMPARE(seen.value(u"PlaybackStatus"_s).toString(), u"Paused"_s);
    QCOMPARE(seen.value(u"Metadata"_s).toMap().value(u"xesam:title"_s).toString(), u"動画1"_s);
    QCOMPARE(seen.value(u"LoopStatus"_s).toString(), u"Track"_s);
    QCOMPARE(seen.value(u"Volume"_s).toDouble(), 0.5);
    waitForStoppedAnnounced();
    QCOMPARE(client().property(kPlayer, u"CanPlay"_s), QVariant(true));
}

void TestDesktop::loopStatusWhileAListPlays_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QString>("before"); // written before Play, if anything
    QTest::addColumn<QString>("during"); // written while the first row plays
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("ends"); // the list ends by itself, else it is stopped
    QTest::newRow("Track repeats the row that plays")
        << 1 << false << QString() << u"Track"_s << QList<int>{0, 0} << false;
    QTest::newRow("None after Track plays on to the end")
        << 1 << false << u"Track"_s << u"None"_s << QList<int>{0, 1, 2} << true;
    QTest::newRow("Playlist after Track plays on and round")
        << 3 << true << QString() << u"Playlist"_s << QList<int>{1, 2, 0} << false;
    QTest::newRow("None in 選択動画のみ再生 ends after the row")
        << 3 << true << QString() << u"None"_s << QList<int>{1} << true;
}

// While a list plays a write of repeat is taken from the row that plays on.
void TestDesktop::loopStatusWhileAListPlays()
{
    QFETCH(int, mode);
    QFETCH(bool, repeat);
    QFETCH(QString, before);
    QFETCH(QString, during);
    QFETCH(QList<int>, expected);
    QFETCH(bool, ends);
    start();
    PlayerArea& player = m_window->player();
    loadRows(3, u"1"_s);
    player.setPlayMode(mode);
    player.setRepeat(repeat);
    // "選択動画のみ再生" plays the second row; the whole list starts with none.
    auto* list = control<QTreeWidget>(*m_window, "lvItiran");
    list->clearSelection();
    if (mode == 3)
        list->topLevelItem(1)->setSelected(true);
    if (!before.isEmpty())
        QCOMPARE(set(u"LoopStatus"_s, before).type(), QDBusMessage::ReplyMessage);
    QSignalSpy rows(&player, &PlayerArea::rowStarted);
    QString answered, readBack;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (rows.count() == 1 && answered.isEmpty()) {
            const QDBusMessage reply = set(u"LoopStatus"_s, during);
            answered = reply.type() == QDBusMessage::ReplyMessage ? u"taken"_s : reply.errorName();
            readBack = client().property(kPlayer, u"LoopStatus"_s).toString();
        }
        // Stopped once it has shown enough, or played more than it should.
        if (rows.count() >= expected.size() + (ends ? 1 : 0))
            m_window->media().stop();
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(rows.count() > 0 && player.startEnabled(), 60000);
    poll.stop();
    QCOMPARE(answered, u"taken"_s);
    QCOMPARE(readBack, during);
    QCOMPARE(rowsStarted(rows), expected);
    waitForStoppedAnnounced();
    QCOMPARE(client().property(kPlayer, u"LoopStatus"_s).toString(), during);
    QCOMPARE(lastAnnounced(u"LoopStatus"_s), QVariant(during));
}

void TestDesktop::aPausedRowGoesStraightToStopped_data()
{
    QTest::addColumn<bool>("bus");
    QTest::newRow("Stop") << true;
    QTest::newRow("the stop button") << false;
}

// A paused row that is stopped is told as stopped, not as playing first.
void TestDesktop::aPausedRowGoesStraightToStopped()
{
    QFETCH(bool, bus);
    start();
    PlayerArea& player = m_window->player();
    int step = 0;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (step == 0 && lastAnnounced(u"PlaybackStatus"_s) == QVariant(u"Playing"_s)) {
            step = 1;
            client().call(kPlayer, u"Pause"_s);
        } else if (step == 1 && lastAnnounced(u"PlaybackStatus"_s) == QVariant(u"Paused"_s)) {
            step = 2;
            if (bus)
                client().call(kPlayer, u"Stop"_s);
            else
                control<QPushButton>(*m_window, "b2")->click();
        }
    });
    poll.start();
    m_signals.changes.clear();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(step == 2 && player.startEnabled(), 60000);
    poll.stop();
    waitForStoppedAnnounced();
    QCOMPARE(m_signals.valuesOf(u"PlaybackStatus"_s),
             (QVariantList{u"Playing"_s, u"Paused"_s, u"Stopped"_s}));
}

// A rate of 0.0 is Pause, as the standard asks; the rate stays 1.0.
void TestDesktop::rateZeroPauses()
{
    start();
    PlayerArea& player = m_window->player();
    QString answered;
    bool paused = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!answered.isEmpty() || !m_window->media().current())
            return;
        const QDBusMessage reply = set(u"Rate"_s, 0.0);
        answered = reply.type() == QDBusMessage::ReplyMessage ? u"taken"_s : reply.errorName();
        paused = player.paused();
        m_window->media().stop();
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty() && player.startEnabled(), 60000);
    poll.stop();
    QCOMPARE(answered, u"taken"_s);
    QVERIFY(paused);
    QCOMPARE(client().property(kPlayer, u"Rate"_s).toDouble(), 1.0);
    waitForStoppedAnnounced();
}

void TestDesktop::writesRefusedWhereNothingActs_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("behind a box: volume") << u"box"_s << u"Volume"_s << QVariant(0.3);
    QTest::newRow("behind a box: repeat") << u"box"_s << u"LoopStatus"_s << QVariant(u"Track"_s);
    QTest::newRow("window locked: volume") << u"locked"_s << u"Volume"_s << QVariant(0.3);
    QTest::newRow("window locked: repeat") << u"locked"_s << u"LoopStatus"_s << QVariant(u"None"_s);
    QTest::newRow("no rows: Track") << u"empty"_s << u"LoopStatus"_s << QVariant(u"Track"_s);
}

// A write that cannot be taken now is answered with an error, so the
// caller is not told of a change that never came; nothing changes.
void TestDesktop::writesRefusedWhereNothingActs()
{
    QFETCH(QString, where);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    start();
    PlayerArea& player = m_window->player();
    if (where == u"empty"_s)
        m_window->playlist().bCLSClick();
    const QVariantMap before = client().properties(kPlayer);
    const int mode = player.playMode();
    const bool repeat = player.repeat();
    QDBusMessage reply;
    if (where == u"box"_s) {
        behindABox([&](QWidget*) { reply = set(property, value); });
    } else if (where == u"locked"_s) {
        m_window->setEnabled(false);
        reply = set(property, value);
        m_window->setEnabled(true);
    } else {
        reply = set(property, value);
    }
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), u"io.github.pocoplay.Error.NotNow"_s);
    const QVariantMap after = client().properties(kPlayer);
    for (const char* name : {"Volume", "LoopStatus", "CanPlay"})
        QCOMPARE(after.value(QLatin1String(name)), before.value(QLatin1String(name)));
    QCOMPARE(player.playMode(), mode);
    QCOMPARE(player.repeat(), repeat);
}

// Quit is the window's close box, which a box of the program holds off:
// it says so beforehand, and the box stays for its answer.
void TestDesktop::quitWaitsForTheBoxesAnswer()
{
    start();
    struct Seen
    {
        QVariant canQuit;
        QVariant announced;
        int answer = -1;
        bool boxStayed = false;
    } seen;
    behindABox([&](QWidget* box) {
        waitUntil([&] { return !m_signals.rootChanges.isEmpty(); }, 60000);
        seen.announced = m_signals.rootChanges.isEmpty()
                             ? QVariant()
                             : m_signals.rootChanges.last().value(u"CanQuit"_s);
        seen.canQuit = client().property(kRoot, u"CanQuit"_s);
        seen.answer = client().call(kRoot, u"Quit"_s).type();
        flushEvents();
        seen.boxStayed = QApplication::activeModalWidget() == box && m_window->isVisible();
    });
    QCOMPARE(seen.announced, QVariant(false));
    QCOMPARE(seen.canQuit, QVariant(false));
    QCOMPARE(seen.answer, int(QDBusMessage::ReplyMessage));
    QVERIFY(seen.boxStayed);
    flushEvents();
    QVERIFY(m_window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.rootChanges.size(), 2, 60000);
    QCOMPARE(m_signals.rootChanges.last().value(u"CanQuit"_s), QVariant(true));
    QCOMPARE(client().property(kRoot, u"CanQuit"_s), QVariant(true));
}

void TestDesktop::mediaKeysActAsTheButtons()
{
    start();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QStringList rowsSeen;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        // Each key once the row's player page was asked for.
        const auto& now = m_window->media().current();
        if (!now || rowsSeen.contains(now->title) ||
            !playedIds().contains(now->url.section(u'=', -1)))
            return;
        rowsSeen << now->title;
        pressKey(m_window.get(), rowsSeen.size() == 1 ? Qt::Key_MediaNext : Qt::Key_MediaStop);
    });
    poll.start();
    pressKey(m_window.get(), Qt::Key_MediaPlay);
    QTRY_VERIFY_WITH_TIMEOUT(rowsSeen.size() == 2 && m_window->player().startEnabled(), 60000);
    poll.stop();
    QCOMPARE(rowsSeen, (QStringList{u"動画1"_s, u"動画2"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(playedIds(), (QStringList{u"v1"_s, u"v2"_s}), 60000);

    // After the stop the play/pause key starts again at the stopped row; then
    // it pauses that row and plays it on where it was; the pause key only
    // pauses; the stop key stops a paused row.
    m_site->clearRequests();
    disconnect(&poll, nullptr, this, nullptr);
    PlayerArea& player = m_window->player();
    int step = 0, heldAt = -1, heldTick = 0;
    QStringList seen;
    connect(&poll, &QTimer::timeout, this, [&] {
        const auto& now = m_window->media().current();
        if (!now || !playedIds().contains(now->url.section(u'=', -1)))
            return;
        switch (step) {
        case 0: // the stopped row plays a few seconds
            if (seen.isEmpty())
                seen << now->title;
            if (player.timeBarPosition() < 2)
                return;
            pressKey(m_window.get(), Qt::Key_MediaTogglePlayPause);
            seen << (player.paused() ? u"paused"_s : u"playing"_s);
            pressKey(m_window.get(), Qt::Key_MediaPause);
            seen << (player.paused() ? u"paused"_s : u"playing"_s);
            heldAt = player.timeBarPosition();
            heldTick = player.ticksPlayed();
            step = 1;
            return;
        case 1: // held for ten ticks
            if (player.ticksPlayed() < heldTick + 10)
                return;
            seen << QString::number(player.timeBarPosition() - heldAt);
            pressKey(m_window.get(), Qt::Key_MediaTogglePlayPause);
            seen << (player.paused() ? u"paused"_s : u"playing"_s);
            step = 2;
            return;
        case 2: // plays on from there
            if (player.timeBarPosition() <= heldAt)
                return;
            seen << QString::number(player.timeBarPosition() - heldAt);
            pressKey(m_window.get(), Qt::Key_MediaPause);
            seen << (player.paused() ? u"paused"_s : u"playing"_s);
            pressKey(m_window.get(), Qt::Key_MediaStop);
            step = 3;
            return;
        }
    });
    poll.start();
    pressKey(m_window.get(), Qt::Key_MediaTogglePlayPause);
    QTRY_VERIFY_WITH_TIMEOUT(step == 3 && player.startEnabled(), 60000);
    poll.stop();
    // Held to the second, and on within one tick.
    QCOMPARE(seen, (QStringList{u"動画2"_s, u"paused"_s, u"paused"_s, u"0"_s, u"playing"_s, u"1"_s,
                                u"paused"_s}));
    // The same page went on: no row or page was asked for again.
    QCOMPARE(playedIds(), QStringList{u"v2"_s});
}

void TestDesktop::mediaKeysOff()
{
    start(u"[pocoplay]\nMEDIAKEYS=0"_s);
    QVERIFY(!m_window->context().settings.mediaKeys);
    // The desktop sends its media keys through the entry: no keys, no entry.
    QVERIFY(!m_window->mpris());
    QVERIFY(!nameOnBus(m_client, kName));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    pressKey(m_window.get(), Qt::Key_MediaPlay);
    QTest::qWait(300);
    QVERIFY(m_window->player().startEnabled());
    QVERIFY(playedIds().isEmpty());
}

void TestDesktop::newUploadsAreAnnouncedOnce_data()
{
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    QTest::newRow("one newer") << QStringList{u"2020/01/01\t音楽チャンネル\tUCa"_s} << false
                               << u"音楽チャンネル"_s;
    QTest::newRow("seven newer: five named, the rest counted; no date before is no upload")
        << QStringList{u"2020/01/01\tA\tUCa"_s, u"2020/01/02\tB\tUCb"_s, u"2020/01/03\tC\tUCc"_s,
                       u"2020/01/04\tD\tUCd"_s, u"2020/01/05\tE\tUCe"_s, u"2020/01/06\tF\tUCf"_s,
                       u"2020/01/07\tG\tUCg"_s, u"\tImported\tUCi"_s}
        << false << u"G\nF\nE\nD\nC\nほか 2 チャンネル"_s;
    QTest::newRow("a server that reads markup gets the names escaped")
        << QStringList{u"2020/01/01\tTom & <i>Jerry</i>\tUCa"_s} << true
        << u"Tom &amp; &lt;i&gt;Jerry&lt;/i&gt;"_s;
}

void TestDesktop::newUploadsAreAnnouncedOnce()
{
    QFETCH(QStringList, channels);
    QFETCH(bool, markup);
    QFETCH(QString, body);
    m_notices.markup = markup;
    writeChannels(channels);
    start();
    // Registered just now: its first check finds no upload of it.
    m_fav->addChannel(u"2020/01/01"_s, u"登録したて"_s, u"UCnew"_s);

    m_site->setBehaviour(u"/feeds/videos.xml"_s, feedDated(u"2030-01-01"_s));
    runUpdateCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_notices.received.size(), 1, 60000);
    const FakeNotifications::Notice n = m_notices.received.first();
    QCOMPARE(n.appName, u"ポコポコPlayer"_s);
    QCOMPARE(n.replacesId, 0u);
    QCOMPARE(n.icon, u"pocoplay"_s);
    QCOMPARE(n.summary, u"新しい動画があります"_s);
    QCOMPARE(n.body, body);
    QVERIFY(n.actions.isEmpty());
    QCOMPARE(n.hints.value(u"desktop-entry"_s).toString(), u"pocoplay"_s);
    QCOMPARE(n.hints.value(u"urgency"_s).metaType(), QMetaType::fromType<uchar>());
    // Normal urgency: at low urgency the shells show no banner and keep no history.
    QCOMPARE(n.hints.value(u"urgency"_s).value<uchar>(), uchar(1));
    QCOMPARE(n.timeout, -1);
    QVERIFY(Messages::history().isEmpty());
}

void TestDesktop::aCheckWithoutNewsSaysNothing()
{
    writeChannels({u"2020/01/01\tA\tUCa"_s});
    start();
    m_fav->addChannel(u"2020/01/01"_s, u"登録したて"_s, u"UCnew"_s);
    m_site->setBehaviour(u"/feeds/videos.xml"_s, feedDated(u"2030-01-01"_s));
    runUpdateCheck();
    // The same dates again are no news; a failing feed neither.
    runUpdateCheck();
    FakeBehaviour missing;
    missing.status = 404;
    m_site->setBehaviour(u"/feeds/videos.xml"_s, missing);
    runUpdateCheck();
    // From its second check on, the registered channel counts as any other.
    m_site->setBehaviour(u"/feeds/videos.xml"_s, feedDated(u"2031-01-01"_s));
    runUpdateCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_notices.received.size(), 2, 60000);
    QCOMPARE(m_notices.received.first().body, u"A"_s);
    QStringList later = m_notices.received.last().body.split(u'\n');
    later.sort();
    QCOMPARE(later, (QStringList{u"A"_s, u"登録したて"_s}));
}

// Where the server takes actions, the notice has a default action: a click
// on it opens the favourite window. Another program's notice does not.
void TestDesktop::aClickOnTheNoticeOpensTheFavourites()
{
    m_notices.actions = true;
    writeChannels({u"2020/01/01\tA\tUCa"_s});
    start();
    m_site->setBehaviour(u"/feeds/videos.xml"_s, feedDated(u"2030-01-01"_s));
    runUpdateCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_notices.received.size(), 1, 60000);
    QCOMPARE(m_notices.received.first().actions,
             (QStringList{u"default"_s, u"お気に入りチャンネルを開く"_s}));
    m_fav->hide();
    const uint ours = 1; // the stand-in numbers its notices from 1
    Q_EMIT m_notices.ActionInvoked(ours + 100, u"default"_s);
    Q_EMIT m_notices.ActionInvoked(ours, u"other"_s);
    QTest::qWait(300);
    QVERIFY(!m_fav->isVisible());
    Q_EMIT m_notices.ActionInvoked(ours, u"default"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_fav->isVisible(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy(), 120000);
}

// A click on the notice while a box of the program is open opens nothing
// behind it, and starts no check there.
void TestDesktop::aClickOnTheNoticeBehindAModalWindow()
{
    m_notices.actions = true;
    writeChannels({u"2020/01/01\tA\tUCa"_s});
    start();
    m_site->setBehaviour(u"/feeds/videos.xml"_s, feedDated(u"2030-01-01"_s));
    runUpdateCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_notices.received.size(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy(), 120000);
    m_fav->hide();
    Messages::setResponder(nullptr);
    const auto restore = qScopeGuard(
        [] { Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; }); });
    bool done = false, openedBehind = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || done)
            return;
        done = true;
        Q_EMIT m_notices.ActionInvoked(1, u"default"_s); // the stand-in numbers its notices from 1
        openedBehind = waitUntil([&] { return m_fav->isVisible(); }, 2000);
        modal->close();
    });
    poll.start();
    QTimer::singleShot(0, m_window.get(), [this] { m_window->player().bMvCeckClick(); });
    QTRY_VERIFY_WITH_TIMEOUT(done && !QApplication::activeModalWidget(), 60000);
    poll.stop();
    QVERIFY(!openedBehind);
    QVERIFY(!m_fav->isVisible());
}

void TestDesktop::noticesOff()
{
    writeChannels({u"2020/01/01\tA\tUCa"_s});
    start(u"[pocoplay]\nNOTIFY=0"_s);
    m_site->setBehaviour(u"/feeds/videos.xml"_s, feedDated(u"2030-01-01"_s));
    runUpdateCheck();
    QTest::qWait(500);
    QVERIFY(m_notices.received.isEmpty());
    // The media player entry does not depend on the notices.
    QVERIFY(nameOnBus(m_client, kName));
}

void TestDesktop::noNoticeServerNothingFails()
{
    QVERIFY(m_noticeBus.unregisterService(u"org.freedesktop.Notifications"_s));
    writeChannels({u"2020/01/01\tA\tUCa"_s});
    start();
    m_site->setBehaviour(u"/feeds/videos.xml"_s, feedDated(u"2030-01-01"_s));
    runUpdateCheck();
    QTest::qWait(500);
    QVERIFY(m_notices.received.isEmpty());
    QVERIFY(Messages::history().isEmpty());
    QVERIFY(m_window->isEnabled());
    QCOMPARE(m_fav->lvItiran->topLevelItem(0)->text(0), u"2030/01/01"_s);
    QVERIFY(m_noticeBus.registerService(u"org.freedesktop.Notifications"_s));
}

// A server that says what it takes only after the wait (one still starting)
// gets the notice all the same: plain text, which every server shows, and
// the click, which one without actions ignores. Its late answer sends no
// second notice, and nothing waits for it meanwhile.
void TestDesktop::aSlowNoticeServerStillGetsTheNotice()
{
    m_notices.markup = true;
    m_notices.actions = true;
    m_notices.holdCapabilities = true;
    DesktopNotifier notifier(QDBusConnection::sessionBus());
    notifier.capabilitiesWaitMs = 100;
    QSignalSpy clicks(&notifier, &DesktopNotifier::favouritesRequested);
    notifier.announceNewUploads({u"Tom & <i>Jerry</i>"_s});
    QTRY_COMPARE_WITH_TIMEOUT(m_notices.received.size(), 1, 60000);
    const FakeNotifications::Notice n = m_notices.received.first();
    QCOMPARE(n.summary, u"新しい動画があります"_s);
    QCOMPARE(n.body, u"Tom & <i>Jerry</i>"_s);
    QCOMPARE(n.actions, (QStringList{u"default"_s, u"お気に入りチャンネルを開く"_s}));
    QCOMPARE(n.hints.value(u"urgency"_s).value<uchar>(), uchar(1));
    QCOMPARE(m_notices.heldCapabilities.size(), 1);

    // The answer comes at last; the next notice's answer comes after it on
    // the same connection, so by that notice the late one has been heard.
    QVERIFY(m_noticeBus.send(m_notices.heldCapabilities.takeFirst().createReply(m_notices.capabilities())));
    m_notices.holdCapabilities = false;
    notifier.announceNewUploads({u"B & C"_s});
    QTRY_COMPARE_WITH_TIMEOUT(m_notices.received.size(), 2, 60000);
    QCOMPARE(m_notices.received.last().body, u"B &amp; C"_s);

    // A click on the first opens the favourites as on any other.
    Q_EMIT m_notices.ActionInvoked(1, u"default"_s); // the stand-in numbers its notices from 1
    QTRY_COMPARE_WITH_TIMEOUT(clicks.size(), 1, 60000);
}

void TestDesktop::shortcutsMoveTheFocus_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("name");
    QTest::newRow("Ctrl+F: the keyword box") << QKeySequence(Qt::CTRL | Qt::Key_F) << u"eKwd"_s;
    QTest::newRow("Ctrl+L: the address box") << QKeySequence(Qt::CTRL | Qt::Key_L) << u"eURL"_s;
    QTest::newRow("F6: the address box") << QKeySequence(Qt::Key_F6) << u"eURL"_s;
}

void TestDesktop::shortcutsMoveTheFocus()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, name);
    start();
    control<KeyEdit>(*m_window, "eKwd")->setText(u"ピアノ"_s);
    control<KeyEdit>(*m_window, "eURL")->setText(u"https://example.invalid/"_s);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    control<QTreeWidget>(*m_window, "lvItiran")->setFocus();
    QTest::keySequence(m_window.get(), keys);
    auto* target = control<KeyEdit>(*m_window, name.toLatin1().constData());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(target), 60000);
    // Selected whole, so typing replaces it.
    QCOMPARE(target->selectedText(), target->text());
}

void TestDesktop::pageKeysActAsTheirButtons()
{
    start();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    Navigator& n = m_window->navigator();
    const QString first = m_site->httpsBase() + u"/watch?v=v1"_s;
    const QString second = m_site->httpsBase() + u"/watch?v=v2"_s;
    open(first);
    open(second);
    QTest::keyClick(m_window.get(), Qt::Key_Left, Qt::AltModifier);
    arrive(first);
    QTest::keyClick(m_window.get(), Qt::Key_Right, Qt::AltModifier);
    arrive(second);
    m_site->clearRequests();
    QTest::keyClick(m_window.get(), Qt::Key_F5);
    QVERIFY(m_site->waitForRequest(u"/watch"_s, 15000));
    QCOMPARE(m_site->requestsTo(u"/watch"_s).first().query.queryItemValue(u"v"_s), u"v2"_s);

    // Escape stops a page that does not come.
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(u"/pages/never"_s, stall);
    m_site->clearRequests();
    n.Navigate(m_site->httpsBase() + u"/pages/never"_s);
    QVERIFY(m_site->waitForRequest(u"/pages/never"_s, 15000));
    QSignalSpy ended(n.WebBrowser1(), &BrowserPane::downloadComplete);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(ended.wait(10000));
}

void TestDesktop::noPageKeyWhileAListPlays()
{
    start();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    Navigator& n = m_window->navigator();
    open(m_site->httpsBase() + u"/watch?v=v1"_s);
    open(m_site->httpsBase() + u"/watch?v=v2"_s);
    m_site->clearRequests();
    bool keyword = false;
    QString during;
    QString after;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!m_window->media().current() || !during.isEmpty())
            return;
        // Wait for the player page, so a reload or a move back would show.
        if (!n.LocationURL().contains(u"/embed/"_s))
            return;
        during = n.LocationURL();
        for (const auto& [key, mods] :
             {std::pair{Qt::Key_F5, Qt::NoModifier}, std::pair{Qt::Key_Left, Qt::AltModifier},
              std::pair{Qt::Key_Right, Qt::AltModifier}, std::pair{Qt::Key_Escape, Qt::NoModifier}})
            QTest::keyClick(m_window.get(), key, mods);
        // The keyword box stays open during playback, and so its key.
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        keyword = QApplication::focusWidget() == control<KeyEdit>(*m_window, "eKwd");
        QTest::qWait(500);
        after = n.LocationURL();
        m_window->media().stop();
    });
    poll.start();
    m_window->media().play();
    QTRY_VERIFY_WITH_TIMEOUT(!during.isEmpty() && m_window->player().startEnabled(), 60000);
    poll.stop();
    QVERIFY2(during.contains(u"/embed/v1"_s), qPrintable(during));
    QCOMPARE(after, during);
    QCOMPARE(playedIds(), QStringList{u"v1"_s}); // no reload
    QVERIFY(m_site->requestsTo(u"/watch"_s).isEmpty());
    QVERIFY(keyword);
}

void TestDesktop::toolTipsShowTheShortcuts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keys");
    QTest::newRow("keyword box") << u"eKwd"_s << u"Ctrl+F"_s;
    QTest::newRow("address box") << u"eURL"_s << u"Ctrl+L, F6"_s;
    QTest::newRow("reload") << u"bRef"_s << u"F5"_s;
    QTest::newRow("back") << u"bBack"_s << u"Alt+←"_s;
    QTest::newRow("forward") << u"bGo"_s << u"Alt+→"_s;
    QTest::newRow("stop loading") << u"bStop"_s << u"Esc"_s;
    QTest::newRow("time bar: pause") << u"TrackBar1"_s << u"Space, Ctrl+P で一時停止/再開"_s;
    QTest::newRow("pause button") << u"bPause"_s << u"Ctrl+P"_s;
    QTest::newRow("play list: pause")
        << u"lvItiran"_s << u"Enter でこの動画から再生, Space, Ctrl+P で一時停止/再開"_s;
}

void TestDesktop::toolTipsShowTheShortcuts()
{
    QFETCH(QString, name);
    QFETCH(QString, keys);
    start();
    const QString tip = control<QWidget>(*m_window, name.toLatin1().constData())->toolTip();
    QVERIFY2(tip.endsWith(u" ("_s + keys + u')'), qPrintable(tip));
}

void TestDesktop::theClockGoesOnBehindABox_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("rowsGoOn");
    // A long row plays on; rows of no length end behind the box, and the
    // next ones start.
    QTest::newRow("the row's time") << u"300"_s << false;
    QTest::newRow("the next rows") << u"0"_s << true;
}

// A box the program opens while a list plays (a handler's question, the
// box of an error) holds neither the row's time nor the next row: the
// entry that says Playing says where the list is.
void TestDesktop::theClockGoesOnBehindABox()
{
    QFETCH(QString, length);
    QFETCH(bool, rowsGoOn);
    start();
    PlayerArea& player = m_window->player();
    player.setRepeat(true);
    loadRows(3, length);
    // A real box, shown in its own loop.
    Messages::setResponder(nullptr);
    const auto restore =
        qScopeGuard([] { Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; }); });
    QSignalSpy rows(&player, &PlayerArea::rowStarted);
    auto position = [this] { return client().property(kPlayer, u"Position"_s).toLongLong(); };
    struct Seen
    {
        bool asked = false;
        bool done = false;
        qlonglong positionAtBox = -1;
        qlonglong positionBehind = -1;
        qsizetype rowsAtBox = -1;
        qsizetype rowsBehind = -1;
        QVariant status;
    } seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (seen.done || !m_window->media().current() || player.ticksPlayed() == 0)
            return;
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            if (!std::exchange(seen.asked, true))
                QTimer::singleShot(0, m_window.get(), [] { Messages::notice(u"保存できませんでした."_s); });
            return;
        }
        seen.done = true;
        seen.positionAtBox = position();
        seen.rowsAtBox = rows.count();
        // Each tick is a second of the bar.
        waitUntil(
            [&] {
                return rowsGoOn ? rows.count() >= seen.rowsAtBox + 2 : position() >= seen.positionAtBox + 3'000'000;
            },
            30000);
        seen.positionBehind = position();
        seen.rowsBehind = rows.count();
        seen.status = client().property(kPlayer, u"PlaybackStatus"_s);
        box->close();
        m_window->media().stop();
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(seen.done && player.startEnabled(), 60000);
    poll.stop();
    if (rowsGoOn)
        QVERIFY2(seen.rowsBehind >= seen.rowsAtBox + 2, qPrintable(u"%1 %2"_s.arg(seen.rowsAtBox).arg(seen.rowsBehind)));
    else
        QVERIFY2(seen.positionBehind >= seen.positionAtBox + 3'000'000,
                 qPrintable(u"%1 %2"_s.arg(seen.positionAtBox).arg(seen.positionBehind)));
    QCOMPARE(seen.status, QVariant(u"Playing"_s));
    waitForStoppedAnnounced();
}

void TestDesktop::aFollowedRowIsAsLongAsItsVideo_data()
{
    QTest::addColumn<QString>("length"); // as the list holds it
    QTest::addColumn<QString>("video");
    QTest::addColumn<int>("seconds"); // the video's own length
    QTest::newRow("a list longer than its video") << u"20"_s << u"fsPlayEnd03"_s << 3;
    QTest::newRow("a list shorter than its video") << u"3"_s << u"fsPlayEnd05"_s << 5;
}

// Following the player, the entry's length is the video's once the player
// is heard, and its position runs up to it. Until then the slot's clock
// moved the bar: its jump to the player's own time is told as a seek.
void TestDesktop::aFollowedRowIsAsLongAsItsVideo()
{
    QFETCH(QString, length);
    QFETCH(QString, video);
    QFETCH(int, seconds);
    start(u"[pocoplay]\nFOLLOWEND=1"_s);
    PlayerArea& player = m_window->player();
    // Ticks the player is heard within, and slots longer than that; a page
    // that comes late gives the clock some to run before it.
    player.playbackTickMs = 500;
    FakeBehaviour late;
    late.useBuiltIn = true;
    late.delayMs = 700;
    m_site->setBehaviour(u"/embed/"_s + video, late);
    player.setRepeat(false);
    showPlayRows(*m_window, *m_folder, {{video, length}});
    const qint64 lengthUs = qint64(seconds) * 1'000'000;
    struct Seen
    {
        int clockBar = -1;        // the furthest the clock took the bar
        qlonglong lengthRead = -1; // once followed
        qlonglong furthest = -1;   // Position read while followed
    } seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!m_window->media().current())
            return;
        if (player.timeBarMaximum() != seconds) {
            seen.clockBar = std::max(seen.clockBar, player.timeBarPosition());
            return;
        }
        if (seen.lengthRead < 0)
            seen.lengthRead = client().property(kPlayer, u"Metadata"_s).toMap().value(u"mpris:length"_s).toLongLong();
        if (player.timeBarPosition() >= seconds - 1)
            seen.furthest = std::max(seen.furthest, client().property(kPlayer, u"Position"_s).toLongLong());
    });
    poll.start();
    client().call(kPlayer, u"Play"_s);
    QTRY_VERIFY_WITH_TIMEOUT(player.ticksPlayed() > 0 && player.startEnabled(), 60000);
    poll.stop();
    QCOMPARE(seen.lengthRead, lengthUs);
    bool told = false;
    for (const QVariant& m : m_signals.valuesOf(u"Metadata"_s))
        told = told || m.toMap().value(u"mpris:length"_s).toLongLong() == lengthUs;
    QVERIFY(told);
    QVERIFY2(seen.furthest >= qlonglong(seconds - 1) * 1'000'000, qPrintable(QString::number(seen.furthest)));
    // The player starts at 0 s, heard a tick or more after the clock began.
    QVERIFY2(seen.clockBar >= 1, qPrintable(QString::number(seen.clockBar)));
    QTRY_VERIFY_WITH_TIMEOUT(!m_signals.seeks.isEmpty(), 60000);
    QVERIFY2(m_signals.seeks.first() < qlonglong(seen.clockBar) * 1'000'000,
             qPrintable(u"%1 %2"_s.arg(m_signals.seeks.first()).arg(seen.clockBar)));
    waitForStoppedAnnounced();
}

int main(int argc, char** argv)
{
    prepareGuiTestEnvironment();
    // Before anything connects: the window uses the session bus, and this
    // process's session bus is the test's own.
    PrivateBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "no private bus: %s\n", qPrintable(bus.error()));
        return 1;
    }
    g_busAddress = bus.address();
    QApplication app(argc, argv);
    TestDesktop test;
    return runGuiTest(argc, argv, &test);
}

#include "tst_desktop.moc"
