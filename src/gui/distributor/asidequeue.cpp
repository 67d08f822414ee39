#include "distributor/asidequeue.h"

#include <QMetaObject>

AsideQueue::AsideQueue() : m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("aside"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

AsideQueue::~AsideQueue()
{
    m_abort = true;
    m_thread.quit();
    m_thread.wait();
    delete m_worker; // its thread has ended

}

void AsideQueue::run(std::function<void()> work, QObject* context, std::function<void()> done)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, work = std::move(work), context, done = std::move(done)] {
            if (m_abort)
                return;
            work();
            // Queued from this one thread to the one context, so they arrive in order.
            QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
