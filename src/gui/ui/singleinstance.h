#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One instance per user log-on: a lock file in the user's runtime folder, and
// a local socket (user access only) through which a second start asks the
// running instance to bring its window to the front.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    // name: the lock's and the socket's name; folder: where both live (the
    // user's runtime folder when empty).
    explicit SingleInstance(const QString& name, const QString& folder = {});
    ~SingleInstance() override;

    enum class Lock {
        Taken,        // this process holds it now
        HeldElsewhere, // a live copy holds it: another copy runs
        Failed,       // it could not be made at all (see lockError)
    };
    // A lock left by a process that no longer runs is taken over.
    Lock tryLock();
    // Why the last tryLock failed: the folder and the reason.
    QString lockError() const { return m_lockError; }
    // For a second start: asks the running instance to raise its window.
    // Works without an application object. True when the request was sent.
    bool sendRaiseRequest(int timeoutMs = 2000);
    // For the first instance: starts listening; onRaise runs for each request.
    void listen(std::function<void()> onRaise);

    QString lockPath() const;
    QString serverName() const;

private:
    QString m_name;
    QString m_folder;
    QString m_lockError;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onRaise;
};
