#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

namespace orvex::host {

// One side of the Secret Service's "dh-ietf1024-sha256-aes128-cbc-pkcs7" transfer: a
// Diffie-Hellman exchange in the 1024-bit IETF group (generator 2), the AES-128 key drawn from
// its result with HKDF-SHA256 (no salt, no info), and each secret sent AES-128-CBC with PKCS#7
// padding under an IV of its own.
class SecretTransferKeys {
public:
    static constexpr const char *kAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

    struct Sealed {
        QByteArray iv;
        QByteArray cipherText;
    };

    // A fresh key pair; none when the system's random source fails.
    static std::optional<SecretTransferKeys> generate();

    SecretTransferKeys(SecretTransferKeys &&) noexcept;
    SecretTransferKeys &operator=(SecretTransferKeys &&) noexcept;
    ~SecretTransferKeys();

    // Big-endian, as the service expects it.
    QByteArray publicKey() const { return _publicKey; }
    // Agrees on the transfer key with the other side's public key. False, and no key, for a key
    // outside the group (0, 1, p-1 or beyond), which would give away the result.
    bool agree(const QByteArray &otherPublicKey);
    std::optional<Sealed> seal(const QByteArray &plain) const;
    // None when the text does not decrypt under the agreed key.
    std::optional<QByteArray> open(const QByteArray &iv, const QByteArray &cipherText) const;

private:
    struct Exponent;

    SecretTransferKeys(std::unique_ptr<Exponent> exponent, QByteArray publicKey);

    std::unique_ptr<Exponent> _exponent;
    QByteArray _publicKey;
    QByteArray _aesKey;
};

} // namespace orvex::host
