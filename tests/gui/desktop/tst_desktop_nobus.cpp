// Without a session bus (none is where the address points) the program runs
// as before, silently: no media player entry, no notices, no message, no
// warning; the keys still work.
#include "app/mainwindow.h"
#include "desktop/mediacontrol.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "config/playlistfile.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDesktopWithoutBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsAndPlaysWithoutAnEntry();
    void newUploadsWithoutABusSayNothing();

private:
    void start();
    QStringList playedIds() const;

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TfrmFevChannel> m_fav;
    QString m_savedCwd;
};

void TestDesktopWithoutBus::initTestCase()
{
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
}

void TestDesktopWithoutBus::init()
{
    // Whatever the bus library would say about the missing bus is a fault.
    QTest::failOnWarning(QRegularExpression(u"(?i)d-?bus|mpris|notif"_s));
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site, u"[api]\nkeys=testkey"_s);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
}

void TestDesktopWithoutBus::cleanup()
{
    if (m_window)
        m_window->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestDesktopWithoutBus::start()
{
    m_window = startWindow(*m_folder);
    m_window->player().playbackTickMs = 50;
    m_fav = std::make_unique<TfrmFevChannel>(m_window->context(), m_window->navigator());
    m_window->setFavouriteWindow(m_fav.get());
    m_fav->FormCreate();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QStringList TestDesktopWithoutBus::playedIds() const
{
    QStringList ids;
    for (const FakeRequest& r : m_site->requests()) {
        if (r.path.startsWith(u"/embed/"_s))
            ids << r.path.mid(7);
    }
    return ids;
}

void TestDesktopWithoutBus::startsAndPlaysWithoutAnEntry()
{
    start();
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)),
                         {u"動画1\tv1\tch\tUC\t300"_s, u"動画2\tv2\tch\tUC\t300"_s});
    m_window->playlist().Read_MovieList();
    QVERIFY(!m_window->mpris());
    QVERIFY(m_window->context().settings.mediaKeys);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The keys need no bus.
    bool stopped = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (stopped || !m_window->media().current() || playedIds().isEmpty())
            return;
        stopped = true;
        QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key_MediaStop, QString(),
                            Qt::NoModifier);
    });
    poll.start();
    QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key_MediaPlay, QString(), Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(stopped && m_window->player().startEnabled(), 60000);
    poll.stop();
    QTRY_COMPARE_WITH_TIMEOUT(playedIds(), QStringList{u"v1"_s}, 60000);
    QVERIFY(Messages::history().isEmpty());
}

void TestDesktopWithoutBus::newUploadsWithoutABusSayNothing()
{
    QDir(m_folder->path()).mkpath(u"etc/channel"_s);
    TextFile::writeLines(m_folder->file(u"etc/channel/channel.lst"_s), {u"2020/01/01\tA\tUCa"_s});
    start();
    FakeBehaviour feed;
    feed.headers = {{"Content-Type", "application/atom+xml; charset=UTF-8"}};
    feed.body = "<?xml "
                "version=\"1.0\"?><feed><entry><published>2030-01-01T00:00:00+00:00</published></"
                "entry></feed>";
    m_site->setBehaviour(u"/feeds/videos.xml"_s, feed);
    m_fav->bChRefreshClick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy(), 120000);
    QCOMPARE(m_fav->lvItiran->topLevelItem(0)->text(0), u"2030/01/01"_s);
    QTest::qWait(300);
    QVERIFY(m_window->isEnabled());
    QVERIFY(Messages::history().isEmpty());
}

POCOPLAY_GUI_TEST_MAIN(TestDesktopWithoutBus)
#include "tst_desktop_nobus.moc"
