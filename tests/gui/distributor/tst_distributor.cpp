#include "peers.h"
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "guitest.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/messages.h"
#include "base/textfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kWelcome = u"このたびは、Youtube閲覧便利アプリ\r「ポコポコPlayer」\rをダウンロード、利用いただき有難うございます。\r"
                         u"是非、次の画面で当アプリ配布者のチャンネル登録をよろしくお願いいたします。"_s;
const QString kNoNewVersion = u"新しいバージョンはありません."_s;
const QString kNewVersion = u"新しいバージョンがあります. 更新しますか？"_s;
const QString kUpdateList = u"/pocoplay/up/uplist.html"_s;

QString firstMark()
{
    return QSettings(u"trvnk"_s, u"pcply"_s).value(u"setting/first"_s).toString();
}
} // namespace

class TestDistributor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunGreetsAndOpensTheSubscribePage_data();
    void firstRunGreetsAndOpensTheSubscribePage();
    void laterRunOpensTheHomePage();
    void makersServerDownGoesOnQuietly();
    void versionCheck_data();
    void versionCheck();
    void acceptedUpdateStartsTheUpdaterAndCloses();
    void updaterThatCannotStartKeepsTheProgram_data();
    void updaterThatCannotStartKeepsTheProgram();

private:
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    QList<Messages::Reply> m_answers;
    QString m_savedCwd;
};

void TestDistributor::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([this](const Messages::Request&) {
        return m_answers.isEmpty() ? Messages::Reply{false, {}} : m_answers.takeFirst();
    });
}

void TestDistributor::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site, u"[maker]\nupdater=fake-updater.sh"_s);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    m_answers.clear();
    setFirstMark({});
    QDir(m_folder->path()).mkpath(u"bin"_s);
    m_window = startWindow(*m_folder, m_folder->file(u"bin"_s));
    m_window->show();
}

void TestDistributor::cleanup()
{
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestDistributor::firstRunGreetsAndOpensTheSubscribePage_data()
{
    QTest::addColumn<QVariant>("mark");
    QTest::newRow("no mark") << QVariant();
    QTest::newRow("0") << QVariant(u"0"_s);
    QTest::newRow("not a number") << QVariant(u"abc"_s);
}

void TestDistributor::firstRunGreetsAndOpensTheSubscribePage()
{
    QFETCH(QVariant, mark);
    setFirstMark(mark);
    QString markWhenGreeted;
    m_answers = {{true, {}}};
    Messages::setResponder([&](const Messages::Request&) {
        markWhenGreeted = firstMark();
        return Messages::Reply{};
    });
    m_window->banner().timerSupTimer();
    Messages::setResponder([this](const Messages::Request&) {
        return m_answers.isEmpty() ? Messages::Reply{false, {}} : m_answers.takeFirst();
    });
    QVERIFY(!m_window->banner().supportPending());
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, kWelcome);
    QCOMPARE(shown[0].kind, Messages::Kind::Notice);
    QCOMPARE(markWhenGreeted, u"1"_s); // marked before the greeting
    QCOMPARE(firstMark(), u"1"_s);
    const QString subscribe = u"/channel/"_s + m_window->context().mstrChId;
    QTRY_VERIFY_WITH_TIMEOUT(!m_site->requestsTo(subscribe).isEmpty(), 60000);
    QCOMPARE(m_site->requestsTo(subscribe).first().target, subscribe + u"?sub_confirmation=1"_s);
    QVERIFY(m_site->requestsTo(subscribe).first().tls);

    const auto report = m_site->requestsTo(u"/pocoplay/hozon/uselog.php"_s);
    QCOMPARE(report.size(), 1);
    QVERIFY(!report[0].tls);
    QCOMPARE(report[0].header("User-Agent"), QByteArray("zebrik"));
    QCOMPARE(m_site->requestsTo(kUpdateList).size(), 1);
    QVERIFY(!m_window->banner().mblnUDCheck());
}

void TestDistributor::laterRunOpensTheHomePage()
{
    setFirstMark(u"1"_s);
    m_window->banner().timerSupTimer();
    QVERIFY(Messages::history().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_site->requestsTo(u"/"_s).isEmpty(), 60000);
    QVERIFY(m_site->requestsTo(u"/"_s).first().tls);
}

void TestDistributor::makersServerDownGoesOnQuietly()
{
    setFirstMark(u"1"_s);
    FakeBehaviour down;
    down.refuse = true;
    m_site->setBehaviour(u"/pocoplay/hozon/uselog.php"_s, down);
    m_site->setBehaviour(kUpdateList, down);
    m_window->banner().timerSupTimer();
    QVERIFY(Messages::history().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_site->requestsTo(u"/"_s).isEmpty(), 60000);
    QVERIFY(m_site->requestsTo(u"/"_s).first().tls);
}

void TestDistributor::versionCheck_data()
{
    QTest::addColumn<QByteArray>("body"); // "-": the server fails
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("message");
    for (bool silent : {false, true}) {
        const char* mode = silent ? "silent" : "click";
        const QString none = silent ? QString() : kNoNewVersion;
        QTest::addRow("100, %s", mode) << QByteArray("100\r\n") << silent << none;
        QTest::addRow("101, %s", mode) << QByteArray("101\r\n") << silent << kNewVersion;
        QTest::addRow("garbage, %s", mode) << QByteArray("<html>busy</html>") << silent << none;
        QTest::addRow("empty page, %s", mode) << QByteArray() << silent << none;
        QTest::addRow("server fails, %s", mode) << QByteArray("-") << silent << none;
    }
}

void TestDistributor::versionCheck()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(QString, message);
    FakeBehaviour answer;
    if (body == "-")
        answer.status = 503;
    else
        answer.body = body;
    answer.headers = {{"Content-Type", "text/html"}};
    m_site->setBehaviour(kUpdateList, answer);
    BannerBarPeer::setUDCheck(m_window->banner(), silent);
    m_answers = {{false, {}}}; // No to an offered update
    m_window->context().IdHTTP2->setReadTimeout(5000);
    m_window->banner().lblVerClick();
    // The check waits up to 30 s for the maker's server, whatever the client had.
    QCOMPARE(m_window->context().IdHTTP2->options().readTimeoutMs, 30000);
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(shown[0].text, message);
        if (message == kNewVersion) {
            QCOMPARE(shown[0].kind, Messages::Kind::YesNo);
            QCOMPARE(shown[0].icon, Messages::Icon::Information);
        }
    }
    QTest::qWait(50);
    QVERIFY(m_window->isVisible()); // No, or nothing newer: the program goes on
    QVERIFY(!QFile::exists(m_folder->file(u"updater-args.txt"_s)));
}

void TestDistributor::acceptedUpdateStartsTheUpdaterAndCloses()
{
    // Beside the executable, not in the data folder.
    const QString script = m_folder->file(u"bin/fake-updater.sh"_s);
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s|%s|%s|%s' \"$0\" \"$1\" \"$2\" \"$(pwd)\" > updater-args.txt\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    FakeBehaviour newer;
    newer.body = "101\r\n";
    m_site->setBehaviour(kUpdateList, newer);
    m_answers = {{true, {}}};
    m_window->banner().lblVerClick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_folder->file(u"bin/updater-args.txt"_s)), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_folder->read(u"bin/updater-args.txt"_s).isEmpty(), 60000);
    const QString args = QString::fromUtf8(m_folder->read(u"bin/updater-args.txt"_s));
    QCOMPARE(args, u"./fake-updater.sh|%1|./tst_distributor|%2"_s.arg(
                       m_site->updateFolderUrl(), QFileInfo(m_folder->file(u"bin"_s)).canonicalFilePath()));
}

// An updater that is missing, or cannot run, is said so, and the program
// goes on instead of ending.
void TestDistributor::updaterThatCannotStartKeepsTheProgram_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("missing") << QString();
    QTest::newRow("only in the data folder") << u"fake-updater.sh"_s;
    QTest::newRow("not executable") << u"bin/fake-updater.sh"_s;
}

void TestDistributor::updaterThatCannotStartKeepsTheProgram()
{
    QFETCH(QString, where);
    if (!where.isEmpty()) {
        QFile f(m_folder->file(where));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch ran.txt\n");
        f.close();
        if (where.startsWith(u"fake"_s))
            QFile::setPermissions(f.fileName(), f.permissions() | QFileDevice::ExeOwner);
        else
            QFile::setPermissions(f.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    FakeBehaviour newer;
    newer.body = "101\r\n";
    m_site->setBehaviour(kUpdateList, newer);
    m_answers = {{true, {}}};
    m_window->banner().lblVerClick();
    QTRY_COMPARE_WITH_TIMEOUT(Messages::history().size(), 2, 60000);
    QTest::qWait(200); // time for a wrong third message, or a wrong close, to show
    QVERIFY(m_window->isVisible());
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].text, u"更新プログラムを起動できませんでした."_s);
    QVERIFY(!QFile::exists(m_folder->file(u"ran.txt"_s)));
    QVERIFY(!QFile::exists(m_folder->file(u"bin/ran.txt"_s)));
}

POCOPLAY_GUI_TEST_MAIN(TestDistributor)
#include "tst_distributor.moc"
