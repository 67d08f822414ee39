#pragma once

// The environment of a program run as a benchmark starts it: user folders
// of its own in `home`, and the mark of a later run (the first one greets
// the user and waits for an answer).

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

inline QProcessEnvironment laterRunEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(var));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(var), dir);
    }
    QDir().mkpath(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/trvnk"));
    QFile mark(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/trvnk/pcply.conf"));
    if (mark.open(QIODevice::WriteOnly))
        mark.write("[setting]\nfirst=1\n");
    return env;
}
