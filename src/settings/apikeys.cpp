#include "settings/apikeys.h"

#include "app/deploysettings.h"
#include "platform/apperror.h"
#include "platform/inifile.h"
#include "platform/privateprofile.h"
#include "platform/textfile.h"
#include "search/apirefusal.h"
#include "toolstd/toolstd.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

using namespace Qt::StringLiterals;

namespace ApiKeys {

namespace {

constexpr QStringView kSection = u"api";
constexpr QStringView kKey = u"keys";

// The file's text as DeploySettings::load reads it.
QString readerText(const QByteArray& bytes)
{
    return TextFile::decode(bytes).join(u'\n');
}

// The keys= value as DeploySettings::load reads the file, or none.
std::optional<QString> readerValue(const QByteArray& bytes)
{
    const IniText ini = IniText::parse(readerText(bytes));
    if (!ini.contains(kSection.toString(), kKey.toString()))
        return std::nullopt;
    return ini.value(kSection.toString(), kKey.toString());
}

} // namespace

bool isWellFormed(const QString& key)
{
    return isIdText(key);
}

Typed fromEntries(const QStringList& entries)
{
    Typed typed;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString key = trimText(entries.at(i));
        if (key.isEmpty())
            continue;
        if (!isWellFormed(key) && typed.badEntry == 0)
            typed.badEntry = int(i) + 1;
        typed.keys.append(key);
    }
    return typed;
}

QStringList fromIniValue(const QString& value)
{
    QStringList keys;
    for (const QString& part : value.split(u',')) {
        const QString key = trimText(part);
        if (!key.isEmpty() && keys.size() < kMaxKeys)
            keys.append(key);
    }
    return keys;
}

QString toIniValue(const QStringList& keys)
{
    return keys.join(u',');
}

QStringList configured(const QString& deployIniPath)
{
    if (QFileInfo::exists(deployIniPath)) {
        if (const std::optional<QString> value = readerValue(TextFile::readBytes(deployIniPath)))
            return fromIniValue(*value);
    }
    // The built-in list comes filled to three; its own keys are the distinct ones.
    QStringList keys;
    for (const QString& key : DeploySettings::defaults().apiKeys) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

void save(const QString& deployIniPath, const QStringList& keys)
{
    PrivateProfile ini = PrivateProfile::load(deployIniPath);
    const QString value = toIniValue(keys);
    // The line the program reads its keys from, in whichever [api] it is.
    const QList<qsizetype> lines =
        IniText::linesOf(readerText(ini.bytes()), kSection.toString(), kKey.toString());
    if (lines.size() > 1) {
        // Only one of them is read: which one the user means is not for us to guess.
        QStringList numbers;
        for (const qsizetype line : lines)
            numbers.append(QString::number(line + 1));
        throw AppError(
            u"%1 の [api] に keys= が複数あるため (%2 行目)、キーを保存できません. 1つにまとめてください."_s
                .arg(deployIniPath, numbers.join(u", "_s)));
    }
    bool written = true;
    if (lines.isEmpty())
        ini.setValue(kSection, kKey, value);
    else
        written = ini.setValueOnLine(lines.first(), value);
    // The editor may add the line under a header the reader does not take
    // for [api] (one with more after its ']', say): then nothing is saved.
    if (!written ||
        fromIniValue(readerValue(ini.bytes()).value_or(QString())) != fromIniValue(value))
        throw AppError(
            u"%1 に書いたキーが [api] の keys= として読み込まれないため、キーを保存できません."_s
                .arg(deployIniPath));
    ini.save(deployIniPath);
}

QString keyForDraw(const QStringList& keys, int draw)
{
    DeploySettings s;
    s.apiKeys = DeploySettings::parseKeyList(toIniValue(keys));
    return s.apiKeyForDraw(draw);
}

} // namespace ApiKeys

namespace KeyCheck {

Verdict ofReply(const QString& body)
{
    // A portal or a proxy can answer 200 too; only the API's own list counts.
    const QJsonObject reply = QJsonDocument::fromJson(body.toUtf8()).object();
    return reply.value("kind"_L1).toString() == "youtube#videoListResponse"_L1 ? Verdict::Accepted
                                                                               : Verdict::Unknown;
}

Verdict ofFailure(int status, const QString& body)
{
    if (status == 0)
        return Verdict::Unanswered;
    switch (ApiRefusalReply::refusalOf(body)) {
    case ApiRefusal::KeyInvalid:
        return Verdict::KeyInvalid;
    case ApiRefusal::ApiNotEnabled:
        return Verdict::ApiNotEnabled;
    case ApiRefusal::KeyRestricted:
        return Verdict::KeyRestricted;
    case ApiRefusal::QuotaExceeded:
        return Verdict::QuotaExceeded;
    case ApiRefusal::None:
        break;
    }
    return Verdict::Unknown;
}

QString text(Verdict verdict, int status)
{
    switch (verdict) {
    case Verdict::Accepted:
        return u"使用できます"_s;
    case Verdict::KeyInvalid:
        return u"拒否されました: キーが無効です"_s;
    case Verdict::ApiNotEnabled:
        return u"拒否されました: YouTube Data API v3 が有効になっていません"_s;
    case Verdict::KeyRestricted:
        return u"拒否されました: キーの利用制限に当たります"_s;
    case Verdict::QuotaExceeded:
        return u"本日の上限に達しています"_s;
    case Verdict::Unanswered:
        return u"確認できませんでした: 通信エラー"_s;
    case Verdict::Unknown:
        break;
    }
    return status > 0 ? u"確認できませんでした: HTTP %1"_s.arg(status) : u"確認できませんでした"_s;
}

} // namespace KeyCheck
