/*
 * Derives a shared AES key by a Diffie-Hellman exchange through libgcrypt and uses it to encrypt
 * and decrypt secrets. generate draws a secret exponent and computes the public key to send; agree
 * combines that exponent with the other side's public key and derives the AES key; seal and open
 * work with that key and return nothing until agree has succeeded. Big numbers are released
 * through Number, and SecretBytes wipes its buffer on every way out of a scope.
 */
#include "host/secrets/secret_transfer_keys.h"

#include <gcrypt.h>

#include <cstring>
#include <mutex>

namespace orvex::host {

namespace {

constexpr int kGroupBytes = 128;
constexpr int kAesKeyBytes = 16;
constexpr int kIvBytes = 16;
constexpr int kSha256Bytes = 32;

// The 1024-bit IETF group's prime; its generator is 2.
constexpr const char *kGroupPrimeHex
    = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E34"
      "04DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6"
      "F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

// The library is already in the process for the session bus's sake, and may have been set up
// there; whoever comes first sets it up the same way.
void setUpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The settings below must come before initialization is marked finished, and a library
        // already set up elsewhere in the process is left as it is.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return;
        gcry_control(GCRYCTL_SET_PREFERRED_RNG_TYPE, GCRY_RNG_TYPE_SYSTEM);
        gcry_check_version(nullptr);
        // Numbers are wiped when released; the locked pool would only add a warning where
        // memory cannot be locked.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

struct NumberRelease {
    void operator()(gcry_mpi_t number) const { gcry_mpi_release(number); }
};
using Number = std::unique_ptr<gcry_mpi, NumberRelease>;

Number groupPrime()
{
    gcry_mpi_t prime = nullptr;
    // A length of 0 is right here: hex input is read up to its terminating null character.
    if (gcry_mpi_scan(&prime, GCRYMPI_FMT_HEX, kGroupPrimeHex, 0, nullptr) != 0)
        return nullptr;
    return Number(prime);
}

Number fromBytes(const QByteArray &bytes)
{
    gcry_mpi_t number = nullptr;
    if (gcry_mpi_scan(&number, GCRYMPI_FMT_USG, bytes.constData(), size_t(bytes.size()), nullptr)
        != 0)
        return nullptr;
    return Number(number);
}

// Big-endian, left-padded with zeros to `width` bytes (0: as few as it takes); none when it does
// not fit.
std::optional<QByteArray> toBytes(gcry_mpi_t number, int width = 0)
{
    size_t length = 0;
    if (gcry_mpi_print(GCRYMPI_FMT_USG, nullptr, 0, &length, number) != 0)
        return std::nullopt;
    if (width == 0)
        width = int(length);
    if (length > size_t(width))
        return std::nullopt;
    QByteArray bytes(width, '\0');
    // Digits are written up against the buffer's end, so a 127-byte number with width 128 keeps
    // one zero byte in front.
    auto *end = reinterpret_cast<unsigned char *>(bytes.data()) + width;
    if (length > 0 && gcry_mpi_print(GCRYMPI_FMT_USG, end - length, length, nullptr, number) != 0)
        return std::nullopt;
    return bytes;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
}

// Wipes what it holds when it goes.
struct SecretBytes {
    QByteArray bytes;
    ~SecretBytes() { wipe(bytes); }
};

std::optional<QByteArray> hmacSha256(const QByteArray &key, const QByteArray &message)
{
    gcry_md_hd_t hash = nullptr;
    if (gcry_md_open(&hash, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) != 0)
        return std::nullopt;
    std::optional<QByteArray> digest;
    if (gcry_md_setkey(hash, key.constData(), size_t(key.size())) == 0) {
        gcry_md_write(hash, message.constData(), size_t(message.size()));
        // The digest belongs to the handle, so it is copied before the handle is closed.
        if (const unsigned char *value = gcry_md_read(hash, GCRY_MD_SHA256))
            digest = QByteArray(reinterpret_cast<const char *>(value), kSha256Bytes);
    }
    gcry_md_close(hash);
    return digest;
}

// Without salt or info, as the transfer has none; at most one block of output.
std::optional<QByteArray> hkdfSha256(const QByteArray &input, int length)
{
    // The first HMAC condenses the input into a 32-byte key; the second, keyed with it over the
    // single byte 1, gives a 32-byte block, of which the transfer key takes the first 16 bytes.
    SecretBytes pseudoRandomKey;
    if (std::optional<QByteArray> extracted = hmacSha256(QByteArray(kSha256Bytes, '\0'), input))
        pseudoRandomKey.bytes = std::move(*extracted);
    else
        return std::nullopt;
    std::optional<QByteArray> block = hmacSha256(pseudoRandomKey.bytes, QByteArray(1, '\1'));
    if (!block)
        return std::nullopt;
    QByteArray output = block->left(length);
    wipe(*block);
    return output;
}

// AES-128-CBC with PKCS#7 padding, either way; none when the key, the IV or the padding is wrong.
std::optional<QByteArray> aes128Cbc(
    bool encrypt, const QByteArray &key, const QByteArray &iv, const QByteArray &input)
{
    if (key.size() != kAesKeyBytes || iv.size() != kIvBytes)
        return std::nullopt;
    // Decryption needs whole blocks, and at least one, since the last byte is read as the padding
    // length.
    if (!encrypt && (input.isEmpty() || input.size() % kIvBytes != 0))
        return std::nullopt;
    // Shares the caller's bytes until append or data() detaches it, so the in-place cipher below
    // leaves the input untouched.
    QByteArray text = input;
    if (encrypt) {
        // Adds 1 to 16 bytes, never none: 20 bytes of input get 12 bytes of value 12, and 16 bytes
        // get a whole extra block, so the last byte is padding in either case.
        const int pad = kIvBytes - int(input.size() % kIvBytes);
        text.append(pad, char(pad));
    }
    gcry_cipher_hd_t cipher = nullptr;
    if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) != 0)
        return std::nullopt;
    auto *data = text.data();
    const size_t size = size_t(text.size());
    const bool done = gcry_cipher_setkey(cipher, key.constData(), size_t(key.size())) == 0
        && gcry_cipher_setiv(cipher, iv.constData(), size_t(iv.size())) == 0
        && (encrypt ? gcry_cipher_encrypt(cipher, data, size, nullptr, 0)
                    : gcry_cipher_decrypt(cipher, data, size, nullptr, 0))
            == 0;
    gcry_cipher_close(cipher);
    if (!done) {
        wipe(text);
        return std::nullopt;
    }
    if (encrypt)
        return text;
    // Read as unsigned, since char may be signed. A last byte of 5 is accepted just when the last
    // five bytes are all 5; 0 or 17 is refused before the loop.
    const int pad = static_cast<unsigned char>(text.back());
    bool padded = pad >= 1 && pad <= kIvBytes;
    for (int i = 1; padded && i <= pad; ++i)
        padded = static_cast<unsigned char>(text[text.size() - i]) == pad;
    if (!padded) {
        wipe(text);
        return std::nullopt;
    }
    text.chop(pad);
    return text;
}

} // namespace

// Defined here so that the header needs nothing from libgcrypt; the moves and the destructor sit
// below it because unique_ptr needs the complete type.
struct SecretTransferKeys::Exponent {
    Number value;
};

SecretTransferKeys::SecretTransferKeys(std::unique_ptr<Exponent> exponent, QByteArray publicKey)
    : _exponent(std::move(exponent)), _publicKey(std::move(publicKey))
{
}

SecretTransferKeys::SecretTransferKeys(SecretTransferKeys &&) noexcept = default;
SecretTransferKeys &SecretTransferKeys::operator=(SecretTransferKeys &&) noexcept = default;

SecretTransferKeys::~SecretTransferKeys()
{
    wipe(_aesKey);
}

std::optional<SecretTransferKeys> SecretTransferKeys::generate()
{
    setUpLibrary();
    const Number prime = groupPrime();
    if (!prime)
        return std::nullopt;
    SecretBytes random {QByteArray(kGroupBytes, Qt::Uninitialized)};
    gcry_randomize(random.bytes.data(), size_t(random.bytes.size()), GCRY_STRONG_RANDOM);
    Number exponent = fromBytes(random.bytes);
    // An exponent of 0 or 1 would give the public key 1 or 2 and so reveal itself.
    if (!exponent || gcry_mpi_cmp_ui(exponent.get(), 1) <= 0)
        return std::nullopt;
    const Number publicKey(gcry_mpi_new(kGroupBytes * 8));
    const Number generator(gcry_mpi_set_ui(nullptr, 2));
    gcry_mpi_powm(publicKey.get(), generator.get(), exponent.get(), prime.get());
    std::optional<QByteArray> bytes = toBytes(publicKey.get());
    if (!bytes)
        return std::nullopt;
    return SecretTransferKeys(
        std::make_unique<Exponent>(Exponent {std::move(exponent)}), std::move(*bytes));
}

bool SecretTransferKeys::agree(const QByteArray &otherPublicKey)
{
    // The old key goes first, so a failed agreement leaves none, and seal and open then return
    // nothing.
    wipe(_aesKey);
    _aesKey.clear();
    const Number prime = groupPrime();
    const Number other = fromBytes(otherPublicKey);
    if (!prime || !other)
        return false;
    const Number upperBound(gcry_mpi_new(kGroupBytes * 8));
    gcry_mpi_sub_ui(upperBound.get(), prime.get(), 1);
    // With upperBound at p-1, the two comparisons accept 2 to p-2.
    if (gcry_mpi_cmp_ui(other.get(), 1) <= 0 || gcry_mpi_cmp(other.get(), upperBound.get()) >= 0)
        return false;
    const Number shared(gcry_mpi_new(kGroupBytes * 8));
    gcry_mpi_powm(shared.get(), other.get(), _exponent->value.get(), prime.get());
    SecretBytes sharedBytes;
    // Fixed at 128 bytes, because the derived key depends on each byte: dropping a leading zero
    // would give a different key from a side that keeps it.
    if (std::optional<QByteArray> bytes = toBytes(shared.get(), kGroupBytes))
        sharedBytes.bytes = std::move(*bytes);
    else
        return false;
    std::optional<QByteArray> key = hkdfSha256(sharedBytes.bytes, kAesKeyBytes);
    if (!key)
        return false;
    _aesKey = std::move(*key);
    return true;
}

std::optional<SecretTransferKeys::Sealed> SecretTransferKeys::seal(const QByteArray &plain) const
{
    QByteArray iv(kIvBytes, Qt::Uninitialized);
    // A new IV for each call, so that equal texts sealed under one key do not give equal cipher
    // text. It travels beside the text and is no secret.
    gcry_create_nonce(iv.data(), size_t(iv.size()));
    std::optional<QByteArray> cipherText = aes128Cbc(true, _aesKey, iv, plain);
    if (!cipherText)
        return std::nullopt;
    return Sealed {iv, std::move(*cipherText)};
}

std::optional<QByteArray> SecretTransferKeys::open(
    const QByteArray &iv, const QByteArray &cipherText) const
{
    return aes128Cbc(false, _aesKey, iv, cipherText);
}

} // namespace orvex::host
