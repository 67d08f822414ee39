#include "config/deploysettings.h"
#include "config/profile.h"
#include "base/apperror.h"
#include "base/textfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kPass = u"Pc8Kq2Ld7Wz4"_s;

QStringList goodFields()
{
    return {u"1"_s, u"a7bc"_s, u"7"_s, u""_s, u"UCdistributor"_s, u"https://lp.example.jp/"_s};
}
} // namespace

class TestProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void base64Groups_data();
    void base64Groups();
    void acceptanceRule_data();
    void acceptanceRule();
    void fileForms_data();
    void fileForms();
    void quotedFieldWithComma();
    void unrepresentableFieldRefusedByMaker();
    void knownAnswerFixture();
    void shippedDemoProfileIsAccepted();

private:
    QString writeProfile(const QByteArray& bytes);
    QTemporaryDir m_dir;
};

QString TestProfile::writeProfile(const QByteArray& bytes)
{
    const QString path = m_dir.filePath(u"init.tbx"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture");
    f.write(bytes);
    return path;
}

void TestProfile::base64Groups_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("three bytes") << QByteArray("QUJD") << QByteArray("ABC");
    QTest::newRow("pad in fourth place") << QByteArray("QUI=") << QByteArray("AB");
    QTest::newRow("pad in third place") << QByteArray("QQ==") << QByteArray("A");
    QTest::newRow("short last group ignored") << QByteArray("QUJD\r\n") << QByteArray("ABC");
    QTest::newRow("fewer than four") << QByteArray("QUJ") << QByteArray();
    QTest::newRow("goes on after padding") << QByteArray("QQ==QUJD") << QByteArray("AABC");
    QTest::newRow("bad character spoils its group")
        << QByteArray("Q!JDQUJD") << QByteArray("@\x02" "CABC");
}

void TestProfile::base64Groups()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ProfileCodec::decodeBase64(text), bytes);
}

void TestProfile::acceptanceRule_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("afCode");
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("mode 1") << "1" << "a7bc" << "7" << true;
    QTest::newRow("mode 2") << "2" << "a7bc" << "7" << true;
    QTest::newRow("mode -1") << "-1" << "a7bc" << "7" << true;
    QTest::newRow("mode hex $2") << "$2" << "a7bc" << "7" << true;
    QTest::newRow("mode 0") << "0" << "a7bc" << "7" << false;
    QTest::newRow("mode 3") << "3" << "a7bc" << "7" << false;
    QTest::newRow("mode empty") << "" << "a7bc" << "7" << false;
    QTest::newRow("mode not a number") << "one" << "a7bc" << "7" << false;
    QTest::newRow("check x") << "1" << "a7bc" << "x" << false;
    QTest::newRow("check 77") << "1" << "a7bc" << "77" << false;
    QTest::newRow("check case-sensitive") << "1" << "aBc" << "b" << false;
    QTest::newRow("one-char code, empty check") << "1" << "a" << "" << true;
    QTest::newRow("one-char code, check x") << "1" << "a" << "x" << false;
    QTest::newRow("empty code") << "1" << "" << "" << false;
}

void TestProfile::acceptanceRule()
{
    QFETCH(QString, mode);
    QFETCH(QString, afCode);
    QFETCH(QString, check);
    QFETCH(bool, accepted);
    QStringList fields = goodFields();
    fields[0] = mode;
    fields[1] = afCode;
    fields[2] = check;
    const QString path = m_dir.filePath(u"rule.tbx"_s);
    TextFile::writeLines(path, {ProfileCodec::encipher(fields, kPass)});
    const Profile p = ProfileCodec::readFile(path, kPass);
    QCOMPARE(p.accepted, accepted);
    // The fields are kept whether or not the rule passes.
    QCOMPARE(p.afCode, afCode);
    QCOMPARE(p.chId, u"UCdistributor"_s);
    QCOMPARE(p.lpUrl, u"https://lp.example.jp/"_s);
}

void TestProfile::fileForms_data()
{
    const QByteArray line = ProfileCodec::encipher(goodFields(), kPass).toLatin1();
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("with line break") << line + "\r\n" << kPass << true;
    QTest::newRow("without line break") << line << kPass << true;
    QTest::newRow("LF only") << line + "\n" << kPass << true;
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + line + "\r\n" << kPass << true;
    QTest::newRow("split over two lines")
        << line.left(20) + "\r\n" + line.mid(20) + "\r\n" << kPass << false;
    QTest::newRow("wrapped with a blank") << line.left(20) + " " + line.mid(20) << kPass << false;
    QTest::newRow("other pass phrase") << line << u"Zz9Yy8Xx7Ww6"_s << false;
    QTest::newRow("empty file") << QByteArray() << kPass << false;
    QTest::newRow("not Base64") << QByteArray("これは暗号文ではありません") << kPass << false;
}

void TestProfile::fileForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, passphrase);
    QFETCH(bool, accepted);
    const Profile p = ProfileCodec::readFile(writeProfile(bytes), passphrase);
    QCOMPARE(p.accepted, accepted);
    if (accepted)
        QCOMPARE(p.fields(), goodFields());
}

void TestProfile::quotedFieldWithComma()
{
    QStringList fields = goodFields();
    fields[3] = u"ポコポコ, 配布版 \"特別\""_s;
    fields[5] = u"https://lp.example.jp/?a=1,b=2"_s;
    const QString path = m_dir.filePath(u"quoted.tbx"_s);
    TextFile::writeLines(path, {ProfileCodec::encipher(fields, kPass)});
    const Profile p = ProfileCodec::readFile(path, kPass);
    QVERIFY(p.accepted);
    QCOMPARE(p.title, fields[3]);
    QCOMPARE(p.lpUrl, fields[5]);
}

void TestProfile::unrepresentableFieldRefusedByMaker()
{
    QStringList fields = goodFields();
    fields[3] = u"x\",y"_s; // a quote before a comma closes a quoted field early
    QVERIFY_THROWS_EXCEPTION(AppError, ProfileCodec::encipher(fields, kPass));
    fields[3] = u" padded "_s; // the reader trims every field
    QVERIFY_THROWS_EXCEPTION(AppError, ProfileCodec::encipher(fields, kPass));
}

void TestProfile::knownAnswerFixture()
{
    // Made once with the tool; guards the whole cipher chain against change.
    const Profile p = ProfileCodec::readFile(QStringLiteral(FIXTURES "/known.tbx"), kPass);
    QVERIFY(p.accepted);
    QCOMPARE(p.fields(), (QStringList{u"2"_s, u"Z9abc"_s, u"9"_s, u"テスト, 配布版"_s,
                                      u"UCknownAnswerChannel0001"_s,
                                      u"https://lp.example.jp/?a=1"_s}));
    QCOMPARE(p.mode, 2);
}

void TestProfile::shippedDemoProfileIsAccepted()
{
    const Profile p = ProfileCodec::readFile(QStringLiteral(DEMO_PROFILE),
                                             DeploySettings::defaults().passphrase);
    QVERIFY(p.accepted);
    QVERIFY(!p.chId.isEmpty());
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
