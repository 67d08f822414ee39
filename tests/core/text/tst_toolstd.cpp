#include "text/toolstd.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

class TestToolstd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void strReplaceAll_data();
    void strReplaceAll();
    void getStrAfter_data();
    void getStrAfter();
    void getStrBetween_data();
    void getStrBetween();
    void getTabItem_data();
    void getTabItem();
    void getCsvItem_data();
    void getCsvItem();
    void htmlDecode_data();
    void htmlDecode();
    void toFileNameStr_data();
    void toFileNameStr();
    void trimText_data();
    void trimText();
    void parseWholeNumber_data();
    void parseWholeNumber();
    void parseWholeNumberHeld_data();
    void parseWholeNumberHeld();

    void waitZeroPumpsOnce();
    void waitLastsItsTimeWithoutSpinning();
    void waitBreakEndsWaitEarly();
    void nestedWaitKeepsOuterDeadline();
};

void TestToolstd::strReplaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("left to right, no overlap") << "aaa" << "aa" << "b" << "ba";
    QTest::newRow("empty pattern") << "abc" << "" << "x" << "abc";
    QTest::newRow("inserted text not searched") << "aa" << "a" << "aa" << "aaaa";
    QTest::newRow("empty replacement deletes") << "a-b-c" << "-" << "" << "abc";
    QTest::newRow("no match") << "abc" << "z" << "y" << "abc";
    QTest::newRow("case-sensitive") << "Aa" << "a" << "b" << "Ab";
}

void TestToolstd::strReplaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(StrReplaceAll(text, pattern, replacement), expected);
}

void TestToolstd::getStrAfter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("stop1");
    QTest::addColumn<QString>("stop2");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stops at &") << "v=abc&t=1" << "v=" << "&" << "" << "abc";
    QTest::newRow("marker absent") << "x=abc&t=1" << "v=" << "&" << "" << "";
    QTest::newRow("runs to end") << "v=abc" << "v=" << "&" << "" << "abc";
    QTest::newRow("stop right after marker") << "v=&t=1" << "v=" << "&" << "" << "";
    QTest::newRow("first marker counts") << "v=a&v=b" << "v=" << "&" << "" << "a";
    QTest::newRow("second stop") << "v=ab#c&" << "v=" << "&" << "#" << "ab";
    QTest::newRow("long stop never stops") << "v=a&&b" << "v=" << "&&" << "" << "a&&b";
}

void TestToolstd::getStrAfter()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(QString, stop1);
    QFETCH(QString, stop2);
    QFETCH(QString, expected);
    QCOMPARE(GetStrAfter(text, marker, stop1, stop2, QString()), expected);
}

void TestToolstd::getStrBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("terminator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("simple") << R"("title": "abc",)" << R"("title": ")" << R"(",)" << "abc";
    QTest::newRow("no terminator gives empty") << "k=abc" << "k=" << ";" << "";
    QTest::newRow("first marker only") << "k=ab k=cd;" << "k=" << ";" << "ab k=cd";
    QTest::newRow("first occurrence without terminator after it")
        << "k=a k=b" << "k=" << ";" << "";
    QTest::newRow("marker absent") << "abc;" << "k=" << ";" << "";
    QTest::newRow("empty terminator") << "k=abc" << "k=" << "" << "";
    QTest::newRow("multi-char terminator") << R"(t": "a"b", x)" << R"(t": ")" << R"(",)" << "a\"b";
}

void TestToolstd::getStrBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(QString, terminator);
    QFETCH(QString, expected);
    QCOMPARE(GetStrBetween(text, marker, terminator), expected);
}

void TestToolstd::getTabItem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    const QString abc = QStringLiteral("a\tb\tc");
    QTest::newRow("middle") << abc << 2 << "b";
    QTest::newRow("last") << abc << 3 << "c";
    QTest::newRow("first") << abc << 1 << "a";
    QTest::newRow("beyond") << abc << 4 << "";
    QTest::newRow("zero") << abc << 0 << "";
    QTest::newRow("negative") << abc << -1 << "";
    QTest::newRow("no tabs") << "abc" << 1 << "abc";
    QTest::newRow("trailing tab gives empty last") << "a\t" << 2 << "";
    QTest::newRow("empty middle field") << "a\t\tc" << 2 << "";
    QTest::newRow("empty line") << "" << 1 << "";
}

void TestToolstd::getTabItem()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(GetTabItem(line, index), expected);
}

void TestToolstd::getCsvItem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "a,b,c" << 2 << "b";
    QTest::newRow("beyond") << "a,b,c" << 4 << "";
    QTest::newRow("quoted with comma") << R"("x,y",b)" << 1 << "x,y";
    QTest::newRow("field after quoted") << R"("x,y",b)" << 2 << "b";
    QTest::newRow("doubled quote") << R"(a,"say ""hi"" ok",c)" << 2 << R"(say "hi" ok)";
    QTest::newRow("empty line") << "" << 1 << "";
    QTest::newRow("line trimmed") << "  a,b  " << 1 << "a";
    QTest::newRow("field blanks kept") << "a, b ,c" << 2 << " b ";
    QTest::newRow("inner quote is ordinary") << R"(a,b"c,d)" << 2 << R"(b"c)";
    QTest::newRow("blank before quote splits") << R"(a, "x,y",z)" << 2 << R"( "x)";
    QTest::newRow("quoted last field") << R"(a,"b,c")" << 2 << "b,c";
    QTest::newRow("lone quote between commas opens") << R"(a,",b)" << 2 << ",b";
}

void TestToolstd::getCsvItem()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(GetCsvItem(line, index), expected);
}

void TestToolstd::htmlDecode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lt runs before amp") << "&amp;lt;" << "&lt;";
    QTest::newRow("quot runs after amp") << "&amp;quot;" << "\"";
    QTest::newRow("nbsp deleted") << "a&nbsp;b" << "ab";
    QTest::newRow("Aring") << "&Aring;&aring;" << "A*a*";
    QTest::newRow("numeric stays") << "&#39;" << "&#39;";
    QTest::newRow("all") << "&lt;&gt;&amp;&apos;&quot;" << "<>&'\"";
}

void TestToolstd::htmlDecode()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(HtmlDecode(text), expected);
}

void TestToolstd::toFileNameStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("mixed") << "a b/c:d" << QString::fromUtf8("a_b／c：d");
    QTest::newRow("unchanged") << QString::fromUtf8("未分類.x") << QString::fromUtf8("未分類.x");
    QTest::newRow("all") << QString::fromUtf8("\\,;*?\"<>|\u3000")
                         << QString::fromUtf8("￥、；＊？”＜＞｜_");
}

void TestToolstd::toFileNameStr()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString result = ToFileNameStr(text);
    QCOMPARE(result, expected);
    QCOMPARE(result.size(), text.size());
}

void TestToolstd::trimText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("controls") << "\t\r\n a b \x01" << "a b";
    QTest::newRow("ideographic space kept") << QString::fromUtf8("\u3000a\u3000")
                                            << QString::fromUtf8("\u3000a\u3000");
    QTest::newRow("all blank") << "  \t" << "";
}

void TestToolstd::trimText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::trimText(text), expected);
}

void TestToolstd::parseWholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "253" << true << 253;
    QTest::newRow("blanks before") << "  12" << true << 12;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("0x hex") << "0x0" << true << 0;
    QTest::newRow("0X hex") << "0XfF" << true << 255;
    QTest::newRow("negative hex") << "-0x10" << true << -16;
    QTest::newRow("min int") << "-2147483648" << true << INT_MIN;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("trailing text") << "12abc" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("prefix only") << "0x" << false << 0;
    QTest::newRow("word") << "yes" << false << 0;
    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("hex digit in decimal") << "1a" << false << 0;
    QTest::newRow("full-width digit") << QString::fromUtf8("１") << false << 0;
}

void TestToolstd::parseWholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, value);
    const auto n = ::parseWholeNumber(text);
    QCOMPARE(n.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*n, value);
    QCOMPARE(toIntDef(text, 42), isNumber ? value : 42);
}

void TestToolstd::parseWholeNumberHeld_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("value");
    QTest::newRow("in range") << "253" << true << 253;
    QTest::newRow("min int") << "-2147483648" << true << INT_MIN;
    QTest::newRow("one past") << "2147483648" << true << INT_MAX;
    QTest::newRow("past 64 bits") << "99999999999999999999999" << true << INT_MAX;
    QTest::newRow("negative past 64 bits") << "-99999999999999999999999" << true << INT_MIN;
    QTest::newRow("hex past 32 bits") << "$FFFFFFFFFF" << true << INT_MAX;
    QTest::newRow("huge, then text") << "99999999999x" << false << 0;
    QTest::newRow("word") << "yes" << false << 0;
}

void TestToolstd::parseWholeNumberHeld()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, value);
    const auto n = ::parseWholeNumberHeld(text);
    QCOMPARE(n.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*n, value);
}

void TestToolstd::waitZeroPumpsOnce()
{
    bool ran = false;
    QTimer::singleShot(0, this, [&] { ran = true; });
    WaitTime(0);
    QVERIFY(ran);
}

static double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void TestToolstd::waitLastsItsTimeWithoutSpinning()
{
    QElapsedTimer clock;
    const double cpuBefore = cpuSeconds();
    clock.start();
    WaitTime(2000);
    const qint64 elapsed = clock.elapsed();
    const double cpu = cpuSeconds() - cpuBefore;
    QVERIFY2(elapsed >= 2000, qPrintable(QString::number(elapsed)));
    // A spinning wait burns the whole 2 s; a sleeping one next to nothing.
    QVERIFY2(cpu < 0.5, qPrintable(QString::number(cpu)));
}

void TestToolstd::waitBreakEndsWaitEarly()
{
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(50, this, [] { WaitBreak = true; });
    WaitTime(10000);
    QVERIFY(clock.elapsed() < 5000);
    // The next wait starts by clearing the flag and runs its full time.
    clock.restart();
    WaitTime(100);
    QVERIFY(clock.elapsed() >= 100);
}

void TestToolstd::nestedWaitKeepsOuterDeadline()
{
    QElapsedTimer clock;
    clock.start();
    bool innerDone = false;
    QTimer::singleShot(10, this, [&] {
        WaitTime(300);
        innerDone = true;
    });
    WaitTime(100);
    // The outer wait returns once the inner one (which holds the stack) ends.
    QVERIFY(innerDone);
    QVERIFY(clock.elapsed() >= 300);
}

QTEST_GUILESS_MAIN(TestToolstd)
#include "tst_toolstd.moc"
