#include "ui/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {
QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder)
    : m_name(name), m_folder(folder.isEmpty() ? runtimeFolder() : folder)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".lock"));
}

QString SingleInstance::serverName() const
{
    // The user's runtime folder is private to the user; the uid keeps two
    // users apart where the temporary folder is shared.
    return QDir(m_folder).filePath(QStringLiteral("%1-%2.sock").arg(m_name).arg(::getuid()));
}

SingleInstance::Lock SingleInstance::tryLock()
{
    m_lockError.clear();
    m_lock = std::make_unique<QLockFile>(lockPath());
    // No age makes a lock stale: only a holder that no longer runs does.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Lock::Taken;
    if (m_lock->error() == QLockFile::LockFailedError)
        return Lock::HeldElsewhere;
    // A folder that cannot take the file (missing, not writable, full) is no
    // running copy. QLockFile keeps the system's reason to itself; a file of
    // our own beside it tells it.
    QString reason;
    QFile probe(lockPath() + QStringLiteral(".probe"));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        reason = probe.errorString();
    else if (probe.write("x", 1) != 1 || !probe.flush())
        reason = probe.errorString();
    if (probe.isOpen()) {
        probe.close();
        probe.remove();
    }
    if (reason.isEmpty())
        reason = m_lock->error() == QLockFile::PermissionError ? QStringLiteral("Permission denied")
                                                               : QStringLiteral("Unknown error");
    m_lockError = QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(m_folder), reason);
    return Lock::Failed;
}

bool SingleInstance::sendRaiseRequest(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("raise\n");
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return sent;
}

void SingleInstance::listen(std::function<void()> onRaise)
{
    m_onRaise = std::move(onRaise);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed instance would block the name.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName()))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine().trimmed() == "raise" && m_onRaise)
                        m_onRaise();
                }
            });
        }
    });
}
