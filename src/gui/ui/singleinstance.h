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
    Q_ENUM(Lock)
    // A lock left by a process that no longer runs is taken over.
    Lock tryLock();
    // Why the last tryLock failed: the folder and the reason.
    QString lockError() const { return m_lockError; }
    // What became of a second start's request to the running copy.
    enum class Request {
        Raised,     // the running copy brought its window to the front
        Unanswered, // a copy took the request but gave no answer (an older one)
        TakenOver,  // the running copy ended meanwhile: this process holds the lock
        GaveUp,     // the lock stayed held for all of waitMs, with no copy to raise
    };
    Q_ENUM(Request)
    // For a second start, after tryLock found the lock held: asks the running
    // copy to raise its window. A copy that is ending, or a lock held with no
    // one listening, is waited for up to waitMs, asking again meanwhile.
    // Blocks; works without an application object.
    Request askToRaise(int waitMs = 15000, int answerTimeoutMs = 5000);
    // For the first instance: starts listening. onRaise runs for each request
    // and says whether the window was raised (false: this copy is ending).
    void listen(std::function<bool()> onRaise);
    // Refuses further requests: for a copy on its way out.
    void stopListening();

    QString lockPath() const;
    QString serverName() const;

private:
    void makeLock();

    QString m_name;
    QString m_folder;
    QString m_lockError;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<bool()> m_onRaise;
};
