// etc/config.ini and etc/deploy.ini as the user or a distributor left them.
#include "fuzzsupport.h"

#include "config/deploysettings.h"
#include "config/settingsfile.h"
#include "base/apperror.h"
#include "base/inifile.h"
#include "base/privateprofile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PrivateProfile withSettings(const QByteArray& bytes, const PlaySettings& s)
{
    PrivateProfile ini(bytes);
    ini.setValue(u"ENV", u"MODE", QString::number(s.mode));
    ini.setValue(u"ENV", u"REPEAT", s.repeat ? u"1" : u"0");
    return ini;
}

// One change alters at most the stretch of one line: what the input and the
// output do not share at their ends holds no line end. UTF-16 text has line
// end bytes inside other characters, so only byte files are looked at.
bool changesOneLineOnly(const QByteArray& in, const QByteArray& out)
{
    if (in.startsWith("\xFF\xFE") || in.startsWith("\xFE\xFF"))
        return true;
    qsizetype prefix = 0;
    while (prefix < in.size() && prefix < out.size() && in[prefix] == out[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < in.size() - prefix && suffix < out.size() - prefix &&
           in[in.size() - 1 - suffix] == out[out.size() - 1 - suffix])
        ++suffix;
    const QByteArray gone = in.sliced(prefix, in.size() - prefix - suffix);
    return !gone.contains('\r') && !gone.contains('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/pocoplay-fuzz-settings-%1.ini")
                                                       .arg(QCoreApplication::applicationPid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }

    const PlaySettings before = SettingsFile::read(path);
    FUZZ_CHECK(before.mode >= 1 && before.mode <= 3);
    try {
        DeploySettings::load(path);
    } catch (const AppError&) {
    }
    const IniText ini = IniText::parse(QString::fromUtf8(bytes));
    const QStringList keys = DeploySettings::parseKeyList(ini.value(QStringLiteral("api"), QStringLiteral("keys")));
    FUZZ_CHECK(keys.isEmpty() || keys.size() == 3);

    // Whatever else the file holds, the choices saved are the ones read back.
    const PlaySettings changed{before.mode % 3 + 1, !before.repeat};
    try {
        SettingsFile::save(path, changed);
        const PlaySettings after = SettingsFile::read(path);
        FUZZ_CHECK(after.mode == changed.mode && after.repeat == changed.repeat);
        FUZZ_CHECK(fileBytes(path) == withSettings(bytes, changed).bytes());
    } catch (const AppError&) {
        // Only the disk can refuse a save; the file holds nothing a save refuses.
    }

    // A save touches its two values and nothing else: each change stays in
    // its line, the same save again changes no byte, and saving the first
    // choices over the changed file gives what saving them over the original
    // gives.
    PrivateProfile one(bytes);
    one.setValue(u"ENV", u"MODE", QString::number(changed.mode));
    FUZZ_CHECK(changesOneLineOnly(bytes, one.bytes()));
    const QByteArray saved = withSettings(bytes, changed).bytes();
    FUZZ_CHECK(withSettings(saved, changed).bytes() == saved);
    FUZZ_CHECK(withSettings(saved, before).bytes() == withSettings(bytes, before).bytes());
    QFile::remove(path);
    return 0;
}
