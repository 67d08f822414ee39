#include "base/blowfish.h"

#include <QtTest>

class TestBlowfish : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void publishedVectors_data();
    void publishedVectors();
    void variableKeyLengths_data();
    void variableKeyLengths();
    void sha1KnownAnswer();
    void cfb8RoundTripsAndResynchronises();
};

static Blowfish::Block block(const QByteArray& hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    Blowfish::Block out{};
    std::copy_n(b.constData(), 8, reinterpret_cast<char*>(out.data()));
    return out;
}

static QByteArray hexOf(const Blowfish::Block& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), 8).toHex().toUpper();
}

void TestBlowfish::publishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("clear");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("zeros") << QByteArray("0000000000000000") << QByteArray("0000000000000000")
                           << QByteArray("4EF997456198DD78");
    QTest::newRow("ones") << QByteArray("FFFFFFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFFFFFF")
                          << QByteArray("51866FD5B85ECB8A");
    QTest::newRow("3000") << QByteArray("3000000000000000") << QByteArray("1000000000000001")
                          << QByteArray("7D856F9A613063F2");
    QTest::newRow("1111") << QByteArray("1111111111111111") << QByteArray("1111111111111111")
                          << QByteArray("2466DD878B963C9D");
    QTest::newRow("0123") << QByteArray("0123456789ABCDEF") << QByteArray("1111111111111111")
                          << QByteArray("61F9C3802281B096");
    QTest::newRow("FEDC") << QByteArray("FEDCBA9876543210") << QByteArray("0123456789ABCDEF")
                          << QByteArray("0ACEAB0FC6A0A28D");
}

void TestBlowfish::publishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, clear);
    QFETCH(QByteArray, cipher);
    const Blowfish bf(QByteArray::fromHex(key));
    QCOMPARE(hexOf(bf.encryptBlock(block(clear))), cipher);
}

void TestBlowfish::variableKeyLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("1 byte") << 1 << QByteArray("F9AD597C49DB005E");
    QTest::newRow("2 bytes") << 2 << QByteArray("E91D21C1D961A6D6");
    QTest::newRow("8 bytes") << 8 << QByteArray("E87A244E2CC85E82");
    QTest::newRow("16 bytes") << 16 << QByteArray("93142887EE3BE15C");
    QTest::newRow("20 bytes (a SHA-1 key)") << 20 << QByteArray("10851C0E3858DA9F");
    QTest::newRow("24 bytes") << 24 << QByteArray("05044B62FA52D080");
}

void TestBlowfish::variableKeyLengths()
{
    QFETCH(int, length);
    QFETCH(QByteArray, cipher);
    const QByteArray key =
        QByteArray::fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677").left(length);
    const Blowfish bf(key);
    QCOMPARE(hexOf(bf.encryptBlock(block("FEDCBA9876543210"))), cipher);
}

void TestBlowfish::sha1KnownAnswer()
{
    QCOMPARE(sha1Digest("abc").toHex(), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

void TestBlowfish::cfb8RoundTripsAndResynchronises()
{
    const PassphraseCipher c(QStringLiteral("Pc8Kq2Ld7Wz4"));
    QByteArray plain;
    for (int i = 0; i < 64; ++i)
        plain.append(static_cast<char>(i * 7));
    const QByteArray enc = c.encrypt(plain);
    QCOMPARE(enc.size(), plain.size());
    QVERIFY(enc != plain);
    QCOMPARE(c.decrypt(enc), plain);

    // 8-bit feedback through an 8-byte register: a damaged ciphertext byte
    // spoils itself and the eight after it, and the rest deciphers again.
    QByteArray damaged = enc;
    damaged[20] = static_cast<char>(damaged[20] ^ 0x55);
    const QByteArray dec = c.decrypt(damaged);
    QCOMPARE(dec.left(20), plain.left(20));
    QVERIFY(dec[20] != plain[20]);
    QCOMPARE(dec.mid(29), plain.mid(29));
}

QTEST_GUILESS_MAIN(TestBlowfish)
#include "tst_blowfish.moc"
