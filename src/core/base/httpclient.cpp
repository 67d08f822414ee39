#include "base/httpclient.h"

#include "base/tlsverify.h"

#include <QDir>
#include <QIODevice>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

HttpError::HttpError(const QString& message, int status, const QString& body)
    : HttpError(status != 0 ? Kind::Status : Kind::Other, message, status, body)
{
}

HttpError::HttpError(Kind kind, const QString& message, int status, const QString& body)
    : AppError(message), m_kind(kind), m_status(status), m_body(body)
{
}

namespace {

// A folder of roots named by subject hash ("5ad8a5d6.0"), as c_rehash makes.
bool hasHashedRoots(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("????????.0")}, QDir::Files);
    return !names.isEmpty();
}

using Clock = std::chrono::steady_clock;

void initCurlOnce()
{
    // curl_global_init is not safe to race with itself; a function-local
    // static runs it exactly once whichever thread gets here first.
    static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK)
        throw AppError(u"通信ライブラリを初期化できません"_s);
}

// Names the request for a message: host, port when given, and path. The query
// (and user info, and fragment) stay out because they may carry secrets.
QString describe(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo).authority() + url.path();
}

QString describeRaw(const QString& url)
{
    qsizetype end = url.size();
    for (const QChar c : {u'?', u'#'}) {
        const qsizetype i = url.indexOf(c);
        if (i >= 0 && i < end)
            end = i;
    }
    QString shown = url.left(end).trimmed();
    // A user:password@ part in front of the host is as secret as the query.
    const qsizetype at = shown.lastIndexOf(u'@');
    const qsizetype scheme = shown.indexOf("://"_L1);
    if (at >= 0) {
        const qsizetype from = scheme >= 0 ? scheme + 3 : 0;
        if (at >= from)
            shown.remove(from, at - from + 1);
    }
    return shown;
}

QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    QByteArray value;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            value = line.mid(colon + 1).trimmed(); // the last one counts, as for curl
    }
    return value;
}

// The value of a parameter of a header such as Content-Type, quotes removed.
QByteArray headerParameter(const QByteArray& value, const QByteArray& name)
{
    const QList<QByteArray> parts = value.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0 || part.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray v = part.mid(eq + 1).trimmed();
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v.trimmed();
    }
    return {};
}

// The encoding named by an XML declaration at the very start of the body.
QByteArray xmlDeclarationEncoding(const QByteArray& body)
{
    QByteArrayView head(body);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    if (!head.startsWith("<?xml"))
        return {};
    const qsizetype close = head.indexOf("?>");
    if (close < 0)
        return {};
    const QByteArrayView decl = head.first(close);
    const qsizetype key = decl.indexOf("encoding");
    if (key < 0)
        return {};
    qsizetype i = key + 8;
    auto skipBlanks = [&] {
        while (i < decl.size() &&
               (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n'))
            ++i;
    };
    skipBlanks();
    if (i >= decl.size() || decl[i] != '=')
        return {};
    ++i;
    skipBlanks();
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return {};
    const char quote = decl[i++];
    const qsizetype end = decl.indexOf(quote, i);
    if (end < 0)
        return {};
    return decl.sliced(i, end - i).toByteArray().trimmed();
}

// Japanese sites that say Shift_JIS mean Microsoft's code page 932, which
// ICU knows as windows-31j; its own Shift_JIS maps some signs differently.
QByteArray decoderName(const QByteArray& charset)
{
    static const char* const cp932Aliases[] = {
        "shift_jis",   "shift-jis", "sjis",  "x-sjis",     "ms_kanji",    "csshiftjis",
        "windows-31j", "cp932",     "ms932", "x-ms-cp932", "windows-932",
    };
    for (const char* alias : cp932Aliases) {
        if (charset.compare(alias, Qt::CaseInsensitive) == 0)
            return "windows-31j";
    }
    return charset;
}

// ICU's table converters (Shift_JIS, EUC-JP) write U+001A for bytes they
// cannot map, where we promise U+FFFD. A body byte that itself stands for
// U+001A (0x7F in ICU's code page 932) keeps them as they are.
void replaceIcuSubstitutes(QString& text, const QByteArray& body, const char* name)
{
    bool present[128] = {};
    for (const char c : body) {
        if (uchar(c) < 128)
            present[uchar(c)] = true;
    }
    for (int b = 0; b < 128; ++b) {
        if (!present[b])
            continue;
        QStringDecoder single(name);
        if (single.decode(QByteArray(1, char(b))) == QString(QChar(0x1A)))
            return;
    }
    text.replace(QChar(0x1A), QChar::ReplacementCharacter);
}

QString decodeAs(const QByteArray& body, const QByteArray& charset)
{
    constexpr auto flags = QStringConverter::Flag::Stateless; // a cut-off end is an error too
    if (std::optional<QStringConverter::Encoding> builtin =
            QStringConverter::encodingForName(charset.constData())) {
        // UTF-16 without a byte-order mark is big-endian (RFC 2781); Qt
        // would take the machine's order.
        if (*builtin == QStringConverter::Utf16 && !body.startsWith("\xFF\xFE") &&
            !body.startsWith("\xFE\xFF"))
            builtin = QStringConverter::Utf16BE;
        QStringDecoder decoder(*builtin, flags);
        return decoder.decode(body);
    }
    const QByteArray name = decoderName(charset);
    QStringDecoder decoder(name.constData(), flags);
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    // ICU keeps a multi-byte sequence cut off at the end to itself even when
    // stateless; a line break after it makes it an error that gets replaced.
    QString text = decoder.decode(body + '\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (decoder.hasError())
        replaceIcuSubstitutes(text, body, name.constData());
    return text;
}

} // namespace

QString HttpClient::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset = headerParameter(contentType, "charset");
    if (charset.isEmpty() && contentType.toLower().contains("xml"))
        charset = xmlDeclarationEncoding(body);
    if (charset.isEmpty())
        return QString::fromLatin1(body);
    return decodeAs(body, charset);
}

struct HttpClient::Impl
{
    enum class Abort { None, Status, TooLarge, ReadTimeout, WriteFailed, Aborted };

    explicit Impl(const Options& options);
    ~Impl();
    void prepare();

    void perform(const QString& url, QByteArray* text, QIODevice* stream,
                 bool keepErrorBody = false);
    [[noreturn]] void fail(const QUrl& url, CURLcode rc) const;

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    size_t takeHeader(const char* data, size_t n);
    size_t takeBody(const char* data, size_t n);
    static int onProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t);
    static int onConnected(void* self, char*, char*, int, int);
    static CURLcode onSslContext(CURL*, void* sslCtx, void* self);

    Options m_options;
    CURL* m_curl = nullptr;
    curl_slist* m_requestHeaders = nullptr;
    std::vector<X509Owned> m_extraRoots;
    bool m_extraRootsMissing = false;
    const std::atomic<bool>* m_abortFlag = nullptr;

    // State of the request under way.
    bool m_busy = false;
    QList<QByteArray> m_headerLines;
    int m_status = 0;
    bool m_bodyAllowed = false;
    bool m_keepErrorBody = false;
    bool m_collectingErrorBody = false; // a failing status's body, for the error
    QByteArray m_errorBody;
    Abort m_abort = Abort::None;
    std::exception_ptr m_pending;
    QByteArray* m_text = nullptr;
    QIODevice* m_stream = nullptr;
    qint64 m_received = 0;
    qint64 m_limit = 0;
    curl_off_t m_lastDlnow = 0;
    Clock::time_point m_lastByte;
};

// The library and the handle are made at the first request, on the thread
// that makes it: the library's start (the TLS library's, ~3 ms) then runs on
// the start-up's own thread, not the window's.
HttpClient::Impl::Impl(const Options& options) : m_options(options) {}

void HttpClient::Impl::prepare()
{
    if (m_curl)
        return;
    initCurlOnce();
    m_curl = curl_easy_init();
    if (!m_curl)
        throw AppError(u"通信の準備ができません"_s);

    if (!m_options.extraCaFile.isEmpty()) {
        m_extraRoots = readPemCertificates(m_options.extraCaFile);
        m_extraRootsMissing = m_extraRoots.empty();
    }

    // Replaces the "Accept: */*" curl would send of its own.
    m_requestHeaders = curl_slist_append(nullptr, ("Accept: " + m_options.accept).constData());

    CURL* c = m_curl;
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                     long(m_options.http2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, m_requestHeaders);
    if (!m_options.userAgent.isEmpty()) // curl copies string options
        curl_easy_setopt(c, CURLOPT_USERAGENT, m_options.userAgent.constData());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    const char* protocols = m_options.allowHttps ? "http,https" : "http";
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // An empty name switches the in-memory cookie engine on, reading no file.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");

    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Where the system keeps its roots as a hashed folder, OpenSSL looks up
    // the one root a server needs instead of parsing the whole bundle (some
    // tens of milliseconds) before the first request.
    if (const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        info && info->capath && hasHashedRoots(QString::fromLocal8Bit(info->capath)))
        curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    if (!m_options.extraCaFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &Impl::onSslContext);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, this);
    }

    if (m_options.connectTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectTimeoutMs));
    // A server that sends a byte now and then never trips the read time-out.
    if (m_options.totalTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_options.totalTimeoutMs));

    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &Impl::onConnected);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, this);
}

HttpClient::Impl::~Impl()
{
    curl_easy_cleanup(m_curl);
    curl_slist_free_all(m_requestHeaders);
}

// An exception must not unwind through curl's C frames: the callbacks keep
// it and the request rethrows it once curl has returned.
size_t HttpClient::Impl::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* d = static_cast<Impl*>(self);
    try {
        return d->takeHeader(data, size * count);
    } catch (...) {
        d->m_pending = std::current_exception();
        return 0;
    }
}

size_t HttpClient::Impl::onBody(char* data, size_t size, size_t count, void* self)
{
    auto* d = static_cast<Impl*>(self);
    try {
        return d->takeBody(data, size * count);
    } catch (...) {
        d->m_pending = std::current_exception();
        return 0;
    }
}

size_t HttpClient::Impl::takeHeader(const char* data, size_t n)
{
    m_lastByte = Clock::now();
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);

    if (line.startsWith("HTTP/")) {
        // A new reply begins (after an interim 1xx one): only the last counts.
        m_headerLines.clear();
        const QList<QByteArray> parts = line.split(' ');
        m_status = parts.size() >= 2 ? parts[1].toInt() : 0;
        m_headerLines.append(line);
        return n;
    }
    if (!line.isEmpty()) {
        m_headerLines.append(line);
        return n;
    }

    // The blank line ending a header block.
    if (m_status >= 100 && m_status < 200)
        return n;
    if (m_status < 200 || m_status > 299) {
        // The body goes to the error, never to the caller's text or stream.
        if (m_keepErrorBody) {
            m_collectingErrorBody = true;
            return n;
        }
        // Stop before any of the body could reach the caller; the cookies of
        // this reply are already stored.
        m_abort = Abort::Status;
        return 0;
    }
    m_bodyAllowed = true;
    return n;
}

size_t HttpClient::Impl::takeBody(const char* data, size_t n)
{
    m_lastByte = Clock::now();
    if (m_collectingErrorBody) {
        const qint64 room = std::max<qint64>(m_options.maxErrorBodyBytes - m_errorBody.size(), 0);
        m_errorBody.append(data, qsizetype(std::min<qint64>(qint64(n), room)));
        if (qint64(n) <= room)
            return n;
        // Enough to tell why: the rest is not waited for.
        m_abort = Abort::Status;
        return 0;
    }
    if (!m_bodyAllowed) {
        m_abort = Abort::Status;
        return 0;
    }
    if (m_received + qint64(n) > m_limit) {
        m_abort = Abort::TooLarge;
        return 0;
    }
    m_received += qint64(n);
    if (m_text) {
        m_text->append(data, qsizetype(n));
    } else if (m_stream->write(data, qint64(n)) != qint64(n)) {
        m_abort = Abort::WriteFailed;
        return 0;
    }
    return n;
}

int HttpClient::Impl::onProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto* d = static_cast<Impl*>(self);
    if (d->m_abortFlag && d->m_abortFlag->load()) {
        d->m_abort = Abort::Aborted;
        return 1;
    }
    const Clock::time_point now = Clock::now();
    if (dlnow != d->m_lastDlnow) {
        d->m_lastDlnow = dlnow;
        d->m_lastByte = now;
    }
    const int timeoutMs = d->m_options.readTimeoutMs;
    if (timeoutMs > 0 && now - d->m_lastByte >= std::chrono::milliseconds(timeoutMs)) {
        d->m_abort = Abort::ReadTimeout;
        return 1;
    }
    return 0;
}

int HttpClient::Impl::onConnected(void* self, char*, char*, int, int)
{
    // The connection (and its TLS handshake) is up; the wait for the answer
    // starts now rather than when the name lookup began.
    static_cast<Impl*>(self)->m_lastByte = Clock::now();
    return CURL_PREREQFUNC_OK;
}

CURLcode HttpClient::Impl::onSslContext(CURL*, void* sslCtx, void* self)
{
    auto* d = static_cast<Impl*>(self);
    if (d->m_extraRootsMissing)
        return CURLE_SSL_CACERT_BADFILE;
    // Added to the store curl filled with the system's roots, so both count.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    for (const X509Owned& cert : d->m_extraRoots)
        X509_STORE_add_cert(store, cert.get());
    // A root already in the store (a reused store) reports an error; harmless.
    ERR_clear_error();
    return CURLE_OK;
}

void HttpClient::Impl::perform(const QString& url, QByteArray* text, QIODevice* stream,
                               bool keepErrorBody)
{
    // A slot reached from the stream's signals must not start a request on
    // this handle: it would reset the state the running one writes into.
    if (m_busy)
        throw HttpError(HttpError::Kind::Other, u"通信エラー: 前の通信が終わっていません"_s, 0);
    m_headerLines.clear();
    m_status = 0;
    m_pending = nullptr;

    if (url.trimmed().isEmpty())
        throw HttpError(HttpError::Kind::Other, u"通信エラー: アドレスが空です"_s, 0);
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != "http"_L1 && scheme != "https"_L1))
        throw HttpError(HttpError::Kind::Other, u"通信エラー: アドレスが正しくありません: %1"_s.arg(describeRaw(url)), 0);
    if (scheme == "https"_L1 && !m_options.allowHttps)
        throw HttpError(HttpError::Kind::Other, u"通信エラー: %1 (https は使えません)"_s.arg(describe(parsed)), 0);

    if (m_abortFlag && m_abortFlag->load())
        throw HttpError(HttpError::Kind::Aborted, u"通信エラー: %1 (中断しました)"_s.arg(describe(parsed)), 0);

    prepare();
    const QByteArray encoded = parsed.toEncoded();
    curl_easy_setopt(m_curl, CURLOPT_URL, encoded.constData());

    m_bodyAllowed = false;
    m_keepErrorBody = keepErrorBody;
    m_collectingErrorBody = false;
    m_errorBody.clear();
    m_abort = Abort::None;
    m_text = text;
    m_stream = stream;
    m_received = 0;
    m_limit = text ? m_options.maxTextBytes : m_options.maxFileBytes;
    m_lastDlnow = 0;
    m_lastByte = Clock::now();

    m_busy = true;
    const CURLcode rc = curl_easy_perform(m_curl);
    m_busy = false;
    m_text = nullptr;
    m_stream = nullptr;
    if (m_pending)
        std::rethrow_exception(std::exchange(m_pending, nullptr));
    if (m_collectingErrorBody) {
        // The status decides, whatever became of the body (cut at the cap,
        // broken off, timed out): it is the failure the caller reads.
        m_collectingErrorBody = false;
        const QString body =
            decodeBody(std::exchange(m_errorBody, {}), headerValue(m_headerLines, "Content-Type"));
        throw HttpError(HttpError::Kind::Status, u"通信エラー: %1 (HTTP %2)"_s.arg(describe(parsed)).arg(m_status),
                        m_status, body);
    }
    if (rc != CURLE_OK)
        fail(parsed, rc);
    if (m_status < 200 || m_status > 299) // a reply without a header block end
        throw HttpError(HttpError::Kind::Status, u"通信エラー: %1 (HTTP %2)"_s.arg(describe(parsed)).arg(m_status),
                        m_status);
}

void HttpClient::Impl::fail(const QUrl& url, CURLcode rc) const
{
    using Kind = HttpError::Kind;
    QString reason;
    Kind kind = Kind::Other;
    switch (m_abort) {
    case Abort::Status:
        reason = u"HTTP %1"_s.arg(m_status);
        kind = Kind::Status;
        break;
    case Abort::TooLarge:
        reason = u"データが大きすぎます"_s;
        break;
    case Abort::ReadTimeout:
        reason = u"タイムアウト"_s;
        kind = Kind::TimedOut;
        break;
    case Abort::WriteFailed:
        reason = u"書き込みに失敗しました"_s;
        break;
    case Abort::Aborted:
        reason = u"中断しました"_s;
        kind = Kind::Aborted;
        break;
    case Abort::None:
        switch (rc) {
        case CURLE_OPERATION_TIMEDOUT:
            // Connected and answering, but too slow in all.
            reason = m_status != 0 ? u"タイムアウト"_s : u"接続タイムアウト"_s;
            kind = Kind::TimedOut;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            reason = u"ホストが見つかりません"_s;
            kind = Kind::NoConnection;
            break;
        case CURLE_COULDNT_CONNECT: // refused, or no route to the host
            reason = u"接続できません"_s;
            kind = Kind::NoConnection;
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
            reason = u"証明書を確認できません"_s;
            break;
        case CURLE_SSL_CACERT_BADFILE:
            reason = u"追加の証明書ファイルを読めません"_s;
            break;
        case CURLE_SSL_CONNECT_ERROR:
            reason = u"TLS 接続に失敗しました"_s;
            break;
        case CURLE_GOT_NOTHING:
            reason = u"応答がありません"_s;
            kind = Kind::Broken;
            break;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            reason = u"接続が切れました"_s;
            kind = Kind::Broken;
            break;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL: // an HTTP/0.9 answer, say
            reason = u"応答が正しくありません"_s;
            kind = Kind::Broken;
            break;
        case CURLE_URL_MALFORMAT:
            reason = u"アドレスが正しくありません"_s;
            break;
        default:
            reason = u"エラー %1"_s.arg(int(rc));
            break;
        }
        break;
    }
    throw HttpError(kind, u"通信エラー: %1 (%2)"_s.arg(describe(url), reason), m_status);
}

HttpClient::HttpClient(const Options& options) : d(std::make_unique<Impl>(options)) {}

HttpClient::~HttpClient() = default;

QString HttpClient::get(const QString& url, ErrorBody errorBody)
{
    QByteArray body;
    d->perform(url, &body, nullptr, errorBody == ErrorBody::Keep);
    return decodeBody(body, headerValue(d->m_headerLines, "Content-Type"));
}

void HttpClient::getToStream(const QString& url, QIODevice& out)
{
    d->perform(url, nullptr, &out);
}

QList<QByteArray> HttpClient::lastResponseHeaders() const
{
    return d->m_headerLines;
}

void HttpClient::setReadTimeout(int ms)
{
    d->m_options.readTimeoutMs = ms;
}

void HttpClient::setAbortFlag(const std::atomic<bool>* flag)
{
    d->m_abortFlag = flag;
}

const HttpClient::Options& HttpClient::options() const
{
    return d->m_options;
}
