#pragma once

#include "base/httpclient.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

// The window's requests, made aside: a thread of its own runs them, one
// after another in the order they were asked, with one client of its own
// (so its cookies and its kept-alive connection last as the client's
// would). The asking thread waits for the answer in the event loop, so the
// window repaints and takes input meanwhile and other handlers may run
// inside the wait, as in every pumping wait; a request asked from inside
// such a handler is answered after the one it interrupted. Time-outs and
// errors are the client's own.
class RequestService final
{
public:
    explicit RequestService(const HttpClient::Options& options);
    // The request under way ends within a second; those not begun are dropped.
    ~RequestService();
    RequestService(const RequestService&) = delete;
    RequestService& operator=(const RequestService&) = delete;

    // As HttpClient's, waiting in the event loop (without an application
    // object, blocking) until the answer has come. Raises HttpError.
    QString get(const QString& url, HttpClient::ErrorBody errorBody = HttpClient::ErrorBody::Drop);
    // The same, given up as soon as `giveUp` says so (asked whenever the
    // wait wakes, at least every 50 ms): an HttpError of kind Aborted comes
    // at once, the request is dropped or, under way, ends soon on the
    // service's thread, and the service goes on with the next one.
    QString get(const QString& url, HttpClient::ErrorBody errorBody, const std::function<bool()>& giveUp);
    // `out` is written on the service's thread while the caller waits.
    void getToStream(const QString& url, QIODevice& out);
    // The header lines of the reply that the caller last waited for.
    QList<QByteArray> lastResponseHeaders() const;

    void setReadTimeout(int ms);
    HttpClient::Options options() const;

    // From now on the request under way ends soon (within a second) and
    // every later one at once, each with an HttpError: the program ends.
    void stop();
    bool stopped() const;
    // Requests asked whose answer has not come yet.
    int pending() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
