/*
 * Checks the key agreement and encryption that protect a secret in transfer, with both ends played
 * by objects in one process. Each end generates its keys and passes the other's public key to
 * agree; after that, what one seals the other can open. The remaining cases feed in public keys
 * that agree has to refuse and sealed data of the wrong shape, and expect an empty result.
 */
#include "host/secrets/secret_transfer_keys.h"
#include "tests/support/test_main.h"

using namespace orvex::host;

namespace {

// The 1024-bit IETF group's prime.
const QByteArray kPrime = QByteArray::fromHex(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E34"
    "04DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6"
    "F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF");

QByteArray primeMinusOne()
{
    QByteArray bytes = kPrime;
    // The prime ends in FF, so changing that byte to FE subtracts one without a borrow.
    bytes[bytes.size() - 1] = char(0xFE);
    return bytes;
}

} // namespace

// Both ends of a secret's transfer: the agreed key, sealing and opening, and the public keys that
// would give the agreed key away.
class SecretTransferKeysTest : public QObject {
    Q_OBJECT
private slots:
    void bothSidesAgreeOnOneKey()
    {
        std::optional<SecretTransferKeys> ours = SecretTransferKeys::generate();
        std::optional<SecretTransferKeys> theirs = SecretTransferKeys::generate();
        QVERIFY(ours && theirs);
        QVERIFY(ours->publicKey() != theirs->publicKey());
        // The bound is an upper one: a public key may be shorter than the prime's 128 bytes.
        QVERIFY(ours->publicKey().size() <= kPrime.size());
        QVERIFY(ours->agree(theirs->publicKey()));
        QVERIFY(theirs->agree(ours->publicKey()));

        const QByteArray session = R"({"cookies":[{"name":"sessionid","value":"c00kie"}]})";
        const std::optional<SecretTransferKeys::Sealed> sealed = ours->seal(session);
        QVERIFY(sealed);
        QCOMPARE(sealed->iv.size(), 16);
        QCOMPARE(sealed->cipherText.size() % 16, 0);
        QVERIFY(!sealed->cipherText.contains("c00kie"));
        QCOMPARE(theirs->open(sealed->iv, sealed->cipherText), std::optional(session));
        // Each seal has an IV of its own.
        QVERIFY(ours->seal(session)->iv != sealed->iv);
        // Padding adds at least one byte, so even an empty text fills a whole 16-byte block.
        QCOMPARE(ours->seal(QByteArray())->cipherText.size(), 16);
    }

    void keysOutsideTheGroupAreRefused_data()
    {
        QTest::addColumn<QByteArray>("publicKey");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("zero") << QByteArray(128, '\0');
        // One raised to a private exponent stays 1, and p - 1 gives only 1 or p - 1, so the agreed
        // value would be known without a private key.
        QTest::newRow("one") << QByteArray(1, '\1');
        QTest::newRow("p - 1") << primeMinusOne();
        QTest::newRow("p") << kPrime;
        // As long as the prime but larger, so checking the length alone would let it through.
        QTest::newRow("beyond p") << QByteArray(128, char(0xFF));
    }
    void keysOutsideTheGroupAreRefused()
    {
        QFETCH(QByteArray, publicKey);
        std::optional<SecretTransferKeys> keys = SecretTransferKeys::generate();
        QVERIFY(keys);
        QVERIFY(!keys->agree(publicKey));
        // A refused public key must leave no usable key behind.
        QVERIFY(!keys->seal("secret"));
    }

    void textsThatCannotBeOpenedAreRefused_data()
    {
        QTest::addColumn<int>("ivSize");
        QTest::addColumn<int>("cutFromText");
        QTest::newRow("short IV") << 8 << 0;
        QTest::newRow("long IV") << 32 << 0;
        // The 9 bytes of "a session" are padded to 16, and cutting 5 leaves 11, which is not a
        // whole number of blocks.
        QTest::newRow("text cut inside a block") << 16 << 5;
        // The -1 is a marker, not a length: the case below turns it into an empty text.
        QTest::newRow("no text") << 16 << -1;
    }
    void textsThatCannotBeOpenedAreRefused()
    {
        QFETCH(int, ivSize);
        QFETCH(int, cutFromText);
        std::optional<SecretTransferKeys> ours = SecretTransferKeys::generate();
        std::optional<SecretTransferKeys> theirs = SecretTransferKeys::generate();
        // Both ends hold the same key, so a refusal below comes from the shape of the input and
        // not from a wrong key.
        QVERIFY(ours->agree(theirs->publicKey()) && theirs->agree(ours->publicKey()));
        const std::optional<SecretTransferKeys::Sealed> sealed = ours->seal("a session");
        // The last argument lets leftJustified cut as well as pad: 8 shortens the IV, 32 fills it
        // up with x, and 16 leaves it as it was.
        const QByteArray iv = sealed->iv.leftJustified(ivSize, 'x', true);
        const QByteArray text
            = cutFromText < 0 ? QByteArray() : sealed->cipherText.chopped(cutFromText);
        QCOMPARE(theirs->open(iv, text), std::nullopt);
    }
};

ORVEX_TEST_MAIN(SecretTransferKeysTest)
#include "tst_secret_transfer_keys.moc"
