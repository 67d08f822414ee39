#include "base/apperror.h"
#include "base/inifile.h"
#include "base/privateprofile.h"
#include "base/textfile.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// What the settings file does not reach: other sections and keys, values
// that are not ASCII, empty and missing values. The settings file tests hold
// the byte-for-byte table of whole files.
class TestPrivateProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void value_data();
    void value();
    void entries_data();
    void entries();
    void setValue_data();
    void setValue();
    void setValueOnLine_data();
    void setValueOnLine();
    void missingFileLoadsEmptyAndStaysMissing();
    void unreadableFileNamesTheFile();

private:
    QTemporaryDir m_dir;
};

namespace {

QByteArray utf16le(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

// A null expected value is no value at all.
void TestPrivateProfile::value_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty value is a value") << "[a]\r\nk=\r\n"_ba << "a" << "k" << u""_s;
    QTest::newRow("missing key") << "[a]\r\nj=1\r\n"_ba << "a" << "k" << QString();
    QTest::newRow("missing section") << "[b]\r\nk=1\r\n"_ba << "a" << "k" << QString();
    QTest::newRow("a line without = is no key") << "[a]\r\nk\r\n"_ba << "a" << "k" << QString();
    QTest::newRow("a longer key name") << "[a]\r\nkk=1\r\n"_ba << "a" << "k" << QString();
    QTest::newRow("split at the first =") << "[a]\r\nk = x=y \r\n"_ba << "a" << "k" << u"x=y"_s;
    QTest::newRow("quotes inside stay") << "[a]\r\nk=a \"b\" c\r\n"_ba << "a" << "k"
                                        << u"a \"b\" c"_s;
    QTest::newRow("one pair of quotes goes") << "[a]\r\nk=\"\"x\"\"\r\n"_ba << "a" << "k"
                                             << u"\"x\""_s;
    QTest::newRow("a lone quote stays") << "[a]\r\nk=\"\r\n"_ba << "a" << "k" << u"\""_s;
    QTest::newRow("blanks inside quotes stay") << "[a]\r\nk=' x '\r\n"_ba << "a" << "k" << u" x "_s;
    // [設定] キー=値,カンマ
    QTest::newRow("code page 932 names and value")
        << "[\x90\xdd\x92\xe8]\r\n\x83\x4c\x81\x5b=\x92\x6c,\x83\x4a\x83\x93\x83\x7d\r\n"_ba
        << u"設定"_s << u"キー"_s << u"値,カンマ"_s;
    // "[‐" ends in the byte of ']' but is no section header.
    QTest::newRow("a ']' byte inside a character closes nothing")
        << "[a]\r\n[\x81\x5d\r\nk=1\r\n"_ba << "a" << "k" << u"1"_s;
    QTest::newRow("UTF-8 names without case") << "\xEF\xBB\xBF[\xC3\x84ra]\r\nk=\xE5\x80\xA4\r\n"_ba
                                              << u"äRA"_s << "K" << u"値"_s;
    QTest::newRow("UTF-16 LE") << utf16le(u"[A]\r\nK=値\r\n"_s) << "a" << "k" << u"値"_s;
}

void TestPrivateProfile::value()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const std::optional<QString> got = PrivateProfile(bytes).value(section, key);
    QCOMPARE(got.has_value(), !value.isNull());
    if (got)
        QCOMPARE(*got, value);
}

// Each entry as "name=value".
void TestPrivateProfile::entries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("the first copy of the section, comments and other lines left out")
        << "[b]\r\nx=0\r\n[A]\r\n;c=1\r\nk = 1 \r\nno key\r\nj='2'\r\nk=3\r\n[a]\r\nm=4\r\n"_ba
        << QStringList{u"k=1"_s, u"j=2"_s, u"k=3"_s};
    QTest::newRow("UTF-8 with a mark, lone CRs") << "\xEF\xBB\xBF[a]\rk=\xE5\x80\xA4\r"_ba << QStringList{u"k=値"_s};
    QTest::newRow("UTF-16 LE") << utf16le(u"[a]\r\nk=値\r\n"_s) << QStringList{u"k=値"_s};
    QTest::newRow("no such section") << "[b]\r\nk=1\r\n"_ba << QStringList();
}

void TestPrivateProfile::entries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QStringList got;
    for (const auto& [name, value] : PrivateProfile(bytes).entries(u"a"))
        got.append(name + u'=' + value);
    QCOMPARE(got, entries);
}

void TestPrivateProfile::setValue_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("another section's key")
        << "[ENV]\r\nMODE=1\r\n[pocoplay]\r\nx=1\r\n"_ba << "POCOPLAY" << "X" << "2"
        << "[ENV]\r\nMODE=1\r\n[pocoplay]\r\nx=2\r\n"_ba;
    QTest::newRow("a longer section name is another") << "[ab]\r\nk=1\r\n"_ba << "a" << "k" << "2"
                                                      << "[ab]\r\nk=1\r\n[a]\r\nk=2\r\n"_ba;
    QTest::newRow("a longer key name is another") << "[a]\r\nkk=1\r\n"_ba << "a" << "k" << "2"
                                                  << "[a]\r\nkk=1\r\nk=2\r\n"_ba;
    QTest::newRow("added after the last line, comment included")
        << "[a]\r\nj=1\r\n; note\r\n\r\n[b]\r\n"_ba << "a" << "k" << "2"
        << "[a]\r\nj=1\r\n; note\r\nk=2\r\n\r\n[b]\r\n"_ba;
    QTest::newRow("emptied") << "[a]\r\nk = 1 \r\n"_ba << "a" << "k" << "" << "[a]\r\nk =  \r\n"_ba;
    QTest::newRow("the first line end is the file's")
        << "[a]\nj=1\r\n"_ba << "a" << "k" << "2" << "[a]\nj=1\r\nk=2\n"_ba;
    QTest::newRow("code page 932 stays code page 932")
        << "[a]\r\n"_ba << "a" << "k" << u"値"_s << "[a]\r\nk=\x92\x6c\r\n"_ba;
    QTest::newRow("UTF-8 stays UTF-8")
        << "\xEF\xBB\xBF"_ba << "a" << "k" << u"値"_s << "\xEF\xBB\xBF[a]\r\nk=\xE5\x80\xA4\r\n"_ba;
    QTest::newRow("UTF-16 odd last byte stays last")
        << utf16le(u"[a]\r\nk=1"_s) + "x" << "a" << "k" << "2" << utf16le(u"[a]\r\nk=2"_s) + "x";
    QTest::newRow("UTF-16 odd last byte after an added key")
        << utf16le(u"[a]"_s) + "x" << "a" << "k" << "2" << utf16le(u"[a]\r\nk=2"_s) + "x";
}

void TestPrivateProfile::setValue()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    PrivateProfile ini(before);
    ini.setValue(section, key, value);
    QCOMPARE(ini.bytes(), after);
    QCOMPARE(ini.value(section, key), std::optional<QString>(value));
}

// The line as the INI reader counts it (TextFile's lines): the editor must
// change that very line, in whatever section and code page it is.
void TestPrivateProfile::setValueOnLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<qsizetype>("line");   // where k of the last [a] is
    QTest::addColumn<QByteArray>("after"); // empty: no key there, nothing changed
    QTest::newRow("the later copy of a section, mixed line ends")
        << "[a]\rk=1\n[b]\r\n[a]\r\n k = 2 \r\n"_ba << qsizetype(4)
        << "[a]\rk=1\n[b]\r\n[a]\r\n k = v \r\n"_ba;
    QTest::newRow("code page 932 before it")
        << "; \x92\x6c\r\n[a]\r\nj=1\r\n[a]\r\nk=2"_ba << qsizetype(4)
        << "; \x92\x6c\r\n[a]\r\nj=1\r\n[a]\r\nk=v"_ba;
    QTest::newRow("UTF-16") << utf16le(u"[a]\r\nj=1\r\n[a]\nk=2\r\n"_s) << qsizetype(3)
                            << utf16le(u"[a]\r\nj=1\r\n[a]\nk=v\r\n"_s);
    QTest::newRow("a comment there")
        << "[a]\r\nj=1\r\n[a]\r\n;k=2\r\n"_ba << qsizetype(3) << QByteArray();
}

void TestPrivateProfile::setValueOnLine()
{
    QFETCH(QByteArray, before);
    QFETCH(qsizetype, line);
    QFETCH(QByteArray, after);
    const QList<qsizetype> lines =
        IniText::linesOf(TextFile::decode(before).join(u'\n'), u"A"_s, u"K"_s);
    PrivateProfile ini(before);
    QCOMPARE(ini.setValueOnLine(line, u"v"_s), !after.isEmpty());
    QCOMPARE(ini.bytes(), after.isEmpty() ? before : after);
    if (!after.isEmpty()) {
        QCOMPARE(lines.last(), line);
        QCOMPARE(IniText::parse(TextFile::decode(ini.bytes()).join(u'\n')).value(u"a"_s, u"k"_s),
                 u"v"_s);
    }
}

void TestPrivateProfile::missingFileLoadsEmptyAndStaysMissing()
{
    const QString path = m_dir.filePath(u"missing.ini"_s);
    QCOMPARE(PrivateProfile::load(path).bytes(), QByteArray());
    QVERIFY(!QFile::exists(path));
}

void TestPrivateProfile::unreadableFileNamesTheFile()
{
    // A folder where the file should be: unreadable even for root.
    const QString path = m_dir.filePath(u"folder.ini"_s);
    QVERIFY(QDir(m_dir.path()).mkdir(u"folder.ini"_s));
    try {
        PrivateProfile::load(path);
        QFAIL("loading a folder did not raise");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestPrivateProfile)
#include "tst_privateprofile.moc"
