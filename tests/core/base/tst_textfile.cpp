#include "base/apperror.h"
#include "base/textfile.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void encodeCp932_data();
    void encodeCp932();
    void fallsBackToUtf8ForWhatCp932Lacks_data();
    void fallsBackToUtf8ForWhatCp932Lacks();
    void errorsNameTheFile();
    void nameLengthLimit_data();
    void nameLengthLimit();
    void killDuringSaveLeavesOldOrNewWhole();

private:
    QTemporaryDir m_dir;
};

void TestTextFile::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("one line break") << "\r\n"_ba << QStringList{""};
    QTest::newRow("CR LF, final break no extra line") << "a\r\nb\r\n"_ba << QStringList{"a", "b"};
    QTest::newRow("no final break") << "a\r\nb"_ba << QStringList{"a", "b"};
    QTest::newRow("LF and CR") << "a\nb\rc"_ba << QStringList{"a", "b", "c"};
    QTest::newRow("blank lines kept") << "a\r\n\r\nb\r\n"_ba << QStringList{"a", "", "b"};
    QTest::newRow("LF CR is two breaks") << "a\n\rb"_ba << QStringList{"a", "", "b"};
    QTest::newRow("cp932") << QByteArray::fromHex("96a295aa97de0d0a") << QStringList{u"未分類"_s};
    QTest::newRow("cp932 0x8160 is U+FF5E")
        << QByteArray::fromHex("8160") << QStringList{QString(QChar(0xFF5E))};
    QTest::newRow("half-width kana") << QByteArray::fromHex("b1") << QStringList{u"ｱ"_s};
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF\xE6\x9C\xAA\r\nx"_ba
                                << QStringList{u"未"_s, "x"};
    QTest::newRow("UTF-16 LE mark") << QByteArray::fromHex("fffe2a670d000a007800")
                                    << QStringList{u"未"_s, "x"};
    QTest::newRow("UTF-16 BE mark") << QByteArray::fromHex("feff672a000d000a0078")
                                    << QStringList{u"未"_s, "x"};
    // Unpaired halves read as the replacement character, so a save writes
    // back what was read instead of turning them into "?".
    QTest::newRow("UTF-16 LE lone low surrogate")
        << QByteArray::fromHex("fffe4100fcdf4200") << QStringList{u"A\uFFFDB"_s};
    QTest::newRow("UTF-16 BE high surrogate before a line break")
        << QByteArray::fromHex("feffd83d000d0041") << QStringList{u"\uFFFD"_s, "A"};
    QTest::newRow("a second UTF-8 mark is text") << "\xEF\xBB\xBF\xEF\xBB\xBFx"_ba
                                                 << QStringList{u"\uFEFFx"_s};
    QTest::newRow("a second UTF-16 mark is text") << QByteArray::fromHex("fffefffe7800")
                                                  << QStringList{u"\uFEFFx"_s};
    QTest::newRow("UTF-16 LE pair kept") << QByteArray::fromHex("fffe3cd8aedf")
                                         << QStringList{u"🎮"_s};
}

void TestTextFile::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(TextFile::decode(bytes), lines);

    const QString path = m_dir.filePath(u"decode.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QCOMPARE(TextFile::readLines(path), lines);
    // What was read survives a save.
    QCOMPARE(TextFile::decode(TextFile::encode(lines)), lines);
}

void TestTextFile::encodeCp932_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no lines, 0 bytes") << QStringList() << QByteArray();
    QTest::newRow("one empty line") << QStringList{""} << "\r\n"_ba;
    QTest::newRow("CR LF after every line")
        << QStringList{"a\tb", "c"} << "a\tb\r\nc\r\n"_ba;
    QTest::newRow("Japanese, no mark")
        << QStringList{u"未分類"_s} << QByteArray::fromHex("96a295aa97de0d0a");
    QTest::newRow("U+FF5E is 0x8160") << QStringList{QString(QChar(0xFF5E))}
                                      << QByteArray::fromHex("81600d0a");
}

void TestTextFile::encodeCp932()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    TextFile::Encoding used{};
    QCOMPARE(TextFile::encode(lines, &used), bytes);
    QCOMPARE(used, TextFile::Encoding::Cp932);

    const QString path = m_dir.filePath(u"cp932.txt"_s);
    TextFile::writeLines(path, lines);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

void TestTextFile::fallsBackToUtf8ForWhatCp932Lacks_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("emoji") << u"猫の動画 😺 まとめ"_s;
    QTest::newRow("Korean") << u"뮤직비디오"_s;
    QTest::newRow("accented Latin") << u"Beyoncé – Déjà vu"_s;
    // U+301C has only a look-alike in code page 932 (0x8160 reads as U+FF5E).
    QTest::newRow("wave dash look-alike") << u"夏〜秋"_s;
}

void TestTextFile::fallsBackToUtf8ForWhatCp932Lacks()
{
    QFETCH(QString, title);
    const QStringList lines{u"未分類"_s, title + u"\tabc\tチャンネル\tUC1\t253"_s};
    const QString path = m_dir.filePath(u"fallback.lst"_s);
    TextFile::writeLines(path, lines);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("253\r\n"));
    QCOMPARE(TextFile::readLines(path), lines);
}

void TestTextFile::errorsNameTheFile()
{
    const QString missing = m_dir.filePath(u"no-such-file.lst"_s);
    try {
        TextFile::readLines(missing);
        QFAIL("reading a missing file did not raise");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
    }
    const QString unwritable = m_dir.filePath(u"no-such-dir/x.lst"_s);
    try {
        TextFile::writeLines(unwritable, {u"a"_s});
        QFAIL("writing into a missing folder did not raise");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(unwritable), qPrintable(e.message()));
    }
}

void TestTextFile::nameLengthLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saves");
    // File systems end a name at 255 bytes, and a save first writes under the
    // name plus seven more; the bytes are those of UTF-8.
    QTest::newRow("248 bytes") << QString(248, u'a') << true;
    QTest::newRow("249 bytes") << QString(249, u'a') << false;
    QTest::newRow("82 kanji and two letters, 248 bytes") << QString(82, u'曲') + u"ab"_s << true;
    QTest::newRow("83 kanji, 249 bytes") << QString(83, u'曲') << false;
    QTest::newRow("beyond the file system") << QString(300, u'a') << false;
}

void TestTextFile::nameLengthLimit()
{
    QFETCH(QString, name);
    QFETCH(bool, saves);
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    // Twice: the first save of a new file needs no temporary name, a
    // replacement does, so a name can save once and never again.
    for (const QString& line : {u"first"_s, u"second"_s}) {
        try {
            TextFile::writeLines(path, {line});
            QVERIFY2(saves, "a name too long to save again was written");
        } catch (const AppError& e) {
            QVERIFY2(!saves, qPrintable(e.message()));
            QCOMPARE(e.message(),
                     u"ファイル %1 に保存できません: ファイル名が長すぎます"_s.arg(path));
            QVERIFY(!QFileInfo::exists(path));
            return;
        }
        QCOMPARE(TextFile::readLines(path), QStringList{line});
    }
    QFile::remove(path);
}

void TestTextFile::killDuringSaveLeavesOldOrNewWhole()
{
    const QString path = m_dir.filePath(u"killed.lst"_s);
    QStringList a, b;
    for (int i = 0; i < 3000; ++i) {
        a.append(u"A\t動画タイトル %1\tvideoid%1\tチャンネル\tUCchannel\t%1"_s.arg(i));
        b.append(u"B\t動画タイトル %1\tvideoid%1\tチャンネル\tUCchannel\t%1"_s.arg(i));
    }
    const QByteArray bytesA = TextFile::encode(a);
    const QByteArray bytesB = TextFile::encode(b);

    for (int round = 0; round < 25; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(TEXTFILE_SAVER), {path});
        QVERIFY(saver.waitForStarted());
        QVERIFY(saver.waitForReadyRead(10000));
        QTest::qSleep(QRandomGenerator::global()->bounded(1, 40));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(10000));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        QVERIFY2(now == bytesA || now == bytesB,
                 qPrintable(u"round %1: %2 bytes, neither content whole"_s.arg(round).arg(now.size())));
    }
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
