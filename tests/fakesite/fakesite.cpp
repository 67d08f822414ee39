#include "fakesite.h"

#include "catalog.h"
#include "content.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

QByteArray FakeRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Waiter
{
    QString path;
    QEventLoop* loop;
};

// What the serving thread shares with the callers; every field behind the mutex.
struct SiteState
{
    mutable QMutex mutex;
    QList<FakeRequest> log;
    QHash<QString, FakeBehaviour> behaviours;
    QList<Waiter*> waiters;
    quint16 port = 0;
    std::atomic<int> connections{0}; // alive, from accept to deletion
    QHash<QString, int> underWay;    // requests by path, arrived and not yet answered
    QHash<QString, int> mostAtOnce;
    struct Held
    {
        QString path;
        QObject* connection;
        std::function<void()> send; // run on the connection's thread
    };
    QList<Held> held; // connections holding an answer
    QHash<QString, int> searchesLeft;     // by key

    // True when the key's search budget is spent; a search of it counts.
    bool spendSearch(const FakeRequest& request)
    {
        if (request.path != u"/youtube/v3/search")
            return false;
        const QString key = request.query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded).trimmed();
        QMutexLocker lock(&mutex);
        const auto it = searchesLeft.find(key);
        if (it == searchesLeft.end())
            return false;
        if (*it == 0)
            return true;
        --*it;
        return false;
    }

    void releaseHeld(const QString& path) // mutex held by the caller
    {
        // A connection gone meanwhile takes its queued call with it.
        for (const Held& h : std::as_const(held)) {
            if (path.isEmpty() || h.path == path)
                QMetaObject::invokeMethod(h.connection, h.send, Qt::QueuedConnection);
        }
    }

    void beginAnswer(const QString& path)
    {
        QMutexLocker lock(&mutex);
        const int now = ++underWay[path];
        mostAtOnce[path] = std::max(mostAtOnce.value(path), now);
    }

    void endAnswer(const QString& path)
    {
        QMutexLocker lock(&mutex);
        --underWay[path];
    }

    void record(const FakeRequest& request)
    {
        QMutexLocker lock(&mutex);
        log.append(request);
        for (Waiter* w : std::as_const(waiters)) {
            if (w->path == request.path) {
                QEventLoop* loop = w->loop;
                QMetaObject::invokeMethod(
                    loop, [loop] { loop->quit(); }, Qt::QueuedConnection);
            }
        }
    }

    std::optional<FakeBehaviour> behaviourFor(const QString& path) const
    {
        QMutexLocker lock(&mutex);
        const auto it = behaviours.constFind(path);
        if (it == behaviours.cend())
            return std::nullopt;
        // The request being answered is in the log already.
        const qsizetype n = countTo(path);
        if (it->afterRequests > 0 && n <= it->afterRequests)
            return std::nullopt;
        if (it->firstRequests > 0 && n > it->firstRequests)
            return std::nullopt;
        FakeBehaviour b = *it;
        if (!b.delaysMs.isEmpty())
            b.delayMs = b.delaysMs.at((n - 1) % b.delaysMs.size());
        return b;
    }

    qsizetype countTo(const QString& path) const // mutex held by the caller
    {
        return std::count_if(log.cbegin(), log.cend(),
                             [&path](const FakeRequest& r) { return r.path == path; });
    }

    QString hostPort() const
    {
        QMutexLocker lock(&mutex);
        return QStringLiteral("127.0.0.1:%1").arg(port);
    }
};

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasToken(const QByteArray& value, const char* token)
{
    for (const QByteArray& part : value.split(','))
        if (sameName(part.trimmed(), token))
            return true;
    return false;
}

// Headers of `over` replace all of `base`'s headers of the same names.
void mergeHeaders(Headers& base, const Headers& over)
{
    base.removeIf([&over](const auto& h) {
        return std::any_of(over.cbegin(), over.cend(),
                           [&h](const auto& o) { return sameName(o.first, h.first); });
    });
    base.append(over);
}

QByteArray headerValue(const Headers& headers, const QByteArray& name)
{
    for (const auto& h : headers)
        if (sameName(h.first, name))
            return h.second;
    return {};
}

struct Plan
{
    FakeContent::Response response;
    QByteArray pattern; // what the body is made of
    qint64 total = 0;   // the body's length
    bool reset = false;
    int dripMs = 0;
    bool head = false;
    bool close = false;
};

// One accepted connection. It peeks at the first byte to tell a TLS handshake
// from plain HTTP, then serves requests one after another (keep-alive).
//
// Its life ends in retire(), called once the peer has gone or the socket has
// failed: every timer stops, the socket's signals are cut, and the object is
// deleted from the event loop. Every path that writes checks isOpen() first,
// and again after each write or flush, since either may report the peer gone
// on the spot (a TLS socket's session is freed then, and touching it crashes).
class Connection final : public QObject
{
public:
    Connection(qintptr fd, SiteState* site, const QSslConfiguration* tls, QObject* parent)
        : QObject(parent), m_fd(fd), m_site(site), m_tlsConfig(tls)
    {
        ++m_site->connections;
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Connection::onPeekable);
        // Precise: a delay must never end early, as a coarse timer may.
        for (QTimer* t : {&m_delayTimer, &m_dripTimer, &m_resetTimer})
            t->setTimerType(Qt::PreciseTimer);
        m_delayTimer.setSingleShot(true);
        m_dripTimer.setSingleShot(true);
        m_resetTimer.setInterval(5);
        connect(&m_delayTimer, &QTimer::timeout, this, [this] { send(m_delayed); });
        connect(&m_dripTimer, &QTimer::timeout, this, &Connection::pump);
        connect(&m_resetTimer, &QTimer::timeout, this, &Connection::resetTick);
    }

    ~Connection() override
    {
        unhold();
        if (m_fd >= 0)
            ::close(int(m_fd));
        --m_site->connections;
    }

    // The held answer goes out now.
    void sendHeld()
    {
        if (!unhold())
            return;
        send(m_delayed);
    }

private:
    static constexpr qint64 kHighWater = 1 << 20;
    static constexpr qint64 kChunk = 256 * 1024;

    void onPeekable()
    {
        unsigned char first = 0;
        const ssize_t n = ::recv(int(m_fd), &first, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
        if (n <= 0 || (first == 0x16 && !m_tlsConfig)) {
            retire();
            return;
        }
        if (first == 0x16) {
            auto* ssl = new QSslSocket(this);
            ssl->setSslConfiguration(*m_tlsConfig);
            m_socket = ssl;
            m_tls = true;
        } else {
            m_socket = new QTcpSocket(this);
        }
        if (!m_socket->setSocketDescriptor(m_fd)) {
            retire();
            return;
        }
        m_fd = -1; // the socket owns it now
        connect(m_socket, &QIODevice::readyRead, this, &Connection::onReadyRead);
        connect(m_socket, &QIODevice::bytesWritten, this, &Connection::pump);
        connect(m_socket, &QAbstractSocket::disconnected, this, &Connection::retire);
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
            if (!isOpen())
                retire();
        });
        if (m_tls) {
            auto* ssl = static_cast<QSslSocket*>(m_socket.data());
            connect(ssl, &QSslSocket::encryptedBytesWritten, this, &Connection::pump);
            ssl->startServerEncryption();
        }
    }

    // The peer is there and may be written to.
    bool isOpen() const
    {
        return !m_retired && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    }

    bool unhold()
    {
        QMutexLocker lock(&m_site->mutex);
        return m_site->held.removeIf([this](const SiteState::Held& h) { return h.connection == this; }) > 0;
    }

    // Ends the connection's life; safe to call more than once, from anywhere.
    void endAnswer()
    {
        if (!m_answering.isEmpty())
            m_site->endAnswer(std::exchange(m_answering, QString()));
    }

    void retire()
    {
        if (m_retired)
            return;
        m_retired = true;
        endAnswer();
        m_streaming = false;
        m_busy = true; // nothing more is read or answered
        m_delayTimer.stop();
        m_dripTimer.stop();
        m_resetTimer.stop();
        if (m_socket) {
            disconnect(m_socket, nullptr, this, nullptr);
            if (m_socket->state() != QAbstractSocket::UnconnectedState)
                m_socket->abort();
        }
        deleteLater();
    }

    void onReadyRead()
    {
        if (!isOpen())
            return;
        m_in += m_socket->readAll();
        processBuffer();
    }

    qint64 pending() const
    {
        qint64 n = m_socket->bytesToWrite();
        if (m_tls)
            n += static_cast<QSslSocket*>(m_socket.data())->encryptedBytesToWrite();
        return n;
    }

    void processBuffer()
    {
        while (!m_busy && isOpen()) {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_in.size() > 256 * 1024)
                    m_socket->abort();
                return;
            }
            const QList<QByteArray> lines = m_in.left(end).split('\n');
            FakeRequest request;
            const QList<QByteArray> first = lines.first().trimmed().split(' ');
            if (first.size() != 3) {
                m_socket->abort();
                return;
            }
            request.method = QString::fromLatin1(first.at(0));
            request.target = QString::fromUtf8(first.at(1));
            request.httpVersion = first.at(2);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.append(
                        {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            const qint64 bodyLength = request.header("Content-Length").toLongLong();
            if (m_in.size() < end + 4 + bodyLength)
                return;
            m_in.remove(0, end + 4 + bodyLength);

            QString target = request.target;
            if (target.startsWith(u"http://") || target.startsWith(u"https://")) {
                const QUrl url(target);
                target = url.path(QUrl::FullyEncoded) +
                         (url.hasQuery() ? u'?' + url.query(QUrl::FullyEncoded) : QString());
            }
            const qsizetype q = target.indexOf(u'?');
            request.path = q < 0 ? target : target.left(q);
            if (q >= 0)
                request.query = QUrlQuery(target.mid(q + 1));
            request.time = QDateTime::currentDateTime();
            request.tls = m_tls;
            m_site->record(request);
            handle(request);
        }
    }

    void handle(const FakeRequest& request)
    {
        m_busy = true;
        m_answering = request.path;
        m_site->beginAnswer(request.path);
        const QByteArray connection = request.header("Connection");
        const bool keepAlive = request.httpVersion == "HTTP/1.0"
                                   ? hasToken(connection, "keep-alive")
                                   : !hasToken(connection, "close");
        const std::optional<FakeBehaviour> b = m_site->behaviourFor(request.path);
        if (b && b->stall)
            return; // stays busy: nothing more is read or answered
        if (b && b->refuse) {
            retire();
            return;
        }
        QString host = QString::fromUtf8(request.header("Host"));
        if (host.isEmpty())
            host = m_site->hostPort();

        Plan plan;
        if (!b || b->useBuiltIn)
            plan.response = m_site->spendSearch(request) ? FakeContent::searchesSpent()
                                                         : FakeContent::respond(request, host);
        if (b) {
            FakeContent::Response& r = plan.response;
            if (b->useBuiltIn) {
                if (b->status != 200)
                    r.status = b->status;
                r.delayMs += b->delayMs;
                if (b->repeatBodyTo > 0 && !b->body.isEmpty())
                    r.body = b->body;
            } else {
                r.status = b->status;
                r.body = b->body;
                r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
                r.delayMs = b->delayMs;
            }
            mergeHeaders(r.headers, b->headers);
            plan.reset = b->resetMidBody;
            plan.dripMs = b->dripIntervalMs;
            if (b->repeatBodyTo > 0) {
                plan.total = b->repeatBodyTo;
                if (r.body.isEmpty())
                    r.body = "x";
            }
        }
        if (plan.total == 0)
            plan.total = plan.response.body.size();
        plan.pattern = plan.response.body;
        plan.head = request.method == u"HEAD";
        plan.close =
            !keepAlive || hasToken(headerValue(plan.response.headers, "Connection"), "close");
        const int delay = plan.response.delayMs;
        if (b && b->hold) {
            m_delayed = plan;
            QMutexLocker lock(&m_site->mutex);
            m_site->held.append({request.path, this, [this] { sendHeld(); }});
            return;
        }
        if (delay > 0) {
            m_delayed = plan;
            m_delayTimer.start(delay);
        } else {
            send(plan);
        }
    }

    void send(const Plan& plan)
    {
        if (!isOpen())
            return;
        const FakeContent::Response& r = plan.response;
        const bool bodiless =
            (r.status >= 100 && r.status < 200) || r.status == 204 || r.status == 304;
        Headers headers = {{"Date", QLocale::c()
                                            .toString(QDateTime::currentDateTimeUtc(),
                                                      QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
                                            .toLatin1() +
                                        " GMT"},
                           {"Server", "fakesite"}};
        if (!bodiless)
            headers.append({"Content-Length", QByteArray::number(plan.total)});
        headers.emplaceBack("Connection", QByteArray(plan.close ? "close" : "keep-alive"));
        // The answer's own headers come first; ours fill in what it left out.
        Headers all = r.headers;
        for (const auto& h : headers) {
            const bool given = std::any_of(all.cbegin(), all.cend(), [&h](const auto& a) {
                return sameName(a.first, h.first);
            });
            if (!given)
                all.append(h);
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' +
                          FakeContent::reasonPhrase(r.status) + "\r\n";
        for (const auto& h : std::as_const(all))
            head += h.first + ": " + h.second + "\r\n";
        head += "\r\n";
        m_socket->write(head);
        if (!isOpen())
            return;

        m_closeAfter = plan.close;
        m_reset = plan.reset;
        m_dripMs = plan.dripMs;
        m_pattern = plan.pattern;
        m_sent = 0;
        const qint64 body = (bodiless || plan.head) ? 0 : plan.total;
        m_stop = plan.reset ? body / 2 : body;
        m_streaming = true;
        pump();
    }

    // Writes the body a piece at a time, so a long one never sits in memory whole.
    void pump()
    {
        if (!m_streaming || m_dripTimer.isActive() || !isOpen())
            return;
        // Never inside itself (it runs from bytesWritten, which its own
        // writes and flushes may emit).
        if (m_pumping)
            return;
        const QScopedValueRollback<bool> pumping(m_pumping, true);
        while (m_sent < m_stop && pending() < kHighWater) {
            const qint64 n = std::min(m_dripMs > 0 ? 1 : kChunk, m_stop - m_sent);
            QByteArray chunk;
            chunk.reserve(n);
            while (chunk.size() < n) {
                const qint64 at = (m_sent + chunk.size()) % m_pattern.size();
                chunk.append(m_pattern.constData() + at,
                             std::min<qint64>(m_pattern.size() - at, n - chunk.size()));
            }
            m_socket->write(chunk);
            if (!isOpen())
                return;
            m_sent += n;
            if (m_dripMs > 0 && m_sent < m_stop) {
                // Never silent long enough for a read time-out, never done.
                // The timer runs before the flush: a flush emits bytesWritten,
                // and a pump run inside it would flush again, inside the first.
                // When that inner flush finds the peer gone, the TLS session is
                // freed under the outer one, which then crashes.
                m_dripTimer.start(m_dripMs);
                m_socket->flush();
                if (!isOpen())
                    m_dripTimer.stop();
                return;
            }
        }
        if (m_sent < m_stop)
            return;
        m_streaming = false;
        if (m_reset)
            startReset();
        else
            finish();
    }

    void finish()
    {
        endAnswer();
        if (!isOpen())
            return;
        if (m_closeAfter) {
            m_socket->disconnectFromHost();
            return;
        }
        m_busy = false;
        QTimer::singleShot(0, this, &Connection::processBuffer);
    }

    // Breaks the connection with a reset once what was written has left: the
    // kernel drops unsent data when it resets, and the half body must arrive.
    void startReset()
    {
        endAnswer();
        m_resetClock.start();
        m_resetTimer.start();
    }

    void resetTick()
    {
        if (!isOpen()) {
            retire();
            return;
        }
        m_socket->flush();
        if (!isOpen()) {
            retire();
            return;
        }
        const bool late = m_resetClock.hasExpired(5000);
        if (pending() > 0 && !late)
            return;
        const int fd = int(m_socket->socketDescriptor());
        int unsent = 0;
        if (fd >= 0 && ::ioctl(fd, SIOCOUTQ, &unsent) == 0 && unsent > 0 && !late)
            return;
        if (fd >= 0) {
            const linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        retire(); // aborts with the hard linger: a reset
    }

    qintptr m_fd;
    SiteState* m_site;
    const QSslConfiguration* m_tlsConfig;
    QSocketNotifier* m_notifier = nullptr;
    QPointer<QTcpSocket> m_socket; // a child; gone only with this object, or never made
    bool m_tls = false;
    bool m_retired = false;
    bool m_pumping = false;
    QByteArray m_in;
    QString m_answering; // the path of the request being answered
    bool m_busy = false;
    bool m_closeAfter = false;
    bool m_reset = false;
    int m_dripMs = 0;
    bool m_streaming = false;
    QByteArray m_pattern;
    qint64 m_sent = 0;
    qint64 m_stop = 0;
    QElapsedTimer m_resetClock;
    Plan m_delayed;           // the answer the delay timer sends
    QTimer m_delayTimer;      // a behaviour's wait before answering
    QTimer m_dripTimer;       // the next byte of a dripping body
    QTimer m_resetTimer;      // waits for the half body to leave before the reset
};

class Listener final : public QTcpServer
{
public:
    explicit Listener(SiteState* site) : m_site(site)
    {
        const QList<QSslCertificate> certs =
            QSslCertificate::fromPath(QStringLiteral(FAKESITE_CERT_DIR "/server.pem"));
        QFile keyFile(QStringLiteral(FAKESITE_CERT_DIR "/server.key"));
        if (!QSslSocket::supportsSsl() || certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
            qWarning("fakesite: no TLS (backend or certificate missing); serving plain http only");
            return;
        }
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setLocalCertificate(certs.first());
        m_tls.setPrivateKey(key);
        m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_hasTls = !key.isNull();
    }

protected:
    void incomingConnection(qintptr fd) override
    {
        new Connection(fd, m_site, m_hasTls ? &m_tls : nullptr, this);
    }

private:
    SiteState* m_site;
    QSslConfiguration m_tls;
    bool m_hasTls = false;
};

class ServerThread final : public QThread
{
public:
    ServerThread(SiteState* site, quint16 port) : m_site(site), m_port(port) {}

    void startAndWait()
    {
        start();
        m_ready.acquire();
    }

    void quitAndWait()
    {
        quit();
        wait();
        // wait() learns of the end through Qt's own lock, which the thread
        // sanitizer does not see; this load tells it that run() is over.
        (void)m_ended.load(std::memory_order_acquire);
    }

protected:
    void run() override
    {
        {
            Listener listener(m_site);
            const bool ok = listener.listen(QHostAddress::LocalHost, m_port);
            {
                QMutexLocker lock(&m_site->mutex);
                m_site->port = ok ? listener.serverPort() : 0;
            }
            if (!ok)
                qWarning("fakesite: cannot listen on 127.0.0.1:%u: %s", unsigned(m_port),
                         qPrintable(listener.errorString()));
            m_ready.release();
            if (ok)
                exec();
            // Connections that retired last go now rather than after run(),
            // so that the end below covers them too.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        m_ended.store(true, std::memory_order_release);
    }

private:
    SiteState* m_site;
    quint16 m_port;
    QSemaphore m_ready;
    std::atomic<bool> m_ended{false};
};

} // namespace

struct FakeSite::Impl
{
    SiteState state;
    std::unique_ptr<ServerThread> thread;
};

FakeSite::FakeSite() : FakeSite(0) {}

FakeSite::FakeSite(quint16 port) : d(std::make_unique<Impl>())
{
    Catalog::instance(); // a broken catalog stops here, not in the serving thread
    d->thread = std::make_unique<ServerThread>(&d->state, port);
    d->thread->setObjectName(QStringLiteral("fakesite"));
    d->thread->startAndWait();
}

FakeSite::~FakeSite()
{
    d->thread->quitAndWait();
}

quint16 FakeSite::port() const
{
    QMutexLocker lock(&d->state.mutex);
    return d->state.port;
}

QString FakeSite::hostPort() const
{
    return d->state.hostPort();
}

QString FakeSite::httpBase() const
{
    return QStringLiteral("http://") + hostPort();
}

QString FakeSite::httpsBase() const
{
    return QStringLiteral("https://") + hostPort();
}

QString FakeSite::caFile()
{
    return QStringLiteral(FAKESITE_CERT_DIR "/ca.pem");
}

QString FakeSite::untrustedCaFile()
{
    return QStringLiteral(FAKESITE_CERT_DIR "/untrusted-ca.pem");
}

quint16 FakeSite::closedPort()
{
    // Bound but never listening: the system answers a connect with a refusal,
    // and while it stays bound no one else can take the port.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            qFatal("fakesite: cannot reserve a closed port");
        return quint16(ntohs(addr.sin_port));
    }();
    return port;
}

void FakeSite::setBehaviour(const QString& path, const FakeBehaviour& behaviour)
{
    QMutexLocker lock(&d->state.mutex);
    d->state.behaviours.insert(path, behaviour);
}

void FakeSite::clearBehaviours()
{
    QMutexLocker lock(&d->state.mutex);
    d->state.behaviours.clear();
    d->state.searchesLeft.clear();
    d->state.releaseHeld({});
}

void FakeSite::release(const QString& path)
{
    QMutexLocker lock(&d->state.mutex);
    d->state.releaseHeld(path);
}

int FakeSite::held(const QString& path) const
{
    QMutexLocker lock(&d->state.mutex);
    return int(std::count_if(d->state.held.cbegin(), d->state.held.cend(),
                             [&path](const SiteState::Held& h) { return h.path == path; }));
}

void FakeSite::setSearchesLeft(const QString& key, int searches)
{
    QMutexLocker lock(&d->state.mutex);
    if (searches < 0)
        d->state.searchesLeft.remove(key);
    else
        d->state.searchesLeft.insert(key, searches);
}

QList<FakeRequest> FakeSite::requests() const
{
    QMutexLocker lock(&d->state.mutex);
    return d->state.log;
}

QList<FakeRequest> FakeSite::requestsTo(const QString& path) const
{
    QMutexLocker lock(&d->state.mutex);
    QList<FakeRequest> found;
    for (const FakeRequest& r : d->state.log)
        if (r.path == path)
            found.append(r);
    return found;
}

void FakeSite::clearRequests()
{
    QMutexLocker lock(&d->state.mutex);
    d->state.log.clear();
    d->state.mostAtOnce.clear();
}

int FakeSite::mostAtOnce(const QString& path) const
{
    QMutexLocker lock(&d->state.mutex);
    return d->state.mostAtOnce.value(path);
}

void FakeSite::setFeedOutage(int status)
{
    const QString feed = QStringLiteral("/feeds/videos.xml");
    if (status == 0) {
        QMutexLocker lock(&d->state.mutex);
        d->state.behaviours.remove(feed);
        return;
    }
    FakeBehaviour outage;
    outage.status = status;
    outage.body = "<!DOCTYPE html><html lang=\"en\"><head><title>Error " + QByteArray::number(status) +
                  " (Not Found)!!1</title></head><body><p><b>" + QByteArray::number(status) +
                  ".</b> <ins>That's an error.</ins></p></body></html>";
    setBehaviour(feed, outage);
}

int FakeSite::openConnections() const
{
    return d->state.connections.load();
}

bool FakeSite::waitForRequest(const QString& path, int timeoutMs)
{
    return waitForRequests(path, 1, timeoutMs);
}

bool FakeSite::waitForRequests(const QString& path, int count, int timeoutMs)
{
    SiteState& s = d->state;
    QEventLoop loop;
    Waiter waiter{path, &loop};
    {
        QMutexLocker lock(&s.mutex);
        if (s.countTo(path) >= count)
            return true;
        s.waiters.append(&waiter);
    }
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QDeadlineTimer deadline(std::max(0, timeoutMs));
    bool arrived = false;
    while (!arrived && !deadline.hasExpired()) {
        timer.start(int(std::max<qint64>(1, deadline.remainingTime())));
        loop.exec();
        QMutexLocker lock(&s.mutex);
        arrived = s.countTo(path) >= count;
    }
    QMutexLocker lock(&s.mutex);
    s.waiters.removeAll(&waiter);
    return arrived || s.countTo(path) >= count;
}

QString FakeSite::usageReportUrl() const
{
    return httpBase() + QLatin1String(FakeContent::kUsageReportPath);
}

QString FakeSite::adImageUrl() const
{
    return httpBase() + QLatin1String(FakeContent::kAdImagePath);
}

QString FakeSite::adLinkUrl() const
{
    return httpBase() + QLatin1String(FakeContent::kAdLinkPath);
}

QString FakeSite::updateListUrl() const
{
    return httpBase() + QLatin1String(FakeContent::kUpdateListPath);
}

QString FakeSite::updateFolderUrl() const
{
    return httpBase() + QLatin1String(FakeContent::kUpdateFolderPath);
}

QString FakeSite::affiliateBaseUrl() const
{
    return httpBase() + QLatin1String(FakeContent::kAffiliateBasePath);
}

QString FakeSite::affiliateItemNumber()
{
    return QLatin1String(FakeContent::kAffiliateItemNumber);
}

QString FakeSite::downloadServiceUrl() const
{
    return httpBase() + QLatin1String(FakeContent::kDownloadPath);
}

QString FakeSite::landingPageUrl() const
{
    return httpBase() + QLatin1String(FakeContent::kLandingPath);
}

void FakeSite::writeDeployIni(const QString& etcDir, const QString& extra) const
{
    const QString host = hostPort();
    QStringList lines = {
        QStringLiteral("; Written by the test service: every address points at it."),
        QStringLiteral("[site]"),
        QStringLiteral("host=") + host,
        QStringLiteral("domain=127.0.0.1"),
        QStringLiteral("image_host=") + host,
        QStringLiteral("[api]"),
        QStringLiteral("host=") + host,
        QStringLiteral("keys=fakekey1,fakekey2,fakekey3"),
        QStringLiteral("[startup]"),
        QStringLiteral("warmup_url=") + httpsBase() + QLatin1String(FakeContent::kWarmupPath),
        QStringLiteral("[maker]"),
        QStringLiteral("usage_report_url=") + usageReportUrl(),
        QStringLiteral("ad_image_url=") + adImageUrl(),
        QStringLiteral("ad_link_url=") + adLinkUrl(),
        QStringLiteral("update_list_url=") + updateListUrl(),
        QStringLiteral("update_folder_url=") + updateFolderUrl(),
        QStringLiteral("[affiliate]"),
        QStringLiteral("base_url=") + affiliateBaseUrl(),
        QStringLiteral("item_number=") + affiliateItemNumber(),
        QStringLiteral("[download]"),
        QStringLiteral("service_url=") + downloadServiceUrl(),
        QStringLiteral("[tls]"),
        QStringLiteral("extra_ca_file=") + caFile(),
    };
    // The program's reader keeps the last value of a repeated key, so the
    // extra lines override by simply following.
    if (!extra.isEmpty())
        lines += extra.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!QDir().mkpath(etcDir))
        qFatal("fakesite: cannot make %s", qPrintable(etcDir));
    QFile file(QDir(etcDir).filePath(QStringLiteral("deploy.ini")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("fakesite: cannot write %s", qPrintable(file.fileName()));
    // UTF-8 with a mark, which the program reads as UTF-8 whatever the text holds.
    file.write("\xEF\xBB\xBF");
    file.write((lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
}

QList<FakeVideo> FakeSite::catalogVideos()
{
    QList<FakeVideo> all;
    for (const CatalogVideo& v : Catalog::instance().videos())
        all.append(v.video);
    return all;
}

QList<FakeChannel> FakeSite::catalogChannels()
{
    const Catalog& catalog = Catalog::instance();
    QList<FakeChannel> all;
    for (const CatalogChannel& c : catalog.channels()) {
        FakeChannel channel{c.id, c.name, {}};
        for (int i = 0; i < c.videos.size() && i < Catalog::kFeedLength; ++i)
            channel.feedEntries.append(catalog.videos().at(c.videos.at(i)).video);
        all.append(channel);
    }
    return all;
}

QList<FakePlaylist> FakeSite::catalogPlaylists()
{
    return Catalog::instance().playlists();
}

QString FakeSite::pagingWord()
{
    return Catalog::instance().pagingWord();
}

int FakeSite::pagingCount()
{
    return Catalog::instance().pagingCount();
}

QByteArray FakeSite::adImage()
{
    return FakeContent::adImage();
}

QString FakeSite::updateListText()
{
    return FakeContent::updateListText();
}
