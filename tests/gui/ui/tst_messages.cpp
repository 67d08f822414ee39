// The program's boxes as the user sees them: real boxes, read from inside
// their own loop and closed.
#include "guitest.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

class TestMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void aBoxIsWideEnoughForItsTitle_data();
    void aBoxIsWideEnoughForItsTitle();
};

void TestMessages::initTestCase()
{
    Messages::setResponder({});
    Messages::setParentWindow(nullptr);
}

void TestMessages::cleanup()
{
    Messages::setCaption(QString());
}

void TestMessages::aBoxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind"); // Messages::Kind

    const int notice = int(Messages::Kind::Notice);
    QTest::newRow("the product's title over a short message")
        << u"ポコポコPlayer"_s << u"HTTPアクセスエラー"_s << notice;
    QTest::newRow("a distributor's long title over a short message")
        << u"ポコポコPlayer 〜 みんなの音楽チャンネル 公式配布版 〜"_s << u"キーワードが入力されていません"_s << notice;
    QTest::newRow("a question") << u"ポコポコPlayer 〜 みんなの音楽チャンネル 公式配布版 〜"_s
                                << u"削除しますか？"_s << int(Messages::Kind::YesNo);
    QTest::newRow("the input dialog's own title") << u"カテゴリ名を入力してください（一覧に表示されます）"_s
                                                  << u"カテゴリ名"_s << int(Messages::Kind::Input);
}

void TestMessages::aBoxIsWideEnoughForItsTitle()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, kind);
    Messages::setCaption(caption);

    QString title;
    int width = 0;
    int least = 0;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QDialog*>(w);
            if (!box || !box->isVisible())
                continue;
            title = box->windowTitle();
            width = box->width();
            // The title as window managers write it, bold, beside an icon
            // and three buttons, each about two lines wide.
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            least = metrics.horizontalAdvance(title) + 7 * metrics.height();
            box->reject();
        }
    });
    poll.start();
    switch (Messages::Kind(kind)) {
    case Messages::Kind::Notice:
        Messages::notice(text);
        break;
    case Messages::Kind::YesNo:
        Messages::askYesNo(text, Messages::Icon::Question);
        break;
    case Messages::Kind::Input:
        Messages::inputText(caption, text, QString());
        break;
    }
    poll.stop();
    QCOMPARE(title, caption);
    QVERIFY2(width >= least, qPrintable(u"%1 < %2"_s.arg(width).arg(least)));
}

POCOPLAY_GUI_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
