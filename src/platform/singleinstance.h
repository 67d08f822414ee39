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
    // name: the lock's and the socket's name.
    explicit SingleInstance(const QString& name);
    ~SingleInstance() override;

    // True when this process now holds the lock. A lock left by a process
    // that no longer runs is taken over.
    bool tryLock();
    // For a second start: asks the running instance to raise its window.
    // Works without an application object. True when the request was sent.
    bool sendRaiseRequest(int timeoutMs = 2000);
    // For the first instance: starts listening; onRaise runs for each request.
    void listen(std::function<void()> onRaise);

    QString lockPath() const;
    QString serverName() const;

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onRaise;
};
