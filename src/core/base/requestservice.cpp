#include "base/requestservice.h"

#include "text/toolstd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// One request's answer, shared by the service's thread and the one waiting.
struct Answer
{
    std::mutex lock;
    std::condition_variable ready; // for a caller without an event loop
    bool done = false;
    QString text;
    QList<QByteArray> headers;
    std::exception_ptr error;
    QThread* waiter = nullptr;
};

} // namespace

struct RequestService::Impl
{
    explicit Impl(const HttpClient::Options& o) : options(o), client(o)
    {
        client.setAbortFlag(&abort);
        worker = std::thread([this] { run(); });
    }

    ~Impl()
    {
        abort = true;
        {
            std::lock_guard guard(lock);
            quit = true;
        }
        wake.notify_one();
        worker.join();
        client.setAbortFlag(nullptr);
    }

    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [this] { return quit || !jobs.empty(); });
                if (quit)
                    break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        // Dropped: their callers, if any still wait, are told so.
        std::deque<std::function<void()>> left;
        {
            std::lock_guard guard(lock);
            left.swap(jobs);
        }
        abort = true;
        for (std::function<void()>& job : left)
            job();
    }

    // Runs `request` on the service's thread and waits for it.
    QString ask(const std::function<QString(HttpClient&)>& request)
    {
        auto answer = std::make_shared<Answer>();
        answer->waiter = QThread::currentThread();
        ++open;
        {
            std::lock_guard guard(lock);
            jobs.push_back([this, answer, request] {
                QString text;
                std::exception_ptr error;
                try {
                    text = request(client);
                } catch (...) {
                    error = std::current_exception();
                }
                const QList<QByteArray> headers = client.lastResponseHeaders();
                QThread* waiter = nullptr;
                {
                    std::lock_guard done(answer->lock);
                    answer->text = std::move(text);
                    answer->error = error;
                    answer->headers = headers;
                    answer->done = true;
                    waiter = answer->waiter;
                }
                answer->ready.notify_all();
                // The waiter sleeps in its event loop; this ends the sleep.
                if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(waiter))
                    dispatcher->wakeUp();
            });
        }
        wake.notify_one();
        const bool pumps = QCoreApplication::instance() && QAbstractEventDispatcher::instance();
        for (;;) {
            {
                std::unique_lock guard(answer->lock);
                if (!pumps)
                    answer->ready.wait(guard, [&] { return answer->done; });
                if (answer->done)
                    break;
            }
            // Woken at once by the answer; the bound only keeps a missed
            // wake from costing more than a moment.
            sleepInEventLoop(50);
        }
        --open;
        std::lock_guard guard(answer->lock);
        lastHeaders = answer->headers;
        if (answer->error)
            std::rethrow_exception(answer->error);
        return answer->text;
    }

    // What the service's thread changes of the client goes through its queue.
    void later(std::function<void()> job)
    {
        {
            std::lock_guard guard(lock);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    mutable std::mutex optionsLock;
    HttpClient::Options options;
    HttpClient client; // used on the worker thread only
    std::atomic<bool> abort{false};
    std::atomic<int> open{0};
    QList<QByteArray> lastHeaders; // the waiting thread's
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool quit = false;
    std::thread worker;
};

RequestService::RequestService(const HttpClient::Options& options) : d(std::make_unique<Impl>(options)) {}

RequestService::~RequestService() = default;

QString RequestService::get(const QString& url, HttpClient::ErrorBody errorBody)
{
    return d->ask([url, errorBody](HttpClient& client) { return client.get(url, errorBody); });
}

void RequestService::getToStream(const QString& url, QIODevice& out)
{
    QIODevice* device = &out; // the caller waits until it has been written
    d->ask([url, device](HttpClient& client) {
        client.getToStream(url, *device);
        return QString();
    });
}

QList<QByteArray> RequestService::lastResponseHeaders() const
{
    return d->lastHeaders;
}

void RequestService::setReadTimeout(int ms)
{
    {
        std::lock_guard guard(d->optionsLock);
        d->options.readTimeoutMs = ms;
    }
    // Before any request asked after this call, after those asked before.
    Impl* impl = d.get();
    d->later([impl, ms] { impl->client.setReadTimeout(ms); });
}

HttpClient::Options RequestService::options() const
{
    std::lock_guard guard(d->optionsLock);
    return d->options;
}

void RequestService::stop()
{
    d->abort = true;
}

bool RequestService::stopped() const
{
    return d->abort;
}

int RequestService::pending() const
{
    return d->open;
}
