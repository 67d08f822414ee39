#pragma once

#include <QString>
#include <QStringList>

// The values supplied with each build: compiled-in defaults from
// deploy/default.ini, overridden key by key by etc/deploy.ini when present.
struct DeploySettings
{
    QString siteHost;
    QString siteDomain;
    // The host of the videos' pictures.
    QString siteImageHost;
    QString apiHost;
    // Empty, or exactly three keys (fewer configured keys repeat to fill three).
    QStringList apiKeys;
    QString warmupUrl;
    QString passphrase;
    QString usageReportUrl;
    QString adImageUrl;
    QString adLinkUrl;
    QString updateListUrl;
    QString updateFolderUrl;
    QString updater;
    QString affiliateBaseUrl;
    QString affiliateItemNumber;
    QString downloadServiceUrl;
    QString extraCaFile; // absolute once loaded, or empty

    // Built-in defaults only.
    static DeploySettings defaults();
    // Defaults overridden by the file at overridePath when it exists. Raises
    // AppError naming the file when it exists but cannot be read. The file
    // sits at <programFolder>/etc/deploy.ini: a relative file among the
    // values (extra_ca_file) comes back absolute, taken from programFolder.
    static DeploySettings load(const QString& overridePath);
    // The API key of a run, for a draw of 0, 1 or 2; empty without keys.
    QString apiKeyForDraw(int draw) const;

    static QStringList parseKeyList(const QString& text);
};

// Where the override file sits, relative to the working folder.
inline constexpr char kDeployIniPath[] = "etc/deploy.ini";
