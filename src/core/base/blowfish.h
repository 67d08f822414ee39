#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

struct bf_key_st;

QByteArray sha1Digest(QByteArrayView data);

// Blowfish (Schneier: 64-bit block, 16 rounds, big-endian halves) over
// OpenSSL's block function, with the 8-bit cipher feedback mode the
// distributor profiles are made with.
class Blowfish final
{
public:
    using Block = std::array<std::uint8_t, 8>;

    // key: 1 to 56 bytes.
    explicit Blowfish(QByteArrayView key);
    ~Blowfish();
    Q_DISABLE_COPY_MOVE(Blowfish)

    Block encryptBlock(const Block& in) const;

    // CFB-8: for each byte, encrypt the register, XOR with its first byte, then
    // shift the ciphertext byte into the register's end.
    QByteArray decryptCfb8(QByteArrayView data, Block iv) const;
    QByteArray encryptCfb8(QByteArrayView data, Block iv) const;

private:
    std::unique_ptr<bf_key_st> m_key;
};

// The profile cipher: key = SHA-1 of the pass phrase as UTF-16 LE, and the
// initialisation vector = the encryption of a zero block under that key.
struct PassphraseCipher
{
    explicit PassphraseCipher(const QString& passphrase);
    QByteArray decrypt(QByteArrayView data) const { return cipher.decryptCfb8(data, iv); }
    QByteArray encrypt(QByteArrayView data) const { return cipher.encryptCfb8(data, iv); }

    Blowfish cipher;
    Blowfish::Block iv;
};
