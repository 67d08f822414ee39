// The low-level Blowfish block of libcrypto: OpenSSL 3 keeps Blowfish only in
// its legacy provider for EVP, while the block function works without one.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "base/blowfish.h"

#include "base/apperror.h"
#include "base/textfile.h"

#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <cstring>

QByteArray sha1Digest(QByteArrayView data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), static_cast<size_t>(data.size()), md, &len, EVP_sha1(), nullptr) != 1)
        throw AppError(QStringLiteral("SHA-1 failed"));
    return QByteArray(reinterpret_cast<const char*>(md), static_cast<qsizetype>(len));
}

Blowfish::Blowfish(QByteArrayView key) : m_key(std::make_unique<bf_key_st>())
{
    if (key.isEmpty() || key.size() > 56)
        throw AppError(QStringLiteral("Blowfish key must be 1 to 56 bytes"));
    BF_set_key(m_key.get(), static_cast<int>(key.size()),
               reinterpret_cast<const unsigned char*>(key.data()));
}

Blowfish::~Blowfish()
{
    OPENSSL_cleanse(m_key.get(), sizeof(bf_key_st));
}

Blowfish::Block Blowfish::encryptBlock(const Block& in) const
{
    Block out{};
    BF_ecb_encrypt(in.data(), out.data(), m_key.get(), BF_ENCRYPT);
    return out;
}

QByteArray Blowfish::decryptCfb8(QByteArrayView data, Block reg) const
{
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(data[i]);
        const std::uint8_t k = encryptBlock(reg)[0];
        out[i] = static_cast<char>(c ^ k);
        std::memmove(reg.data(), reg.data() + 1, reg.size() - 1);
        reg.back() = c;
    }
    return out;
}

QByteArray Blowfish::encryptCfb8(QByteArrayView data, Block reg) const
{
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const std::uint8_t k = encryptBlock(reg)[0];
        const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(data[i]) ^ k);
        out[i] = static_cast<char>(c);
        std::memmove(reg.data(), reg.data() + 1, reg.size() - 1);
        reg.back() = c;
    }
    return out;
}

PassphraseCipher::PassphraseCipher(const QString& passphrase)
    : cipher(sha1Digest(TextFile::toUtf16le(passphrase))), iv(cipher.encryptBlock(Blowfish::Block{}))
{
}
