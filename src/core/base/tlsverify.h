#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

struct x509_st;
struct x509_store_st;

struct X509Release
{
    void operator()(x509_st* certificate) const;
};
using X509Owned = std::unique_ptr<x509_st, X509Release>;

// The certificates of a PEM file: none when it is missing, holds none, or is
// no plain file (a pipe or a device, whose read might never end, holding
// whatever waits for it).
std::vector<X509Owned> readPemCertificates(const QString& path);

// The roots certificate chains are verified against: the system's, looked up
// by hash in its folder as a chain needs one, plus those of a PEM file, read
// once. The browser engine trusts the system's roots only; this is how the
// extra roots of the deployment settings reach it. One set serves any number
// of verifications, from any thread.
class TrustedRoots
{
public:
    // Null when the file is missing, is no plain file (a pipe, a device) or
    // holds no certificate.
    static std::shared_ptr<const TrustedRoots> withExtraRoots(const QString& extraRootsPem);
    ~TrustedRoots();

    // A chain (leaf first, DER) for `host`, host name or IP address included.
    bool verify(const QList<QByteArray>& derChain, const QString& host) const;

private:
    explicit TrustedRoots(x509_store_st* store);
    x509_store_st* m_store;
};
