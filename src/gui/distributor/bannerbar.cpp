// The banner bar: the advertisement picture, the distributor's links and channel.
#include "distributor/bannerbar.h"

#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "rules/distributorrules.h"
#include "base/apperror.h"
#include "ui/accessible.h"
#include "ui/clicklabel.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/webbrowser.h"
#include "base/httpclient.h"
#include "base/requestservice.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

BannerBar::BannerBar(WindowContext& context, Navigator& navigator, const QString& executableFolder, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_navigator(navigator),
      m_executableFolder(executableFolder),
      m_ImgAd2(new ClickLabel),
      m_imgLPLink(new ClickLabel),
      m_ImgKokoku1(new ClickLabel),
      m_bHaifuCh(makeButton(QStringLiteral("アプリ配布者チャンネル"), "bHaifuCh")),
      m_lblVer(new ClickLabel),
      m_timerSup(new QTimer(this))
{
    const std::tuple<ClickLabel*, const char*, QString> banners[] = {
        {m_ImgAd2, "ImgAd2", QStringLiteral(":/images/banner-ad.png")},
        {m_imgLPLink, "imgLPLink", QStringLiteral(":/images/banner-lp.png")},
        {m_ImgKokoku1, "ImgKokoku1", QString()}};
    for (const auto& [label, name, picture] : banners) {
        label->setObjectName(QLatin1String(name));
        label->setCursor(Qt::PointingHandCursor);
        if (!picture.isEmpty())
            label->setPictureFile(picture);
    }
    m_ImgKokoku1->hide();
    // Pictures that open a page: a screen reader says what each opens.
    const QString opens = QStringLiteral("ブラウザで開きます");
    nameControl(m_ImgAd2, QStringLiteral("おすすめ動画サービス (広告)"), opens);
    nameControl(m_imgLPLink, QStringLiteral("配布者のページ"), opens);
    nameControl(m_ImgKokoku1, QStringLiteral("広告"), opens);
    m_lblVer->setObjectName(QStringLiteral("lblVer"));
    m_lblVer->setText(QStringLiteral("Ver1.00"));
    m_lblVer->setCursor(Qt::PointingHandCursor);
    m_timerSup->setInterval(1);
    m_timerSup->setSingleShot(false);

    for (auto [label, handler] : {std::pair{m_ImgKokoku1, &BannerBar::ImgKokoku1Click},
                                  std::pair{m_ImgAd2, &BannerBar::ImgAd2Click},
                                  std::pair{m_imgLPLink, &BannerBar::imgLPLinkClick}})
        connect(label, &ClickLabel::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    connect(m_lblVer, &ClickLabel::clicked, this, [this] { guarded([&] { lblVerClick(); }); });
    onClickGuarded(m_bHaifuCh, this, &BannerBar::bHaifuChClick);
    connect(m_timerSup, &QTimer::timeout, this, [this] { guarded([&] { timerSupTimer(); }); });
}

QWidget* BannerBar::ImgAd2() const { return m_ImgAd2; }
QWidget* BannerBar::imgLPLink() const { return m_imgLPLink; }
QWidget* BannerBar::ImgKokoku1() const { return m_ImgKokoku1; }
QWidget* BannerBar::bHaifuCh() const { return m_bHaifuCh; }
QWidget* BannerBar::lblVer() const { return m_lblVer; }

QList<QWidget*> BannerBar::tabChain() const
{
    return {m_lblVer, m_bHaifuCh, m_ImgAd2, m_imgLPLink, m_ImgKokoku1};
}

void BannerBar::reset()
{
    m_ImgKokoku1->hide();
}

void BannerBar::setLocked(const StepGate::Locks& locks)
{
    m_bHaifuCh->setEnabled(!locks.playing && !locks.starts);
}

void BannerBar::dsp_Kokoku()
{
    clearAdvert();
    RequestService& client = *m_context.IdHTTPG;
    showAdvert(fetchAdvert(
        [&client](const QString& url, QIODevice& out) {
            client.getToStream(url, out);
            return client.lastResponseHeaders();
        },
        m_adImageUrl, QDir::current().absoluteFilePath(QStringLiteral("etc"))));
}

void BannerBar::clearAdvert()
{
    m_adImageUrl = m_context.deploy().adImageUrl;
    m_adLinkUrl = m_context.deploy().adLinkUrl;
    m_ImgKokoku1->clear();
    m_ImgKokoku1->hide();
}

BannerBar::Advert BannerBar::fetchAdvert(const Download& download, const QString& imageUrl, const QString& etcFolder)
{
    const QDir etc(etcFolder);
    QDir().mkpath(etcFolder);

    // No download file outlives this routine, whichever way it ends.
    const QString downloaded = etc.filePath(QStringLiteral("adimg"));
    QString moved;
    struct Cleanup
    {
        const QString& a;
        const QString& b;
        ~Cleanup()
        {
            QFile::remove(a);
            if (!b.isEmpty())
                QFile::remove(b);
        }
    } cleanup{downloaded, moved};

    QList<QByteArray> headers;
    {
        QFile file(downloaded);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {}; // treated as a failed download
        try {
            headers = download(imageUrl, file);
        } catch (const AppError&) {
            return {};
        }
    }
    const QString extension = DistributorRules::adExtension(headers);
    if (extension.isEmpty())
        return {};
    // The extension comes from the server: a kind the program does not know
    // (parameters, a path) never becomes a file name; it is a picture that
    // fails to load, and the control stays shown with no picture.
    if (!DistributorRules::isPictureKind(extension))
        return {true, {}};
    moved = etc.filePath(QStringLiteral("adimg.") + extension);
    QFile::remove(moved);
    if (!QFile::rename(downloaded, moved))
        return {};
    // Decoded as the kind the reply declared and nothing else, so a tampered
    // reply cannot choose which decoder runs; a kind Qt cannot read (emf,
    // wmf), or a content of another kind, fails like a damaged picture.
    const QByteArray format = DistributorRules::pictureFormat(extension);
    Advert advert{true, {}};
    if (!format.isEmpty()) {
        QImageReader reader(moved, format);
        reader.setAutoDetectImageFormat(false);
        advert.picture = reader.read();
    }
    return advert;
}

void BannerBar::showAdvert(const Advert& advert)
{
    if (!advert.shown)
        return;
    m_ImgKokoku1->show();
    if (advert.picture.isNull()) {
        m_ImgKokoku1->clear();
        return;
    }
    const QPixmap picture = QPixmap::fromImage(advert.picture);
    m_ImgKokoku1->setPixmap(picture);
    m_ImgKokoku1->resize(picture.size());
}

void BannerBar::ImgKokoku1Click()
{
    openInBrowser(m_adLinkUrl);
}

void BannerBar::ImgAd2Click()
{
    openInBrowser(DistributorRules::affiliateClickUrl(m_context.deploy().affiliateBaseUrl, m_context.mstrAfCode,
                                                      m_context.deploy().affiliateItemNumber));
}

void BannerBar::imgLPLinkClick()
{
    openInBrowser(m_context.mstrLPURL);
}

void BannerBar::bHaifuChClick()
{
    if (!m_context.gate.mayStart(StepGate::Step::PageWait))
        return;
    m_navigator.WaitNavigate(m_context.site().channelVideos(m_context.mstrChId));
    m_navigator.scrollToTop();
}

void BannerBar::openInBrowser(const QString& address)
{
    if (!DistributorRules::isWebAddress(address))
        return; // file: and other handlers are never opened
    if (openUrlHook) {
        openUrlHook(address);
        return;
    }
    openInWebBrowser(address);
}
