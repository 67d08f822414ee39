#include "config/apikeys.h"
#include "site/keycheck.h"

#include "config/deploysettings.h"
#include "base/apperror.h"
#include "base/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(KeyCheck::Verdict)

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestApiKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entries_data();
    void entries();
    void iniValue_data();
    void iniValue();
    void drawFromNewKeys_data();
    void drawFromNewKeys();
    void saveChangesOnlyTheKeysLine_data();
    void saveChangesOnlyTheKeysLine();
    void saveWithTheSectionTwice_data();
    void saveWithTheSectionTwice();
    void saveRefused_data();
    void saveRefused();
    void configuredKeys_data();
    void configuredKeys();
    void verdicts_data();
    void verdicts();

private:
    QTemporaryDir m_dir;
};

void TestApiKeys::entries_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("badEntry");
    QTest::newRow("three") << QStringList{u"AIzaA-1_x"_s, u"k2"_s, u"k3"_s}
                           << QStringList{u"AIzaA-1_x"_s, u"k2"_s, u"k3"_s} << 0;
    QTest::newRow("trimmed, blanks dropped, order kept")
        << QStringList{u"  "_s, u"\tk2 "_s, u"k1"_s} << QStringList{u"k2"_s, u"k1"_s} << 0;
    QTest::newRow("none") << QStringList{u""_s, u""_s, u""_s} << QStringList{} << 0;
    QTest::newRow("blank inside") << QStringList{u"k1"_s, u"AIza bad"_s, u""_s}
                                  << QStringList{u"k1"_s, u"AIza bad"_s} << 2;
    QTest::newRow("would change the address")
        << QStringList{u""_s, u""_s, u"k&part=x"_s} << QStringList{u"k&part=x"_s} << 3;
    QTest::newRow("would split in the file")
        << QStringList{u"k1,k2"_s} << QStringList{u"k1,k2"_s} << 1;
    QTest::newRow("full-width letters")
        << QStringList{u"ＡＩｚａ"_s} << QStringList{u"ＡＩｚａ"_s} << 1;
    QTest::newRow("the first bad one is named")
        << QStringList{u"a b"_s, u"c;d"_s} << QStringList{u"a b"_s, u"c;d"_s} << 1;
}

void TestApiKeys::entries()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, keys);
    QFETCH(int, badEntry);
    const ApiKeys::Typed typed = ApiKeys::fromEntries(entries);
    QCOMPARE(typed.keys, keys);
    QCOMPARE(typed.badEntry, badEntry);
}

void TestApiKeys::iniValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("one") << u"AIzaOne"_s << QStringList{u"AIzaOne"_s};
    QTest::newRow("blanks and empty entries") << u" a , ,b,"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("no repeats added") << u"a,b"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("a repeat written stays") << u"a,a,b"_s << QStringList{u"a"_s, u"a"_s, u"b"_s};
    QTest::newRow("more than three") << u"a,b,c,d"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TestApiKeys::iniValue()
{
    QFETCH(QString, value);
    QFETCH(QStringList, keys);
    QCOMPARE(ApiKeys::fromIniValue(value), keys);
    QCOMPARE(ApiKeys::fromIniValue(ApiKeys::toIniValue(keys)), keys);
}

void TestApiKeys::drawFromNewKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("byDraw"); // for draws 0, 1, 2
    QTest::newRow("one for all three")
        << QStringList{u"k1"_s} << QStringList{u"k1"_s, u"k1"_s, u"k1"_s};
    QTest::newRow("two repeat") << QStringList{u"k1"_s, u"k2"_s}
                                << QStringList{u"k1"_s, u"k2"_s, u"k1"_s};
    QTest::newRow("three") << QStringList{u"k1"_s, u"k2"_s, u"k3"_s}
                           << QStringList{u"k1"_s, u"k2"_s, u"k3"_s};
    QTest::newRow("none") << QStringList{} << QStringList{u""_s, u""_s, u""_s};
}

void TestApiKeys::drawFromNewKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, byDraw);
    for (int draw = 0; draw < 3; ++draw)
        QCOMPARE(ApiKeys::keyForDraw(keys, draw), byDraw.at(draw));
}

void TestApiKeys::saveChangesOnlyTheKeysLine_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("after");

    const QByteArray head = "; 配布用の設定\r\n[site]\r\nhost=example.test\r\n\r\n";
    QTest::newRow("replaced in place")
        << head + "[API]\r\nhost=api.test\r\nKeys = old1,old2\r\n\r\n[tls]\r\nextra_ca_file=\r\n"
        << QStringList{u"n1"_s, u"n2"_s, u"n3"_s}
        << head + "[API]\r\nhost=api.test\r\nKeys = n1,n2,n3\r\n\r\n[tls]\r\nextra_ca_file=\r\n";
    QTest::newRow("code page 932, LF, no last line end")
        << TextFile::toCp932(u"[api]\n; 自分のキー\nkeys=old\n[site]\nhost=動画.test"_s)
        << QStringList{u"AIza_new-1"_s}
        << TextFile::toCp932(u"[api]\n; 自分のキー\nkeys=AIza_new-1\n[site]\nhost=動画.test"_s);
    QTest::newRow("UTF-8 with a mark")
        << "\xEF\xBB\xBF[api]\r\nkeys=a\r\n; \xE3\x82\xAD\r\n"_ba << QStringList{u"b"_s}
        << "\xEF\xBB\xBF[api]\r\nkeys=b\r\n; \xE3\x82\xAD\r\n"_ba;
    QTest::newRow("all removed") << "[api]\r\nkeys=a,b\r\n"_ba << QStringList{}
                                 << "[api]\r\nkeys=\r\n"_ba;
    QTest::newRow("added to its section")
        << "[api]\r\nhost=api.test\r\n\r\n[tls]\r\n"_ba << QStringList{u"k"_s}
        << "[api]\r\nhost=api.test\r\nkeys=k\r\n\r\n[tls]\r\n"_ba;
    QTest::newRow("section added") << "[site]\r\nhost=x\r\n"_ba << QStringList{u"k"_s}
                                   << "[site]\r\nhost=x\r\n[api]\r\nkeys=k\r\n"_ba;
    QTest::newRow("no file yet") << QByteArray() << QStringList{u"k1"_s, u"k2"_s}
                                 << "[api]\r\nkeys=k1,k2\r\n"_ba;
}

void TestApiKeys::saveChangesOnlyTheKeysLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, after);
    const QString path = m_dir.filePath(u"deploy.ini"_s);
    QFile::remove(path);
    if (!before.isEmpty())
        writeBytes(path, before);
    ApiKeys::save(path, keys);
    QCOMPARE(readBytes(path), after);
    // What the program reads at its next start.
    QCOMPARE(DeploySettings::load(path).apiKeys, DeploySettings::parseKeyList(keys.join(u',')));
    QCOMPARE(ApiKeys::configured(path), keys);
    QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).size() == 1); // nothing left beside it
}

void TestApiKeys::saveWithTheSectionTwice_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // empty: refused, the file stays
    QTest::addColumn<QString>("refusal");  // %1: the file

    // A distributor's file with the host in one [api] and a second [api]
    // added further down by hand.
    const QByteArray head = "; 配布用\r\n[api]\r\nhost=api.test\r\n";
    const QByteArray site = "\r\n[site]\r\nhost=site.test\r\n\r\n[api]\r\n";
    QTest::newRow("keys in the second") << head + site + "keys = old1,old2\r\n"
                                        << head + site + "keys = n1,n2\r\n"
                                        << QString();
    QTest::newRow("keys in the first") << head + "keys=old1\r\n" + site + "; 空\r\n"
                                       << head + "keys=n1,n2\r\n" + site + "; 空\r\n"
                                       << QString();
    QTest::newRow("keys in both")
        << head + "keys=old1\r\n" + site + "keys=old2\r\n"
        << QByteArray()
        << u"%1 の [api] に keys= が複数あるため (4, 10 行目)、キーを保存できません. 1つにまとめてください."_s;
    QTest::newRow("keys in neither")
        << head + site + "; 空\r\n"
        << "; 配布用\r\n[api]\r\nhost=api.test\r\nkeys=n1,n2\r\n" + site + "; 空\r\n"
        << QString();
}

void TestApiKeys::saveWithTheSectionTwice()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"deploy.ini"_s);
    writeBytes(path, before);
    const QStringList keys{u"n1"_s, u"n2"_s};
    const QStringList read = DeploySettings::load(path).apiKeys;
    try {
        ApiKeys::save(path, keys);
        QVERIFY2(refusal.isEmpty(), "saved");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), refusal.arg(path));
    }
    if (refusal.isEmpty()) {
        QCOMPARE(readBytes(path), after);
        // What the program reads at its next start, and the window now.
        QCOMPARE(DeploySettings::load(path).apiKeys, DeploySettings::parseKeyList(keys.join(u',')));
        QCOMPARE(ApiKeys::configured(path), keys);
    } else {
        QCOMPARE(readBytes(path), before);
        QCOMPARE(DeploySettings::load(path).apiKeys, read);
    }
}

void TestApiKeys::saveRefused_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("folder");   // a folder of the file's name
    QTest::addColumn<QString>("named"); // in the message
    QTest::newRow("keys twice in one section")
        << "[api]\r\nkeys=a\r\nkeys=b\r\n"_ba << false << u"keys="_s;
    QTest::newRow("the section twice")
        << "[api]\r\nkeys=a\r\n[site]\r\nhost=x\r\n[API]\r\nkeys=b\r\n"_ba << false
        << u"(2, 6 行目)"_s;
    QTest::newRow("a header the reader does not take")
        << "[api] ; 自分用\r\nhost=h\r\n"_ba << false << u"読み込まれない"_s;
    QTest::newRow("cannot be read") << QByteArray() << true << u"deploy.ini"_s;
}

void TestApiKeys::saveRefused()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, folder);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"deploy.ini"_s);
    if (folder)
        QVERIFY(QDir().mkpath(path));
    else
        writeBytes(path, before);
    try {
        ApiKeys::save(path, {u"secretkey"_s});
        QFAIL("saved");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(path) && e.message().contains(named),
                 qPrintable(e.message()));
        QVERIFY(!e.message().contains(u"secretkey"_s));
    }
    if (!folder)
        QCOMPARE(readBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

void TestApiKeys::configuredKeys_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("the file's") << "[api]\r\nkeys = a , b\r\n"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("names without case") << "[Api]\r\nKEYS=a\r\n"_ba << QStringList{u"a"_s};
    QTest::newRow("empty in the file wins over built-in")
        << "[api]\r\nkeys=\r\n"_ba << QStringList{};
    QTest::newRow("no keys line: built-in (none)") << "[api]\r\nhost=h\r\n"_ba << QStringList{};
    QTest::newRow("no file: built-in (none)") << QByteArray() << QStringList{};
}

void TestApiKeys::configuredKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, keys);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"deploy.ini"_s);
    if (!file.isEmpty())
        writeBytes(path, file);
    QCOMPARE(ApiKeys::configured(path), keys);
}

void TestApiKeys::verdicts_data()
{
    QTest::addColumn<int>("status"); // 200: a reply; 0: none came
    QTest::addColumn<QString>("body");
    QTest::addColumn<KeyCheck::Verdict>("verdict");
    QTest::addColumn<QString>("text");
    using V = KeyCheck::Verdict;
    auto refusal = [](int code, const char* reason) {
        return u"{\"error\": {\"code\": %1, \"errors\": [{\"domain\": \"usageLimits\", \"reason\": \"%2\"}]}}"_s
            .arg(code)
            .arg(QLatin1String(reason));
    };
    QTest::newRow("accepted")
        << 200 << u"{\n  \"kind\": \"youtube#videoListResponse\",\n  \"items\": []\n}"_s
        << V::Accepted << u"使用できます"_s;
    QTest::newRow("200 from something else")
        << 200 << u"<html>Wi-Fi login</html>"_s << V::Unknown << u"確認できませんでした"_s;
    QTest::newRow("200 with other JSON") << 200 << u"{\"kind\": \"youtube#searchListResponse\"}"_s
                                         << V::Unknown << u"確認できませんでした"_s;
    QTest::newRow("key invalid") << 400 << refusal(400, "keyInvalid") << V::KeyInvalid
                                 << u"拒否されました: キーが無効です"_s;
    QTest::newRow("API not enabled")
        << 403 << refusal(403, "accessNotConfigured") << V::ApiNotEnabled
        << u"拒否されました: YouTube Data API v3 が有効になっていません"_s;
    QTest::newRow("restricted") << 403 << refusal(403, "ipRefererBlocked") << V::KeyRestricted
                                << u"拒否されました: キーの利用制限に当たります"_s;
    QTest::newRow("over quota") << 403 << refusal(403, "quotaExceeded") << V::QuotaExceeded
                                << u"本日の上限に達しています"_s;
    const QString busy = u"確認できませんでした: 混み合っています. しばらくしてからお試しください"_s;
    QTest::newRow("rate limited, of the minute")
        << 429 << refusal(429, "rateLimitExceeded") << V::RateLimited << busy;
    QTest::newRow("429 with a body of no known shape") << 429 << u"Too Many Requests"_s << V::RateLimited << busy;
    QTest::newRow("rate limited for the day's searches")
        << 429
        << u"{\"error\": {\"code\": 429, \"message\": \"Quota exceeded for quota metric 'Search Queries' and limit "
           u"'Search Queries per day'\", \"errors\": [{\"reason\": \"rateLimitExceeded\"}], \"status\": "
           u"\"RESOURCE_EXHAUSTED\"}}"_s
        << V::QuotaExceeded << u"本日の上限に達しています"_s;
    QTest::newRow("server error") << 500 << u"oops"_s << V::Unknown
                                  << u"確認できませんでした: HTTP 500"_s;
    QTest::newRow("no reply") << 0 << QString() << V::Unanswered
                              << u"確認できませんでした: 通信エラー"_s;
}

void TestApiKeys::verdicts()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(KeyCheck::Verdict, verdict);
    QFETCH(QString, text);
    const KeyCheck::Verdict got =
        status == 200 ? KeyCheck::ofReply(body) : KeyCheck::ofFailure(status, body);
    QCOMPARE(got, verdict);
    QCOMPARE(KeyCheck::text(got, status == 200 ? 0 : status), text);
}

QTEST_GUILESS_MAIN(TestApiKeys)
#include "tst_apikeys.moc"
