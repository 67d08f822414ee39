#include "config/apikeys.h"

#include "config/deploysettings.h"
#include "base/apperror.h"
#include "base/inifile.h"
#include "base/privateprofile.h"
#include "base/textfile.h"
#include "text/toolstd.h"

#include <QFileInfo>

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
