#include "distributor/distributorrules.h"

#include "platform/textfile.h"
#include "toolstd/toolstd.h"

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

} // namespace DistributorRules
