// Every place the program makes a request, under every way a server can fail:
// the request must end in that place's failure path within the client's
// time-out, leave the windows usable and leave no file behind.
#include "peers.h"
#include "site/searchquota.h"
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "base/apperror.h"
#include "ui/clicklabel.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "config/playlistfile.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

enum class Site {
    WarmUp,       // the request FormCreate makes and discards
    Advert,       // dsp_Kokoku
    Search,       // bYkensakuClick / GetMv, its first page
    LaterPage,    // GetMv, the pages after the first
    Details,      // bAddListClick
    Registration, // the channel offer after an add
    UpdateCheck,  // bFevChClick / bChRefreshClick
    FeedPage,     // ShowXml
    Startup,      // timerSupTimer: usage report and silent version check
    VersionCheck, // lblVerClick
    PageWait,     // WaitNavigate
};

enum class Fault {
    Refused,
    Stall,
    Reset,
    Moved,
    NotFound,
    ServerError,
    Empty,
    Huge,
    BadUtf8,
    Untrusted,
    Drip
};

// The time-out the tests give both clients and the page wait; a stalled
// request must end near it, not near the program's 30 s.
constexpr int kClientTimeoutMs = 1500;
// The limit on a whole request, which a server that drips a byte at a time
// (more often than the read time-out) meets instead.
constexpr int kClientTotalMs = 3000;
constexpr int kDripIntervalMs = 400;
constexpr int kPageTimeoutMs = 2000;
// Room for the clients' once-a-second time-out check and a loaded machine.
constexpr int kMarginMs = 10000;
// The version check sets its own read time-out on every check (30 s in the
// program), shortened here like the clients'.
constexpr int kVersionCheckTimeoutMs = kClientTimeoutMs;
constexpr qint64 kHugeBytes = 50 * 1024 * 1024;
// A huge body must arrive whole to take its path (a picture that does not
// decode, text with nothing in it): a loaded machine takes far longer than
// the short total time-out to carry it.
constexpr int kHugeTotalMs = 120000;

const QString kSearchWord = u"ピアノ"_s;
const QString kVideo = u"fsMusic0003"_s; // of the music channel
const QString kMusic = u"UCfakesiteMusic000000001"_s;
const QString kCooking = u"UCfakesiteCooking0000003"_s;
const QString kSearchPath = u"/youtube/v3/search"_s;
const QString kFeedPath = u"/feeds/videos.xml"_s;
const QString kUpdateListPath = u"/pocoplay/up/uplist.html"_s;
const QString kUsageReportPath = u"/pocoplay/hozon/uselog.php"_s;
const QStringList kChannelRows = {u"2000/01/02\tM\t"_s + kMusic, u"2000/01/01\tC\t"_s + kCooking};

const QString kQuestion =
    u"「ポコポコ音楽チャンネル」をお気に入りに登録しますか？\rチャンネル更新状況が確認できるようになります.\r"
    u"実際のYouTube上でのチャンネル登録は行いません."_s;
const QString kHttpError = u"HTTPアクセスエラー"_s;
const QString kNoConnection = kHttpError + u"\rYouTube に接続できません（インターネット接続を確認してください）"_s;
const QString kTimedOut = kHttpError + u"\rYouTube からの応答がありません（タイムアウト）"_s;
const QString kNoDetails = u"動画情報が取得できませんでした."_s;
const QString kNoChannel = u"チャンネル情報が取得できませんでした."_s;
const QString kNoChannelDate = u"チャンネル情報が取得できませんでした. 2"_s;
const QString kNoNewVersion = u"新しいバージョンはありません."_s;
// Stands for the box of an error no handler caught; its text is the parser's.
const QString kErrorBox = u"(error box)"_s;

// Lone continuation bytes, an overlong form, a surrogate, bytes that never
// occur, and a sequence cut off at the very end.
const QByteArray kBadUtf8 = "\xC3\x28 \xA0\xA1 \xE2\x28\xA1 \xF0\x28\x8C\xBC \xC0\xAF \xED\xA0\x80 "
                            "\xFF\xFE \xF8\x88\x80\x80\x80 \xE3\x81";

const char* siteName(Site s)
{
    switch (s) {
    case Site::WarmUp:
        return "warm-up";
    case Site::Advert:
        return "advertisement";
    case Site::Search:
        return "search";
    case Site::LaterPage:
        return "search, a later page";
    case Site::Details:
        return "video details";
    case Site::Registration:
        return "registration feed";
    case Site::UpdateCheck:
        return "update check";
    case Site::FeedPage:
        return "feed page";
    case Site::Startup:
        return "usage report and silent check";
    case Site::VersionCheck:
        return "version check";
    case Site::PageWait:
        return "page wait";
    }
    return "?";
}

const char* faultName(Fault f)
{
    switch (f) {
    case Fault::Refused:
        return "connection refused";
    case Fault::Stall:
        return "accepts, never answers";
    case Fault::Reset:
        return "reset mid-body";
    case Fault::Moved:
        return "301";
    case Fault::NotFound:
        return "404";
    case Fault::ServerError:
        return "500";
    case Fault::Empty:
        return "empty body";
    case Fault::Huge:
        return "50 MB body";
    case Fault::BadUtf8:
        return "invalid UTF-8";
    case Fault::Untrusted:
        return "untrusted certificate";
    case Fault::Drip:
        return "a byte every 400 ms";
    }
    return "?";
}

// The request failed outright, as against an answer that cannot be read.
bool failsRequest(Fault f)
{
    return f != Fault::Empty && f != Fault::Huge && f != Fault::BadUtf8;
}

bool usesHttps(Site s)
{
    return s != Site::Advert && s != Site::Startup && s != Site::VersionCheck;
}

using FileState = QMap<QString, QByteArray>; // relative path -> content hash ("dir" for folders)

FileState filesUnder(const QString& root)
{
    FileState state;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        if (info.isDir()) {
            state.insert(relative, "dir");
            continue;
        }
        QFile f(info.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha1);
        if (f.open(QIODevice::ReadOnly))
            hash.addData(&f);
        state.insert(relative, hash.result().toHex());
    }
    return state;
}

// Paths added, removed or changed between the two states.
QStringList changedFiles(const FileState& before, const FileState& after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key();
    }
    changed.sort();
    return changed;
}

QList<QPointer<QWidget>> enabledWidgets(const QList<QWidget*>& tops)
{
    QList<QPointer<QWidget>> enabled;
    for (QWidget* top : tops) {
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* w : std::as_const(all)) {
            if (w->isEnabled())
                enabled << w;
        }
    }
    return enabled;
}

QString widgetName(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

std::unique_ptr<RequestService> shortClient(const RequestService& like, bool untrusted, bool huge = false)
{
    HttpClient::Options o = like.options();
    o.connectTimeoutMs = kClientTimeoutMs;
    o.readTimeoutMs = kClientTimeoutMs;
    o.totalTimeoutMs = huge ? kHugeTotalMs : kClientTotalMs;
    if (o.allowHttps)
        o.extraCaFile = untrusted ? FakeSite::untrustedCaFile() : FakeSite::caFile();
    return std::make_unique<RequestService>(o);
}

// The longest a site may take under a fault: its time-outs, its own fixed
// waits, and the margin.
qint64 limitMs(Site site, Fault fault)
{
    // A dripping server is ended by the limit on the whole request.
    const int request = fault == Fault::Huge   ? kHugeTotalMs
                        : fault == Fault::Drip ? kClientTotalMs
                                               : kClientTimeoutMs;
    int timeout = request;
    switch (site) {
    case Site::UpdateCheck:
        timeout = kChannelRows.size() * request + 1000; // and its closing pause
        break;
    case Site::Startup:
        timeout = 2 * request; // the usage report and the version check
        break;
    case Site::VersionCheck:
        timeout = fault == Fault::Huge   ? kHugeTotalMs
                  : fault == Fault::Drip ? kClientTotalMs
                                         : kVersionCheckTimeoutMs;
        break;
    case Site::PageWait:
        timeout = kPageTimeoutMs + 100; // and its settle time
        break;
    default:
        break;
    }
    return timeout + kMarginMs;
}

} // namespace

Q_DECLARE_METATYPE(Site)
Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everySiteUnderEveryFault_data();
    void everySiteUnderEveryFault();

private:
    QString deployExtra(Site site, Fault fault) const;
    QStringList faultedPaths(Site site) const;
    FakeBehaviour behaviourFor(Site site, Fault fault) const;
    void installFault(Site site, Fault fault);
    void createWindow(Site site, Fault fault);
    void showWatchPage();
    // Sets the row up, runs the site; the time the site took.
    qint64 runSite(Site site, Fault fault);
    void checkFailurePath(Site site, Fault fault);
    void checkWindowsUsable();
    void checkNoFileLeft();
    void checkStillWorking(Site site);
    QStringList channelRows() const;

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmFevChannel> m_fav;
    std::function<void()> m_onQuestion;
    QString m_savedCwd;

    // What the row started from.
    FileState m_filesBefore;
    QList<QPointer<QWidget>> m_enabledBefore;
    QStringList m_mayBeWritten;
    QStringList m_mayBeDisabled;
    QStringList m_rowsBefore;
    std::unique_ptr<QSignalSpy> m_paneLoads;
    // What the site gave.
    bool m_startRanToItsEnd = false;
    bool m_arrived = false;
};

void TestFaults::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    QVERIFY(m_site->port() != 0);
    m_savedCwd = QDir::currentPath();
    // Yes to the channel offer, No to any update offered; notices are read.
    Messages::setResponder([this](const Messages::Request& r) {
        if (r.kind == Messages::Kind::YesNo && r.text == kQuestion && m_onQuestion)
            m_onQuestion();
        return Messages::Reply{r.kind != Messages::Kind::YesNo || r.text == kQuestion, {}};
    });
    // Not the first run: the start-up routine greets no one.
    QSettings store(u"trvnk"_s, u"pcply"_s);
    store.setValue(u"setting/first"_s, u"1"_s);
    store.sync();
}

void TestFaults::init()
{
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    m_onQuestion = nullptr;
    m_filesBefore.clear();
    m_enabledBefore.clear();
    m_mayBeWritten.clear();
    m_mayBeDisabled.clear();
    m_rowsBefore.clear();
    m_startRanToItsEnd = false;
    m_arrived = false;
}

void TestFaults::cleanup()
{
    m_paneLoads.reset();
    if (m_main)
        m_main->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_main.reset();
    m_folder.reset();
    m_onQuestion = nullptr;
    QDir::setCurrent(m_savedCwd);
}

// The deployment lines that point the site's address at a port where
// nothing listens, or make the pane trust only a CA that signed nothing here.
QString TestFaults::deployExtra(Site site, Fault fault) const
{
    if (fault == Fault::Untrusted && site == Site::PageWait)
        return u"[tls]\nextra_ca_file="_s + FakeSite::untrustedCaFile();
    if (fault != Fault::Refused)
        return {};
    const QString closed = u"127.0.0.1:%1"_s.arg(FakeSite::closedPort());
    switch (site) {
    case Site::WarmUp:
        return u"[startup]\nwarmup_url=https://%1/warmup"_s.arg(closed);
    case Site::Advert:
        return u"[maker]\nad_image_url=http://%1%2"_s.arg(closed,
                                                          QUrl(m_site->adImageUrl()).path());
    case Site::Search:
    case Site::LaterPage:
    case Site::Details:
        return u"[api]\nhost="_s + closed;
    case Site::Registration:
    case Site::UpdateCheck:
    case Site::FeedPage:
    case Site::PageWait:
        return u"[site]\nhost="_s + closed;
    case Site::Startup:
        return u"[maker]\nusage_report_url=http://%1%2\nupdate_list_url=http://%1%3"_s.arg(
            closed, kUsageReportPath, kUpdateListPath);
    case Site::VersionCheck:
        return u"[maker]\nupdate_list_url=http://%1%2"_s.arg(closed, kUpdateListPath);
    }
    return {};
}

QStringList TestFaults::faultedPaths(Site site) const
{
    switch (site) {
    case Site::WarmUp:
        return {u"/warmup"_s};
    case Site::Advert:
        return {QUrl(m_site->adImageUrl()).path()};
    case Site::Search:
    case Site::LaterPage:
        return {kSearchPath};
    case Site::Details:
        return {u"/youtube/v3/videos"_s};
    case Site::Registration:
    case Site::UpdateCheck:
    case Site::FeedPage:
        return {kFeedPath};
    case Site::Startup:
        return {kUsageReportPath, kUpdateListPath};
    case Site::VersionCheck:
        return {kUpdateListPath};
    case Site::PageWait:
        return {u"/channel/"_s + m_main->context().mstrChId + u"/videos"_s};
    }
    return {};
}

FakeBehaviour TestFaults::behaviourFor(Site site, Fault fault) const
{
    FakeBehaviour b;
    switch (fault) {
    case Fault::Refused:
    case Fault::Untrusted:
        break; // made by the address or the client, not by the answer
    case Fault::Stall:
        b.stall = true;
        break;
    case Fault::Reset:
        b.useBuiltIn = true;
        b.resetMidBody = true;
        break;
    case Fault::Moved:
        // The site's real answer behind the status: a client that ignored
        // the status, or followed the redirect, would take it for success.
        b.useBuiltIn = true;
        b.status = 301;
        b.headers = {{"Location", (m_site->httpsBase() + u"/"_s).toUtf8()}};
        break;
    case Fault::NotFound:
        b.useBuiltIn = true;
        b.status = 404;
        break;
    case Fault::ServerError:
        b.useBuiltIn = true;
        b.status = 500;
        break;
    case Fault::Empty:
        break;
    case Fault::Huge:
        // Text shaped like the site's own answers, with nothing usable in it.
        b.repeatBodyTo = kHugeBytes;
        if (site == Site::Search || site == Site::LaterPage || site == Site::Details)
            b.body =
                R"({"kind": "youtube#searchResult", "etag": "x", "id": {"kind": "youtube#video"}}, )";
        else if (site == Site::Registration || site == Site::UpdateCheck || site == Site::FeedPage)
            b.body = "<entry><published>2016-03-20T00:00:00+00:00</published></entry>\n";
        else
            b.body = "x";
        // A picture that does not decode: it is written to disk whole first.
        if (site == Site::Advert)
            b.headers = {{"Content-Type", "image/gif"}};
        break;
    case Fault::BadUtf8:
        b.body = kBadUtf8;
        b.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        break;
    case Fault::Drip:
        // Never silent for a read time-out, never done.
        b.body = "x";
        b.repeatBodyTo = kHugeBytes;
        b.dripIntervalMs = kDripIntervalMs;
        if (site == Site::Advert)
            b.headers = {{"Content-Type", "image/gif"}};
        break;
    }
    // The first page comes through whole.
    if (site == Site::LaterPage)
        b.afterRequests = 1;
    return b;
}

void TestFaults::installFault(Site site, Fault fault)
{
    for (const QString& path : faultedPaths(site))
        m_site->setBehaviour(path, behaviourFor(site, fault));
}

// The main window as the entry routine makes it, with clients whose
// time-outs are short.
void TestFaults::createWindow(Site site, Fault fault)
{
    TfrmMain::Options o;
    o.programFolder = m_folder->path();
    m_main = std::make_unique<TfrmMain>(o);
    m_main->context().IdHTTPG =
        shortClient(*m_main->context().IdHTTPG, site == Site::WarmUp && fault == Fault::Untrusted,
                    fault == Fault::Huge);
    m_main->context().IdHTTP2 = shortClient(*m_main->context().IdHTTP2, false, fault == Fault::Huge);
    m_main->navigator().TimerTimeout()->setInterval(kPageTimeoutMs);
    m_main->navigator().navigateSettleMs = 100;
    m_main->banner().versionCheckReadTimeoutMs = kVersionCheckTimeoutMs;
    m_main->show();
}

void TestFaults::showWatchPage()
{
    // Over plain http, so the page shows whatever the clients trust; marked
    // as already reloaded, so the pane loads it once.
    const QString watch = m_site->httpBase() + u"/watch?v="_s + kVideo;
    NavigatorPeer::setNowURL(m_main->navigator(), watch);
    m_main->navigator().WebBrowser1()->Navigate(watch);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->navigator().WebBrowser1()->LocationURL(), watch, 60000);
}

QStringList TestFaults::channelRows() const
{
    QStringList rows;
    for (int i = 0; i < m_fav->lvItiran->topLevelItemCount(); ++i)
        rows << m_fav->lvItiran->topLevelItem(i)->text(0) + u'|' +
                    m_fav->lvItiran->topLevelItem(i)->text(2);
    return rows;
}

qint64 TestFaults::runSite(Site site, Fault fault)
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site, deployExtra(site, fault));
    if (site == Site::UpdateCheck || site == Site::FeedPage) {
        QDir(m_folder->path()).mkpath(u"etc/channel"_s);
        TextFile::writeLines(m_folder->file(u"etc/channel/channel.lst"_s),
                             site == Site::FeedPage ? kChannelRows.mid(1) : kChannelRows);
    }

    // The warm-up and the advertisement run inside the window's creation.
    const bool atStart = site == Site::WarmUp || site == Site::Advert;
    QElapsedTimer clock;
    qint64 elapsed = 0;
    if (atStart) {
        installFault(site, fault);
        m_filesBefore = filesUnder(m_folder->path());
        // What every start writes, and the controls every start disables.
        m_mayBeWritten = {u"etc/list"_s, u"etc/channel"_s, QString::fromLatin1(kCategoryListPath)};
        m_mayBeDisabled = {u"b2"_s, u"bPause"_s, u"bSKIP"_s, u"TrackBar1"_s};
    }
    createWindow(site, fault);
    if (atStart)
        m_enabledBefore = enabledWidgets({m_main.get()});
    clock.start();
    guarded([&] { m_main->FormCreate(); });
    if (atStart)
        elapsed = clock.elapsed();
    if (m_main->startRefused()) {
        QTest::qFail("the start was refused", __FILE__, __LINE__);
        return 0;
    }
    m_startRanToItsEnd = m_main->banner().supportPending(); // its last step
    m_main->banner().stopSupport();
    m_fav = std::make_unique<TfrmFevChannel>(m_main->context(), m_main->navigator());
    m_main->setFavouriteWindow(m_fav.get());
    guarded([&] { m_fav->FormCreate(); });
    m_rowsBefore = channelRows();
    if (atStart)
        return elapsed;

    if (site == Site::Details || site == Site::Registration) {
        showWatchPage();
        if (QTest::currentTestFailed())
            return 0;
    }
    if (site == Site::Registration) {
        // The details come through; the feed request after the question meets the fault.
        if (fault == Fault::Untrusted)
            m_onQuestion = [this] { m_main->context().IdHTTPG = shortClient(*m_main->context().IdHTTPG, true); };
        m_mayBeWritten = {PlaylistFile::listPathOf(QString::fromUtf16(kDefaultCategory))};
    } else if (fault == Fault::Untrusted) {
        m_main->context().IdHTTPG = shortClient(*m_main->context().IdHTTPG, true);
    }
    // A search counts each request the API answered, for the key's day.
    if (site == Site::Search || site == Site::LaterPage)
        m_mayBeWritten << QString::fromLatin1(kSearchQuotaPath);
    m_site->clearRequests();
    installFault(site, fault);
    Messages::clearHistory();
    m_filesBefore = filesUnder(m_folder->path());
    m_enabledBefore = enabledWidgets({m_main.get(), m_fav.get()});
    m_paneLoads =
        std::make_unique<QSignalSpy>(m_main->navigator().WebBrowser1()->page(), &QWebEnginePage::loadStarted);

    clock.start();
    switch (site) {
    case Site::Search:
    case Site::LaterPage:
        control<KeyEdit>(*m_main, "eKwd")->setText(site == Site::Search ? kSearchWord : FakeSite::pagingWord());
        control<QPushButton>(*m_main, "bYkensaku")->click();
        break;
    case Site::Details:
    case Site::Registration:
        control<QPushButton>(*m_main, "bAddList")->click();
        break;
    case Site::UpdateCheck:
        // The feeds' own failure path: the API's fallback is not asked.
        m_main->context().mstrGApiKey.clear();
        control<QPushButton>(*m_main, "bFevCh")->click();
        waitUntil([&] { return !m_fav->updateCheckBusy(); }, 600000);
        break;
    case Site::FeedPage:
        m_fav->bChsyosai->click();
        break;
    case Site::Startup:
        guarded([&] { m_main->banner().timerSupTimer(); });
        break;
    case Site::VersionCheck:
        Q_EMIT control<ClickLabel>(*m_main, "lblVer")->clicked();
        break;
    case Site::PageWait:
        m_arrived = m_main->navigator().WaitNavigate(m_main->context().site().channelVideos(m_main->context().mstrChId));
        break;
    case Site::WarmUp:
    case Site::Advert:
        break;
    }
    return clock.elapsed();
}

// What each site's failure path leaves, besides its messages.
void TestFaults::checkFailurePath(Site site, Fault fault)
{
    switch (site) {
    case Site::WarmUp:
        QVERIFY(m_startRanToItsEnd);
        QVERIFY(!m_main->context().mstrGApiKey.isEmpty());
        break;
    case Site::Advert:
        // A picture that does not decode leaves the control shown and empty.
        QCOMPARE(control<ClickLabel>(*m_main, "ImgKokoku1")->isVisibleTo(m_main.get()), fault == Fault::Huge);
        QVERIFY(control<ClickLabel>(*m_main, "ImgKokoku1")->pixmap().isNull());
        QVERIFY(m_startRanToItsEnd);
        break;
    case Site::Search:
        QCOMPARE(control<QComboBox>(*m_main, "cboMv")->count(), 0);
        QVERIFY(m_main->searchBox().mlstVideoList().isEmpty());
        QVERIFY(!m_paneLoads->wait(300)); // nothing opened
        break;
    case Site::LaterPage: {
        // Silently: what the first page found is listed and the first
        // opened. A page that failed can be asked for again from the box's
        // last row; one that came with nothing in it ends the list.
        const bool answered = fault == Fault::Empty || fault == Fault::Huge || fault == Fault::BadUtf8;
        QCOMPARE(m_site->requestsTo(kSearchPath).size(), 2);
        QCOMPARE(control<QComboBox>(*m_main, "cboMv")->count(), answered ? 50 : 51);
        QCOMPARE(m_main->searchBox().isMoreRow(50), !answered);
        QCOMPARE(m_main->searchBox().mlstVideoList().size(), 50);
        QVERIFY(m_paneLoads->count() > 0 || m_paneLoads->wait(15000));
        break;
    }
    case Site::Details:
        QCOMPARE(control<QTreeWidget>(*m_main, "lvItiran")->topLevelItemCount(), 0);
        QVERIFY(m_site->requestsTo(kFeedPath).isEmpty()); // no channel offered
        break;
    case Site::Registration:
        QCOMPARE(control<QTreeWidget>(*m_main, "lvItiran")->topLevelItemCount(), 1); // the video stays added
        QCOMPARE(m_fav->lvItiran->topLevelItemCount(), 0);
        QVERIFY(m_fav->isHidden());
        break;
    case Site::UpdateCheck:
        QCOMPARE(channelRows(), m_rowsBefore); // failed channels keep their dates
        QCOMPARE(m_main->favouriteWindow()->mintChUpdateCount(), 1);
        QCOMPARE(m_fav->bChRefresh->text(), u"チャンネル更新状況更新"_s);
        QVERIFY(m_fav->lblIng->isHidden());
        QCOMPARE(m_fav->ProgressBar1->value(), 0);
        if (fault != Fault::Refused && fault != Fault::Untrusted)
            QCOMPARE(m_site->requestsTo(kFeedPath).size(),
                     kChannelRows.size()); // each channel tried
        break;
    case Site::FeedPage:
        QVERIFY(!m_paneLoads->wait(300)); // the pane keeps what it shows
        break;
    case Site::Startup:
        QVERIFY(!m_main->banner().supportPending());
        QVERIFY(!m_main->banner().mblnUDCheck());
        // It goes on to the first page; a fault of the maker's server ends nothing.
        QVERIFY(m_site->waitForRequest(u"/"_s, 15000));
        break;
    case Site::VersionCheck:
        QTest::qWait(50);
        QVERIFY(m_main->isVisible()); // the program goes on
        break;
    case Site::PageWait:
        // A page arrives when its document does, whatever its status; a load
        // that fails (the engine's error page) and silence time out.
        QCOMPARE(m_arrived, fault != Fault::Stall && fault != Fault::Refused && fault != Fault::Untrusted);
        QVERIFY(!m_main->navigator().TimerTimeout()->isActive());
        QVERIFY(!m_main->context().CancelF);
        break;
    }
}

// Nothing left disabled that was enabled, no box left open.
void TestFaults::checkWindowsUsable()
{
    QVERIFY(m_main->isEnabled());
    QVERIFY(m_fav->isEnabled());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QStringList leftDisabled;
    for (const QPointer<QWidget>& w : std::as_const(m_enabledBefore)) {
        if (w && !w->isEnabled() && !m_mayBeDisabled.contains(w->objectName()))
            leftDisabled << widgetName(w);
    }
    QVERIFY2(leftDisabled.isEmpty(), qPrintable(u"left disabled: "_s + leftDisabled.join(u", "_s)));
}

// No file left behind, none changed but those the site is meant to write.
void TestFaults::checkNoFileLeft()
{
    QStringList unexpected;
    for (const QString& path : changedFiles(m_filesBefore, filesUnder(m_folder->path()))) {
        if (!m_mayBeWritten.contains(path))
            unexpected << path;
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(u"left or changed: "_s + unexpected.join(u", "_s)));
}

// No request is left under way: both clients still fetch, the pane still
// goes where it is sent whatever it was left loading.
void TestFaults::checkStillWorking(Site site)
{
    m_site->clearBehaviours();
    try {
        m_main->context().IdHTTPG->get(m_site->httpBase() + u"/warmup"_s);
        m_main->context().IdHTTP2->get(m_site->usageReportUrl());
    } catch (const AppError& e) {
        QFAIL(qPrintable(e.message()));
    }
    if (site == Site::PageWait) {
        const QString home = m_site->httpBase() + u"/"_s;
        m_main->navigator().TimerTimeout()->setInterval(15000);
        QVERIFY(m_main->navigator().WaitNavigate(home));
        QCOMPARE(m_main->navigator().WebBrowser1()->LocationURL(), home);
    }
}

void TestFaults::everySiteUnderEveryFault_data()
{
    QTest::addColumn<Site>("site");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QStringList>("messages");

    const QList<Site> sites = {Site::WarmUp,       Site::Advert,   Site::Search,
                               Site::LaterPage,    Site::Details,  Site::Registration,
                               Site::UpdateCheck,  Site::FeedPage, Site::Startup,
                               Site::VersionCheck, Site::PageWait};
    const QList<Fault> faults = {Fault::Refused,  Fault::Stall,       Fault::Reset, Fault::Moved,
                                 Fault::NotFound, Fault::ServerError, Fault::Empty, Fault::Huge,
                                 Fault::BadUtf8,  Fault::Untrusted,    Fault::Drip};
    for (Site site : sites) {
        for (Fault fault : faults) {
            // The advertisement, the usage report and the version check are
            // plain http: there is no certificate to distrust.
            if (fault == Fault::Untrusted && !usesHttps(site))
                continue;
            // Refused, or distrusted, the first page would fail as well: the
            // same server cannot do that to a later page alone.
            if (site == Site::LaterPage && (fault == Fault::Refused || fault == Fault::Untrusted))
                continue;
            const bool failed = failsRequest(fault);
            QStringList messages;
            switch (site) {
            case Site::Search:
                // Unreadable answers simply find nothing; a failure says
                // whether the network or the site was at fault.
                if (fault == Fault::Refused)
                    messages = {kNoConnection};
                else if (fault == Fault::Stall || fault == Fault::Drip)
                    messages = {kTimedOut};
                else if (failed)
                    messages = {kHttpError};
                break;
            case Site::Details:
                if (!failed)
                    messages = {kNoDetails}; // a failed request ends without a word
                break;
            case Site::Registration:
                messages = {kQuestion, failed ? kNoChannel : kNoChannelDate};
                break;
            case Site::FeedPage:
                if (!failed)
                    messages = {kErrorBox}; // not well-formed XML
                break;
            case Site::VersionCheck:
                messages = {kNoNewVersion};
                break;
            default:
                break; // every other site passes over its failures silently
            }
            QTest::addRow("%s: %s", siteName(site), faultName(fault)) << site << fault << messages;
        }
    }
}

void TestFaults::everySiteUnderEveryFault()
{
    QFETCH(Site, site);
    QFETCH(Fault, fault);
    QFETCH(QStringList, messages);

    const qint64 elapsed = runSite(site, fault);
    if (QTest::currentTestFailed())
        return;

    // The failure path: the messages the site shows, or none.
    QStringList shown;
    for (const Messages::Request& r : Messages::history())
        shown << (r.icon == Messages::Icon::Error && messages.contains(kErrorBox) ? kErrorBox
                                                                                  : r.text);
    QCOMPARE(shown, messages);

    // Within the time-out, not the program's own 30 s, nor forever.
    const qint64 limit = limitMs(site, fault);
    QVERIFY2(elapsed <= limit, qPrintable(u"took %1 ms, limit %2 ms"_s.arg(elapsed).arg(limit)));

    // The fault was met: the request reached the site, or, refused or
    // distrusted, never got as far as asking.
    for (const QString& path : faultedPaths(site)) {
        const bool asked = !m_site->requestsTo(path).isEmpty();
        QVERIFY2(asked == (fault != Fault::Refused && fault != Fault::Untrusted), qPrintable(path));
    }

    checkFailurePath(site, fault);
    if (QTest::currentTestFailed())
        return;
    checkWindowsUsable();
    if (QTest::currentTestFailed())
        return;
    checkNoFileLeft();
    if (QTest::currentTestFailed())
        return;
    checkStillWorking(site);
}

POCOPLAY_GUI_TEST_MAIN(TestFaults)
#include "tst_faults.moc"
