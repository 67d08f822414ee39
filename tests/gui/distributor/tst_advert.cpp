#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "rules/distributorrules.h"
#include "fakesite.h"
#include "guitest.h"
#include "ui/clicklabel.h"
#include "ui/messages.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestAdvert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void extensionRule_data();
    void extensionRule();
    void advertisement_data();
    void advertisement();
    void linksOpenTheirAddresses();
    void onlyWebAddressesAreOpened();
    void withoutABrowserTheAddressIsShown_data();
    void withoutABrowserTheAddressIsShown();
    void distributorChannelButton();

private:
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    QString m_savedCwd;
};

void TestAdvert::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
}

void TestAdvert::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
}

void TestAdvert::cleanup()
{
    QDir::setCurrent(m_savedCwd);
}

void TestAdvert::extensionRule_data()
{
    QTest::addColumn<QList<QByteArray>>("headers");
    QTest::addColumn<QString>("extension");
    QTest::newRow("gif") << QList<QByteArray>{"HTTP/1.1 200 OK", "Content-Type: image/gif"} << "gif";
    QTest::newRow("jpeg") << QList<QByteArray>{"HTTP/1.1 200 OK", "content-type: image/jpeg "} << "jpeg";
    QTest::newRow("parameters stay") << QList<QByteArray>{"Content-Type: image/gif; charset=UTF-8"}
                                     << "gif; charset=UTF-8";
    QTest::newRow("not a picture") << QList<QByteArray>{"Content-Type: text/html; charset=utf-8"} << "";
    QTest::newRow("two blanks") << QList<QByteArray>{"Content-Type:  image/gif"} << "";
    QTest::newRow("a path") << QList<QByteArray>{"Content-Type: image/../../x"} << "../../x";
}

void TestAdvert::extensionRule()
{
    QFETCH(QList<QByteArray>, headers);
    QFETCH(QString, extension);
    QCOMPARE(DistributorRules::adExtension(headers), extension);
    QVERIFY(!DistributorRules::isPictureKind(u"../../x"_s));
    QVERIFY(DistributorRules::isPictureKind(u"JPG"_s));
}

void TestAdvert::advertisement_data()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");

    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType"); // empty: the built-in GIF
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QSize>("picture"); // empty: none
    QTest::newRow("image/gif") << 200 << QByteArray() << QByteArray() << true << QSize(234, 60);
    QTest::newRow("image/jpeg") << 200 << QByteArray("image/jpeg") << jpeg << true << QSize(40, 20);
    QTest::newRow("a charset parameter") << 200 << QByteArray("image/gif; charset=UTF-8") << FakeSite::adImage()
                                         << true << QSize();
    QTest::newRow("HTML with status 200") << 200 << QByteArray("text/html") << QByteArray("<html></html>") << false
                                          << QSize();
    QTest::newRow("404") << 404 << QByteArray("image/gif") << FakeSite::adImage() << false << QSize();
    QTest::newRow("a picture that fails to decode") << 200 << QByteArray("image/png") << QByteArray("not a png")
                                                    << true << QSize();
    // The declared kind picks the decoder, never the content.
    QTest::newRow("a GIF declared as PNG") << 200 << QByteArray("image/png") << FakeSite::adImage() << true
                                           << QSize();
    QTest::newRow("a JPEG declared as GIF") << 200 << QByteArray("image/gif") << jpeg << true << QSize();
    QTest::newRow("server down") << -1 << QByteArray() << QByteArray() << false << QSize();
}

void TestAdvert::advertisement()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, shown);
    QFETCH(QSize, picture);
    FakeBehaviour b;
    if (status < 0) {
        b.refuse = true;
    } else if (!contentType.isEmpty()) {
        b.status = status;
        b.body = body;
        b.headers = {{"Content-Type", contentType}};
    } else {
        b.useBuiltIn = true;
    }
    m_site->setBehaviour(QUrl(m_site->adImageUrl()).path(), b);
    auto w = startWindow(*m_folder);
    QVERIFY(!w->startRefused());
    QCOMPARE(m_site->requestsTo(QUrl(m_site->adImageUrl()).path()).size(), 1);
    QCOMPARE(control<ClickLabel>(*w, "ImgKokoku1")->isVisibleTo(w.get()), shown);
    const QPixmap shownPicture = control<ClickLabel>(*w, "ImgKokoku1")->pixmap();
    QCOMPARE(shownPicture.isNull() ? QSize() : shownPicture.size(), picture);
    if (picture.isValid()) {
        auto* advert = control<ClickLabel>(*w, "ImgKokoku1");
        QCOMPARE(advert->size(), picture);
        // The window resized after it came: it keeps its picture's size, where
        // the design puts it.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* bar = control<QWidget>(*w, "Panel1");
        const int before = bar->width();
        w->resize(before + 150, w->height() + 40);
        QTRY_VERIFY(bar->width() > before);
        QCOMPARE(advert->geometry(), QRect(QPoint(767, 5), picture));
    }
    QCOMPARE(QDir(m_folder->file(u"etc"_s)).entryList({u"adimg*"_s}, QDir::Files), QStringList());
}

void TestAdvert::linksOpenTheirAddresses()
{
    auto w = startWindow(*m_folder);
    QStringList opened;
    w->banner().openUrlHook = [&](const QString& a) { opened << a; };
    Q_EMIT control<ClickLabel>(*w, "ImgAd2")->clicked();
    Q_EMIT control<ClickLabel>(*w, "imgLPLink")->clicked();
    Q_EMIT control<ClickLabel>(*w, "ImgKokoku1")->clicked();
    QCOMPARE(opened, (QStringList{m_site->affiliateBaseUrl() + u"/click.php?aid=d7emo&iid="_s + FakeSite::affiliateItemNumber(),
                                  u"https://www.example.com/"_s, m_site->adLinkUrl()}));
}

// A profile's landing page, or a reply's link, of another scheme is never
// handed to the desktop (file:, other handlers).
void TestAdvert::onlyWebAddressesAreOpened()
{
    m_folder->pointAt(*m_site, u"[maker]\nad_link_url=file:///etc/passwd\n[affiliate]\nbase_url=smb://server/share"_s);
    auto w = startWindow(*m_folder);
    QStringList opened;
    w->banner().openUrlHook = [&](const QString& a) { opened << a; };
    w->context().mstrLPURL = u"file:///home/user/.bashrc"_s;
    Q_EMIT control<ClickLabel>(*w, "ImgAd2")->clicked();
    Q_EMIT control<ClickLabel>(*w, "imgLPLink")->clicked();
    Q_EMIT control<ClickLabel>(*w, "ImgKokoku1")->clicked();
    QCOMPARE(opened, QStringList());
    w->context().mstrLPURL = u"https://www.example.com/lp"_s;
    Q_EMIT control<ClickLabel>(*w, "imgLPLink")->clicked();
    QCOMPARE(opened, QStringList{u"https://www.example.com/lp"_s});
}

void TestAdvert::withoutABrowserTheAddressIsShown_data()
{
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("browser"); // the desktop has a web browser
    QTest::newRow("affiliate banner") << u"ImgAd2"_s << false;
    QTest::newRow("landing page") << u"imgLPLink"_s << false;
    QTest::newRow("advertisement") << u"ImgKokoku1"_s << false;
    QTest::newRow("advertisement, a browser there") << u"ImgKokoku1"_s << true;
}

// The desktop opens the address when it has a browser; when it has none the
// user gets the address to copy, not a click that does nothing.
void TestAdvert::withoutABrowserTheAddressIsShown()
{
    QFETCH(QString, banner);
    QFETCH(bool, browser);
    auto w = startWindow(*m_folder);
    w->context().mstrLPURL = u"https://www.example.com/lp"_s;
    const QMap<QString, QString> addresses{
        {u"ImgAd2"_s, m_site->affiliateBaseUrl() + u"/click.php?aid=d7emo&iid="_s + FakeSite::affiliateItemNumber()},
        {u"imgLPLink"_s, u"https://www.example.com/lp"_s},
        {u"ImgKokoku1"_s, m_site->adLinkUrl()}};
    std::optional<StandInBrowser> standIn;
    std::optional<NoWebBrowser> none;
    if (browser)
        standIn.emplace();
    else
        none.emplace();
    Messages::clearHistory();
    Q_EMIT control<ClickLabel>(*w, qPrintable(banner))->clicked();
    const QList<Messages::Request> shown = Messages::history();
    if (browser) {
        QCOMPARE(standIn->opened(), QStringList{addresses.value(banner)});
        QCOMPARE(shown.size(), 0);
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Messages::Kind::Notice);
    QCOMPARE(shown[0].address, addresses.value(banner));
    QVERIFY2(shown[0].text.contains(u"ブラウザ"_s), qPrintable(shown[0].text));
}

void TestAdvert::distributorChannelButton()
{
    auto w = startWindow(*m_folder);
    w->show();
    control<QPushButton>(*w, "bHaifuCh")->click();
    QCOMPARE(w->navigator().WebBrowser1()->LocationURL(), m_site->httpsBase() + u"/channel/UCpocoplayDemoChannel0001/videos"_s);
}

POCOPLAY_GUI_TEST_MAIN(TestAdvert)
#include "tst_advert.moc"
