#include "base/tlsverify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

template <typename T, void (*Free)(T*)> struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using ContextPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;

void freeChain(STACK_OF(X509)* s)
{
    sk_X509_pop_free(s, X509_free);
}

bool addPemRoots(X509_STORE* store, const QString& path)
{
    int added = 0;
    for (const X509Owned& cert : readPemCertificates(path))
        added += X509_STORE_add_cert(store, cert.get()) == 1;
    return added > 0;
}

// The system's roots looked up by hash in its certificate folder when a
// chain needs one, rather than parsing the whole bundle (some 30 ms) on
// every verification; the bundle only where the folder holds no hashed names.
bool addSystemRoots(X509_STORE* store)
{
    const char* fromEnvironment = std::getenv(X509_get_default_cert_dir_env());
    const QString dir = QFile::decodeName(fromEnvironment && *fromEnvironment ? fromEnvironment
                                                                              : X509_get_default_cert_dir());
    const bool hashed = !QDir(dir).entryList({QStringLiteral("*.0")}, QDir::Files).isEmpty();
    if (hashed) {
        X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
        if (lookup && X509_LOOKUP_add_dir(lookup, QFile::encodeName(dir).constData(), X509_FILETYPE_PEM) == 1)
            return true;
    }
    return X509_STORE_set_default_paths(store) == 1;
}

X509Owned fromDer(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Owned(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

} // namespace

void X509Release::operator()(X509* certificate) const
{
    X509_free(certificate);
}

std::vector<X509Owned> readPemCertificates(const QString& path)
{
    std::vector<X509Owned> certs;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return certs;
    QFile file(path);
    // The memory reader takes an int length, and a negative one means "up
    // to the first zero byte".
    if (!file.open(QIODevice::ReadOnly) || file.size() > std::numeric_limits<int>::max())
        return certs;
    const QByteArray pem = file.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    if (!bio)
        return certs;
    while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        certs.emplace_back(x);
    BIO_free(bio);
    // The loop ends on a "no start line" error at the end of the file.
    ERR_clear_error();
    return certs;
}

TrustedRoots::TrustedRoots(X509_STORE* store) : m_store(store) {}

TrustedRoots::~TrustedRoots()
{
    X509_STORE_free(m_store);
}

std::shared_ptr<const TrustedRoots> TrustedRoots::withExtraRoots(const QString& extraRootsPem)
{
    StorePtr store(X509_STORE_new());
    if (!store || !addSystemRoots(store.get()) || !addPemRoots(store.get(), extraRootsPem))
        return nullptr;
    return std::shared_ptr<const TrustedRoots>(new TrustedRoots(store.release()));
}

bool TrustedRoots::verify(const QList<QByteArray>& derChain, const QString& host) const
{
    if (derChain.isEmpty() || host.isEmpty())
        return false;
    X509Owned leaf = fromDer(derChain.first());
    if (!leaf)
        return false;
    std::unique_ptr<STACK_OF(X509), decltype(&freeChain)> untrusted(sk_X509_new_null(), &freeChain);
    for (qsizetype i = 1; i < derChain.size(); ++i) {
        if (X509Owned c = fromDer(derChain.at(i)))
            sk_X509_push(untrusted.get(), c.release());
    }

    ContextPtr ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), m_store, leaf.get(), untrusted.get()) != 1)
        return false;
    // The host goes with this verification only: the store is shared.
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    const QByteArray name = host.toUtf8();
    if (X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) != 1) {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (X509_VERIFY_PARAM_set1_host(param, name.constData(), static_cast<size_t>(name.size())) != 1)
            return false;
    }
    return X509_verify_cert(ctx.get()) == 1;
}
