#include "platform/csvreader.h"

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
