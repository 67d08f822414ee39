#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

// One thread of its own that runs jobs one after another, in the order they
// were given, so requests that must not hold the window still keep their
// order. Its end asks the job under way to stop (through the abort flag,
// which clients of the job watch) and drops the jobs not begun.
class AsideQueue final
{
public:
    AsideQueue();
    ~AsideQueue();
    Q_DISABLE_COPY_MOVE(AsideQueue)

    // `work` runs on the queue's thread after every job given before it;
    // then `done` on the thread of `context`, in the order of the jobs.
    // `context` outlives the queue; a `done` still queued when it goes is
    // dropped with it.
    void run(std::function<void()> work, QObject* context, std::function<void()> done);
    const std::atomic<bool>* abortFlag() const { return &m_abort; }

private:
    QThread m_thread;
    QObject* m_worker; // lives on m_thread
    std::atomic<bool> m_abort{false};
};
