#include "base/requestservice.h"

#include "text/toolstd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <chrono>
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
    bool givenUp = false; // under the service's lock
};

} // namespace

struct RequestService::Impl
{
    explicit Impl(const HttpClient::Options& o) : options(o), client(o)
    {
        client.setAbortFlag(&clientAbort);
        worker = std::thread([this] { run(); });
    }

    ~Impl()
    {
        {
            std::lock_guard guard(lock);
            stopAll();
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
            stopAll();
        }
        for (std::function<void()>& job : left)
            job();
    }

    // Under `lock`: every request ends, the one under way and all later.
    void stopAll()
    {
        abort = true;
        clientAbort = true;
    }

    [[noreturn]] static void throwGivenUp(const QString& url)
    {
        const QUrl parsed(url.trimmed());
        throw HttpError(HttpError::Kind::Aborted,
                        QStringLiteral("通信エラー: %1 (中断しました)").arg(parsed.host() + parsed.path()), 0);
    }

    // Runs `request` on the service's thread and waits for it, unless
    // `giveUp` says to stop waiting first.
    QString ask(const QString& url, const std::function<QString(HttpClient&)>& request,
                const std::function<bool()>& giveUp = {})
    {
        if (giveUp && giveUp())
            throwGivenUp(url);
        auto answer = std::make_shared<Answer>();
        answer->waiter = QThread::currentThread();
        ++open;
        {
            std::lock_guard guard(lock);
            jobs.push_back([this, answer, request] {
                {
                    // A request given up before its turn ends at once, unsent.
                    std::lock_guard running(lock);
                    current = answer.get();
                    clientAbort = abort || answer->givenUp;
                }
                QString text;
                std::exception_ptr error;
                try {
                    text = request(client);
                } catch (...) {
                    error = std::current_exception();
                }
                {
                    std::lock_guard running(lock);
                    current = nullptr;
                    clientAbort = abort.load();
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
                    answer->ready.wait_for(guard, std::chrono::milliseconds(50), [&] { return answer->done; });
                if (answer->done)
                    break;
            }
            // Woken at once by the answer; the bound only keeps a missed
            // wake from costing more than a moment.
            if (pumps)
                sleepInEventLoop(50);
            if (giveUp && giveUp()) {
                {
                    std::lock_guard guard(lock);
                    answer->givenUp = true;
                    if (current == answer.get())
                        clientAbort = true;
                }
                --open;
                throwGivenUp(url);
            }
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
    std::atomic<bool> abort{false};       // stop(): for good
    std::atomic<bool> clientAbort{false}; // what the client watches: a stop, or its request given up
    const Answer* current = nullptr;      // the request under way, under `lock`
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
    return d->ask(url, [url, errorBody](HttpClient& client) { return client.get(url, errorBody); });
}

QString RequestService::get(const QString& url, HttpClient::ErrorBody errorBody, const std::function<bool()>& giveUp)
{
    return d->ask(url, [url, errorBody](HttpClient& client) { return client.get(url, errorBody); }, giveUp);
}

void RequestService::getToStream(const QString& url, QIODevice& out)
{
    QIODevice* device = &out; // the caller waits until it has been written
    d->ask(url, [url, device](HttpClient& client) {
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
    std::lock_guard guard(d->lock);
    d->stopAll();
}

bool RequestService::stopped() const
{
    return d->abort;
}

int RequestService::pending() const
{
    return d->open;
}
