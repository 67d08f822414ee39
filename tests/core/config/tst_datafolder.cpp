#include "config/datafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portableCopyKeepsItsOwnFolder();
    void installedProgramUsesTheUsersFolderSeededOnce();
};

void TestDataFolder::portableCopyKeepsItsOwnFolder()
{
    QTemporaryDir program, user;
    QDir(program.path()).mkpath(u"etc"_s);
    QCOMPARE(DataFolder::choose(program.path(), user.filePath(u"pocoplay"_s), program.filePath(u"none"_s)),
             program.path());
    QVERIFY(!QFileInfo::exists(user.filePath(u"pocoplay"_s)));
}

void TestDataFolder::installedProgramUsesTheUsersFolderSeededOnce()
{
    QTemporaryDir prefix, user;
    const QString bin = prefix.filePath(u"bin"_s);
    QDir().mkpath(bin);
    const QString defaults = DataFolder::installedDefaults(bin);
    QCOMPARE(defaults, prefix.filePath(u"share/pocoplay/etc"_s));
    write(defaults + u"/init.tbx"_s, "PROFILE\r\n");
    write(defaults + u"/deploy.ini"_s, "[api]\r\nkeys=k\r\n");

    const QString data = user.filePath(u"pocoplay"_s);
    QCOMPARE(DataFolder::choose(bin, data, defaults), data);
    QCOMPARE(read(data + u"/etc/init.tbx"_s), QByteArray("PROFILE\r\n"));
    QCOMPARE(read(data + u"/etc/deploy.ini"_s), QByteArray("[api]\r\nkeys=k\r\n"));

    // The user's files are never replaced by the defaults.
    write(data + u"/etc/deploy.ini"_s, "[api]\r\nkeys=mine\r\n");
    QCOMPARE(DataFolder::choose(bin, data, defaults), data);
    QCOMPARE(read(data + u"/etc/deploy.ini"_s), QByteArray("[api]\r\nkeys=mine\r\n"));
    QVERIFY(!QFileInfo::exists(bin + u"/etc"_s));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
