#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Verifies a certificate chain (leaf first, DER) for `host` against the
// system's trusted roots plus those of a PEM file, host name or IP address
// included. The browser engine trusts the system's roots only; this is how
// the extra roots of the deployment settings reach it.
bool verifyChainWithExtraRoots(const QList<QByteArray>& derChain, const QString& host,
                               const QString& extraRootsPem);
