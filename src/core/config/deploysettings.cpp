#include "config/deploysettings.h"

#include "default_ini.h"
#include "config/datafolder.h"
#include "base/inifile.h"
#include "base/textfile.h"
#include "text/toolstd.h"

#include <QFileInfo>

namespace {

DeploySettings fromIni(const IniText& ini)
{
    auto v = [&ini](const char* section, const char* key) {
        return ini.value(QLatin1String(section), QLatin1String(key));
    };
    DeploySettings s;
    s.siteHost = v("site", "host");
    s.siteDomain = v("site", "domain");
    s.siteImageHost = v("site", "image_host");
    s.apiHost = v("api", "host");
    s.apiKeys = DeploySettings::parseKeyList(v("api", "keys"));
    s.warmupUrl = v("startup", "warmup_url");
    s.passphrase = v("profile", "passphrase");
    s.usageReportUrl = v("maker", "usage_report_url");
    s.adImageUrl = v("maker", "ad_image_url");
    s.adLinkUrl = v("maker", "ad_link_url");
    s.updateListUrl = v("maker", "update_list_url");
    s.updateFolderUrl = v("maker", "update_folder_url");
    s.updater = v("maker", "updater");
    s.affiliateBaseUrl = v("affiliate", "base_url");
    s.affiliateItemNumber = v("affiliate", "item_number");
    s.downloadServiceUrl = v("download", "service_url");
    s.extraCaFile = v("tls", "extra_ca_file");
    return s;
}

IniText builtIn()
{
    return IniText::parse(QString::fromUtf8(kDefaultDeployIni));
}

} // namespace

QStringList DeploySettings::parseKeyList(const QString& text)
{
    QStringList keys;
    for (const QString& part : text.split(u',')) {
        const QString key = trimText(part);
        if (!key.isEmpty())
            keys.append(key);
    }
    if (keys.isEmpty())
        return {};
    // Three entries keep the per-run draw at three equal chances.
    const qsizetype given = keys.size();
    for (qsizetype i = given; i < 3; ++i)
        keys.append(keys.at(i % given));
    return keys.mid(0, 3);
}

DeploySettings DeploySettings::defaults()
{
    return fromIni(builtIn());
}

DeploySettings DeploySettings::load(const QString& overridePath)
{
    IniText ini = builtIn();
    if (QFileInfo::exists(overridePath))
        ini.overrideWith(IniText::parse(TextFile::readLines(overridePath).join(u'\n')));
    DeploySettings s = fromIni(ini);
    // The roots are read on the start-up's threads, before the working
    // folder is the program's. The updater is not a data file: it runs from
    // the executable's folder and stays as given.
    s.extraCaFile = DataFolder::resolve(DataFolder::holding(overridePath), s.extraCaFile);
    return s;
}

QString DeploySettings::apiKeyForDraw(int draw) const
{
    if (apiKeys.isEmpty() || draw < 0)
        return {};
    return trimText(apiKeys.at(draw % apiKeys.size()));
}
