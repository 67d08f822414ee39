#include "ui/singleinstance.h"

#include <QDeadlineTimer>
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

// Between two questions to a copy on its way out, the lock is tried for this
// long: QLockFile sleeps in between, so waiting costs nothing.
constexpr int kLockPollMs = 250;

enum class Answer {
    Raised,  // it raised its window (or took the request in a way of its own)
    Closing, // it is ending, or went away without answering
    Silent,  // it took the request and said nothing
    Nobody,  // no one listens
};

Answer askOnce(const QString& serverName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return Answer::Nobody;
    socket.write("raise\n");
    socket.waitForBytesWritten(timeoutMs);
    const QDeadlineTimer deadline(timeoutMs);
    while (!socket.canReadLine()) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return Answer::Closing;
        if (!socket.waitForReadyRead(int(deadline.remainingTime())) && deadline.hasExpired() &&
            socket.state() == QLocalSocket::ConnectedState)
            return Answer::Silent;
    }
    const QByteArray answer = socket.readLine().trimmed();
    socket.disconnectFromServer();
    return answer == "closing" ? Answer::Closing : Answer::Raised;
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

void SingleInstance::makeLock()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    // No age makes a lock stale: only a holder that no longer runs does.
    m_lock->setStaleLockTime(0);
}

SingleInstance::Lock SingleInstance::tryLock()
{
    m_lockError.clear();
    makeLock();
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

SingleInstance::Request SingleInstance::askToRaise(int waitMs, int answerTimeoutMs)
{
    if (!m_lock)
        makeLock();
    const QDeadlineTimer deadline(qMax(0, waitMs));
    bool ending = false;
    for (;;) {
        switch (askOnce(serverName(), answerTimeoutMs)) {
        case Answer::Raised:
            return Request::Raised;
        case Answer::Silent:
            // Silence from a copy that said it is ending is that copy, busy
            // on its way out; from any other, a copy that never answers.
            if (!ending)
                return Request::Unanswered;
            break;
        case Answer::Closing:
            ending = true;
            break;
        case Answer::Nobody:
            // Ending and past listening, or starting and not yet listening:
            // the lock or a later question tells which.
            break;
        }
        if (m_lock->tryLock(int(qMin<qint64>(kLockPollMs, deadline.remainingTime()))))
            return Request::TakenOver;
        if (m_lock->error() != QLockFile::LockFailedError || deadline.hasExpired())
            return Request::GaveUp;
    }
}

void SingleInstance::listen(std::function<bool()> onRaise)
{
    stopListening();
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
                    if (socket->readLine().trimmed() != "raise")
                        continue;
                    const bool raised = !m_onRaise || m_onRaise();
                    socket->write(raised ? "raised\n" : "closing\n");
                }
            });
        }
    });
}

void SingleInstance::stopListening()
{
    if (!m_server)
        return;
    // The socket's name goes with it, so a new question finds no one; one
    // taken but not yet answered sees its connection end, as from a copy
    // on its way out.
    m_server->close();
    delete m_server;
    m_server = nullptr;
}
