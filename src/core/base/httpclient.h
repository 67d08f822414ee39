#pragma once

#include "base/apperror.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class QIODevice;

// A request that failed: no connection, a broken one, a time-out, a TLS
// verification failure, or a status outside 200-299 (redirects included).
// The text never holds the address's query, which may carry an API key.
class HttpError : public AppError
{
public:
    // What went wrong, for a caller that tells the user more than the text.
    enum class Kind {
        Status,       // a status outside 200-299 arrived
        NoConnection, // the name did not resolve, or the host refused or could not be reached
        TimedOut,     // no connection, no answer or no end in time
        Broken,       // the connection closed early, or what came was no HTTP answer
        Aborted,      // the request was stopped or given up
        Other,        // an address it cannot ask, TLS, a size cap, a failed write
    };

    // Of kind Status when a status came, of kind Other otherwise.
    HttpError(const QString& message, int status, const QString& body = {});
    HttpError(Kind kind, const QString& message, int status, const QString& body = {});
    Kind kind() const { return m_kind; }
    int status() const { return m_status; } // 0 when no status arrived
    // The failing reply's body (decoded as get() decodes), only when the
    // request asked for it with ErrorBody::Keep; at most maxErrorBodyBytes.
    const QString& body() const { return m_body; }

private:
    Kind m_kind;
    int m_status;
    QString m_body;
};

// A blocking HTTP/1.1 GET client over libcurl. It keeps the cookies it
// receives for its lifetime, follows no redirects and sends its own fixed
// headers. Requests block the calling thread until they end.
class HttpClient final
{
public:
    struct Options
    {
        QByteArray userAgent;
        QByteArray accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
        bool allowHttps = true;      // false: plain http only
        int connectTimeoutMs = 30000;
        int readTimeoutMs = 30000;   // no byte for this long ends the request
        int totalTimeoutMs = 60000;  // no request lasts longer, however its server drips
        QString extraCaFile;         // PEM roots trusted besides the system's
        qint64 maxTextBytes = 64 * 1024 * 1024;
        qint64 maxFileBytes = 64 * 1024 * 1024;
        qint64 maxErrorBodyBytes = 64 * 1024; // what ErrorBody::Keep reads at most
        bool http2 = false;          // HTTP/2 over TLS where the server offers it
    };

    // Whether a failing status's body is read for the error: services such
    // as the Data API say there why they refused.
    enum class ErrorBody { Drop, Keep };

    explicit HttpClient(const Options& options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The body decoded with the reply's charset (for XML content, the XML
    // declaration's encoding when the header names none); without a known
    // one, each byte becomes one character. Raises HttpError; with Keep, the
    // error of a failing status carries the reply's body.
    QString get(const QString& url, ErrorBody errorBody = ErrorBody::Drop);
    // The body written into `out`; on a failing status nothing is written.
    // Raises HttpError (a broken transfer may leave part of the body in out).
    void getToStream(const QString& url, QIODevice& out);
    // The raw header lines of the last reply, each as the server sent it
    // (status line first, no CR LF).
    QList<QByteArray> lastResponseHeaders() const;

    void setReadTimeout(int ms);
    // While the flag is set, a request under way ends soon (within a second)
    // with an HttpError, and a new one ends at once. The flag must outlive
    // the client or be replaced first.
    void setAbortFlag(const std::atomic<bool>* flag);
    const Options& options() const;

    // How get() turns a body into text, given the reply's Content-Type value.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
