#include "config/filechoices.h"

#include "base/apperror.h"
#include "base/privateprofile.h"
#include "base/textfile.h"
#include "config/datafolder.h"
#include "text/toolstd.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace FileChoices {

namespace {

constexpr QStringView kSection = u"pocoplay";
constexpr QStringView kFolderKey = u"LASTFOLDER";

QStringView exportKey(Export which)
{
    return which == Export::List ? u"LISTEXPORT" : u"CHANNELEXPORT";
}

// The file is written in code page 932 and a folder's name may hold any
// character: kept as UTF-8 with every byte outside plain ASCII (and the
// blanks the reader would trim, and '%') as %XX, so nothing is lost.
QString encodeFolder(const QString& folder)
{
    return QString::fromLatin1(folder.toUtf8().toPercentEncoding("/"));
}

QString decodeFolder(const QString& value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toUtf8()));
}

QString extensionOf(const QString& value)
{
    static const QRegularExpression word(QStringLiteral("^[a-z0-9]{1,8}$"));
    const QString e = trimText(value).toLower();
    return word.match(e).hasMatch() ? e : QString();
}

void saveValue(const QString& configPath, QStringView key, const QString& value)
{
    PrivateProfile ini = PrivateProfile::load(configPath);
    ini.setValue(kSection, key, value);
    ini.save(configPath);
}

} // namespace

Remembered read(const QString& configPath)
{
    Remembered r;
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(configPath);
    } catch (const AppError&) {
        return r;
    }
    // A folder written by hand as a relative path means one in the program's folder.
    r.folder = DataFolder::resolve(DataFolder::holding(configPath),
                                   decodeFolder(ini.value(kSection, kFolderKey).value_or(QString())));
    r.listExport = extensionOf(ini.value(kSection, exportKey(Export::List)).value_or(QString()));
    r.channelExport =
        extensionOf(ini.value(kSection, exportKey(Export::Channels)).value_or(QString()));
    return r;
}

void saveFolder(const QString& configPath, const QString& folder)
{
    saveValue(configPath, kFolderKey, encodeFolder(folder));
}

void saveExport(const QString& configPath, Export which, const QString& extension)
{
    saveValue(configPath, exportKey(which), extensionOf(extension));
}

QString startFolder(const QString& remembered, const QStringList& usual)
{
    // Never empty: the dialog would open in the working folder, which is
    // the program's own.
    if (!remembered.isEmpty() && QDir::isAbsolutePath(remembered) && QFileInfo(remembered).isDir())
        return QDir::cleanPath(remembered);
    for (const QString& folder : usual) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return usual.isEmpty() ? QDir::homePath() : usual.last();
}

QString filterFor(const QString& filter, const QString& extension)
{
    if (extension.isEmpty())
        return {};
    const QString pattern = QStringLiteral("*.") + extension;
    for (const QString& entry : filter.split(QStringLiteral(";;"))) {
        const qsizetype open = entry.lastIndexOf(u'(');
        const qsizetype close = entry.lastIndexOf(u')');
        if (open < 0 || close < open)
            continue;
        const QStringList patterns =
            entry.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
        if (patterns.contains(pattern, Qt::CaseInsensitive))
            return entry;
    }
    return {};
}

QString exportExtension(const QString& remembered, const QString& filter, const QString& fallback)
{
    const QString e = extensionOf(remembered);
    return !e.isEmpty() && !filterFor(filter, e).isEmpty() ? e : fallback;
}

QString listExportName(const QString& category, const QString& extension)
{
    QString name = ToFileNameStr(trimText(category));
    // A name of dots alone is no file name.
    if (name.isEmpty() || name.count(u'.') == name.size())
        name = QStringLiteral("再生リスト");
    // The takeout keeps a list's name in its file's name, as "<name>-videos.csv".
    const QString tail = (extension == u"csv" ? QStringLiteral("-videos.") : QStringLiteral(".")) + extension;
    // A name as long as a list file's may hold is too long with the tail: it
    // is cut, a character at a time, until the file can be saved.
    while (name.size() > 1 && !TextFile::nameFitsSave(name + tail))
        name.chop(name.back().isLowSurrogate() && name.size() > 2 ? 2 : 1);
    return name + tail;
}

QString channelExportName(const QDate& day, const QString& extension)
{
    return QStringLiteral("お気に入りチャンネル_") + day.toString(u"yyyy-MM-dd") + u'.' + extension;
}

} // namespace FileChoices
