// The advertisement picture and the distributor's links.
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "distributor/distributorrules.h"
#include "platform/apperror.h"
#include "platform/clicklabel.h"
#include "platform/httpclient.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QUrl>

void TfrmMain::dsp_Kokoku()
{
    psADImgURL = m_deploy.adImageUrl;
    psADLinkURL = m_deploy.adLinkUrl;
    ImgKokoku1->clear();
    ImgKokoku1->hide();
    QDir().mkpath(QStringLiteral("etc"));

    // No download file outlives this routine, whichever way it ends.
    const QString download = QStringLiteral("etc/adimg");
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
    } cleanup{download, moved};

    {
        QFile file(download);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return; // treated as a failed download
        try {
            IdHTTPG->getToStream(psADImgURL, file);
        } catch (const AppError&) {
            return;
        }
    }
    const QString extension = DistributorRules::adExtension(IdHTTPG->lastResponseHeaders());
    if (extension.isEmpty())
        return;
    // The extension comes from the server: a kind the program does not know
    // (parameters, a path) never becomes a file name; it is a picture that
    // fails to load, and the control stays shown with no picture.
    if (!DistributorRules::isPictureKind(extension)) {
        ImgKokoku1->show();
        return;
    }
    moved = QStringLiteral("etc/adimg.") + extension;
    QFile::remove(moved);
    if (!QFile::rename(download, moved))
        return;
    ImgKokoku1->show();
    // Decoded as the kind the reply declared and nothing else, so a tampered
    // reply cannot choose which decoder runs; a kind Qt cannot read (emf,
    // wmf), or a content of another kind, fails like a damaged picture.
    const QByteArray format = DistributorRules::pictureFormat(extension);
    QPixmap picture;
    if (!format.isEmpty()) {
        QImageReader reader(moved, format);
        reader.setAutoDetectImageFormat(false);
        picture = QPixmap::fromImage(reader.read());
    }
    if (picture.isNull()) {
        ImgKokoku1->clear();
        return;
    }
    ImgKokoku1->setPixmap(picture);
    ImgKokoku1->resize(picture.size());
}

void TfrmMain::ImgKokoku1Click()
{
    openInBrowser(psADLinkURL);
}

void TfrmMain::ImgAd2Click()
{
    openInBrowser(DistributorRules::affiliateClickUrl(m_deploy.affiliateBaseUrl, mstrAfCode,
                                                      m_deploy.affiliateItemNumber));
}

void TfrmMain::imgLPLinkClick()
{
    openInBrowser(mstrLPURL);
}

void TfrmMain::bHaifuChClick()
{
    WaitNavigate(site().channelVideos(mstrChId));
    WebBrowser1->page()->runJavaScript(QStringLiteral("window.scrollTo(0, 0);"));
}

void TfrmMain::openInBrowser(const QString& address)
{
    if (!DistributorRules::isWebAddress(address))
        return; // file: and other handlers are never opened
    if (openUrlHook) {
        openUrlHook(address);
        return;
    }
    QDesktopServices::openUrl(QUrl(address));
}
