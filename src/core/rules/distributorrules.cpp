#include "rules/distributorrules.h"

#include <QUrl>

#include "base/textfile.h"
#include "text/toolstd.h"

namespace DistributorRules {

int newestVersion(const QString& updateList)
{
    const QStringList lines = TextFile::decode(updateList.toUtf8());
    return lines.isEmpty() ? 0 : toIntDef(lines.first(), 0);
}

QString welcomeText(const QString& applicationTitle)
{
    const QChar cr(u'\r');
    return QStringLiteral("このたびは、Youtube閲覧便利アプリ") + cr + QStringLiteral("「") + applicationTitle +
           QStringLiteral("」") + cr + QStringLiteral("をダウンロード、利用いただき有難うございます。") + cr +
           QStringLiteral("是非、次の画面で当アプリ配布者のチャンネル登録をよろしくお願いいたします。");
}

QStringList updaterArguments(const QString& updateFolderUrl, const QString& executableName)
{
    return {updateFolderUrl, QStringLiteral("./") + executableName};
}

bool isLaterRun(const QString& storedMark)
{
    return toIntDef(storedMark, 0) != 0;
}

QString adExtension(const QList<QByteArray>& headerLines)
{
    QByteArray joined;
    for (const QByteArray& line : headerLines)
        joined += line + '\n';
    if (!joined.toLower().contains("content-type: image/"))
        return {};
    for (const QByteArray& raw : headerLines) {
        const QString line = QString::fromLatin1(raw);
        if (!line.contains(QLatin1String("content-type:"), Qt::CaseInsensitive) ||
            !line.contains(QLatin1String("image"), Qt::CaseInsensitive))
            continue;
        // The marker is searched as written; a header in capitals gives none.
        return trimText(GetStrAfter(line + u'#', QStringLiteral("image/"), QStringLiteral("#"), {}, {}));
    }
    return {};
}

bool isPictureKind(const QString& extension)
{
    static const QStringList kKinds{QStringLiteral("gif"), QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                    QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("ico"),
                                    QStringLiteral("emf"), QStringLiteral("wmf"), QStringLiteral("tif"),
                                    QStringLiteral("tiff")};
    return kKinds.contains(extension.toLower());
}

QByteArray pictureFormat(const QString& extension)
{
    const QString kind = extension.toLower();
    if (kind == QLatin1String("jpg") || kind == QLatin1String("jpeg"))
        return "jpeg";
    if (kind == QLatin1String("tif") || kind == QLatin1String("tiff"))
        return "tiff";
    if (kind == QLatin1String("gif") || kind == QLatin1String("png") || kind == QLatin1String("bmp") ||
        kind == QLatin1String("ico"))
        return kind.toLatin1();
    return {}; // emf, wmf: no decoder here
}

bool isWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString affiliateClickUrl(const QString& baseUrl, const QString& afCode, const QString& itemNumber)
{
    return baseUrl + QStringLiteral("/click.php?aid=") + afCode + QStringLiteral("&iid=") + itemNumber;
}

} // namespace DistributorRules
