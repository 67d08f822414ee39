#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct x509_store_st;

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

// The same, reading the PEM file for this one chain.
bool verifyChainWithExtraRoots(const QList<QByteArray>& derChain, const QString& host,
                               const QString& extraRootsPem);
