#include "base/csvreader.h"

#include <QStringDecoder>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Records as "line:field|field", for short expectations.
QStringList shown(const QList<Csv::Record>& records)
{
    QStringList out;
    for (const Csv::Record& r : records)
        out << QString::number(r.line) + u':' + r.fields.join(u'|');
    return out;
}
} // namespace

class TestCsvReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void openQuote_data();
    void openQuote();
    void bytesReadAsText_data();
    void bytesReadAsText();
    void writeReadsBack_data();
    void writeReadsBack();
};

void TestCsvReader::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("plain, CR LF") << u"a,b,c\r\nd,e,f\r\n"_s << QStringList{u"1:a|b|c"_s, u"2:d|e|f"_s};
    QTest::newRow("no final line end, LF and lone CR")
        << u"a\nb\rc"_s << QStringList{u"1:a"_s, u"2:b"_s, u"3:c"_s};
    QTest::newRow("quoted comma and doubled quote")
        << u"id,\"音楽, ピアノ\",\"\"\"引用\"\"\"\n"_s << QStringList{u"1:id|音楽, ピアノ|\"引用\""_s};
    QTest::newRow("line break inside quotes counts lines")
        << u"\"two\r\nlines\",x\r\nnext\r\n"_s << QStringList{u"1:two\r\nlines|x"_s, u"3:next"_s};
    QTest::newRow("empty fields and blank lines")
        << u",,\n\n\nz\n"_s << QStringList{u"1:||"_s, u"2:"_s, u"3:"_s, u"4:z"_s};
    QTest::newRow("quote left open runs to the end") << u"a,\"b,c\nd"_s << QStringList{u"1:a|b,c\nd"_s};
    QTest::newRow("leading blank kept") << u" dQw4w9WgXcQ,2023\n"_s << QStringList{u"1: dQw4w9WgXcQ|2023"_s};
    QTest::newRow("nothing") << QString() << QStringList{};
    QTest::newRow("a field keeps its first 64 Ki units")
        << u"a,\""_s + QString(Csv::kMaxField + 5, u'x') + u"\",b\n"_s + QString(Csv::kMaxField + 1, u'y')
        << QStringList{u"1:a|"_s + QString(Csv::kMaxField, u'x') + u"|b"_s, u"2:"_s + QString(Csv::kMaxField, u'y')};
    QTest::newRow("quote inside an unquoted field is a character")
        << u"UCa,url,12\" Club\nUCb,url,Beta\nUCc,url,Gamma\n"_s
        << QStringList{u"1:UCa|url|12\" Club"_s, u"2:UCb|url|Beta"_s, u"3:UCc|url|Gamma"_s};
    QTest::newRow("quote after a blank or after the closing one is a character")
        << u" \"a\",\"b\"c\"d\",x\n"_s << QStringList{u"1: \"a\"|bc\"d\"|x"_s};
}

void TestCsvReader::openQuote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("openQuotes"); // of each record
    QTest::newRow("every quote closed") << u"\"a\",b\n\"c\nd\"\n"_s << QList<int>{0, 0};
    QTest::newRow("a quote inside a field opens nothing") << u"12\" Club,x\ny\n"_s << QList<int>{0, 0};
    QTest::newRow("open at the end, from the third line")
        << u"a\n\"b\nc\",d\ne,\"f\ng\n"_s << QList<int>{0, 0, 4};
    QTest::newRow("open on the first line") << u"\"a,b\nc\n"_s << QList<int>{1};
}

void TestCsvReader::openQuote()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, openQuotes);
    QList<int> got;
    for (const Csv::Record& r : Csv::parse(text))
        got << r.openQuote;
    QCOMPARE(got, openQuotes);
}

void TestCsvReader::bytesReadAsText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Code page 932 puts 0x5C and other ASCII bytes inside its characters,
    // never a quote, a comma or a line end.
    QTest::newRow("UTF-8") << "\"音楽, ピアノ\",x\r\n12\" Club\n"_ba << u"\"音楽, ピアノ\",x\r\n12\" Club\n"_s;
    QTest::newRow("code page 932") << "\"\x83\x5C\x83\x74\x83\x67,\",\x95\x5C\n"_ba << u"\"ソフト,\",表\n"_s;
}

void TestCsvReader::bytesReadAsText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const bool cp932 = !bytes.isValidUtf8();
    Csv::Reader reader(bytes, [cp932](QByteArrayView part) {
        return cp932 ? QStringDecoder("windows-31j").decode(part) : QString::fromUtf8(part);
    });
    QList<Csv::Record> records;
    for (Csv::Record r; reader.next(r);)
        records << r;
    QCOMPARE(shown(records), shown(Csv::parse(text)));
    QVERIFY(!records.isEmpty());
}

void TestCsvReader::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, records);
    QCOMPARE(shown(Csv::parse(text)), records);
}

void TestCsvReader::writeReadsBack_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("comma, quote, line break") << QStringList{u"a,b"_s, u"say \"hi\""_s, u"x\r\ny"_s};
    QTest::newRow("blanks at the ends") << QStringList{u" a"_s, u"b "_s, u""_s};
}

void TestCsvReader::writeReadsBack()
{
    QFETCH(QStringList, fields);
    const QList<Csv::Record> back = Csv::parse(Csv::line(fields) + u"\r\n"_s);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().fields, fields);
    QVERIFY((Csv::Record{1, {u" "_s, u""_s}}.isBlank()));
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
