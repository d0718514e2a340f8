#include "host/secrets/secret_transfer_keys.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace orvex::host {

namespace {

constexpr int kGroupBytes = 128;
constexpr int kAesKeyBytes = 16;
constexpr int kIvBytes = 16;

struct BignumFree {
    void operator()(BIGNUM *number) const { BN_clear_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

struct ContextFree {
    void operator()(BN_CTX *context) const { BN_CTX_free(context); }
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
template<typename T>
using Context = std::unique_ptr<T, ContextFree>;

Bignum groupPrime()
{
    return Bignum(BN_get_rfc2409_prime_1024(nullptr));
}

Bignum fromBytes(const QByteArray &bytes)
{
    return Bignum(BN_bin2bn(
        reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), nullptr));
}

// Wipes what it holds when it goes.
struct SecretBytes {
    QByteArray bytes;
    ~SecretBytes() { OPENSSL_cleanse(bytes.data(), size_t(bytes.size())); }
};

// Without salt or info, as the transfer has none.
std::optional<QByteArray> hkdfSha256(const QByteArray &input, int length)
{
    const Context<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    QByteArray output(length, Qt::Uninitialized);
    size_t written = size_t(length);
    const auto *data = reinterpret_cast<const unsigned char *>(input.constData());
    if (!context || EVP_PKEY_derive_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set1_hkdf_key(context.get(), data, int(input.size())) <= 0
        || EVP_PKEY_derive(
               context.get(), reinterpret_cast<unsigned char *>(output.data()), &written)
            <= 0
        || written != size_t(length))
        return std::nullopt;
    return output;
}

// AES-128-CBC with PKCS#7 padding, either way; none when the key, the IV or the padding is wrong.
std::optional<QByteArray> aes128Cbc(
    bool encrypt, const QByteArray &key, const QByteArray &iv, const QByteArray &input)
{
    if (key.size() != kAesKeyBytes || iv.size() != kIvBytes)
        return std::nullopt;
    const Context<EVP_CIPHER_CTX> context(EVP_CIPHER_CTX_new());
    QByteArray output(input.size() + kIvBytes, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    int last = 0;
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
               reinterpret_cast<const unsigned char *>(key.constData()),
               reinterpret_cast<const unsigned char *>(iv.constData()), encrypt ? 1 : 0)
            <= 0
        || EVP_CipherUpdate(context.get(), out, &written,
               reinterpret_cast<const unsigned char *>(input.constData()), int(input.size()))
            <= 0
        || EVP_CipherFinal_ex(context.get(), out + written, &last) <= 0)
        return std::nullopt;
    output.resize(written + last);
    return output;
}

} // namespace

struct SecretTransferKeys::Exponent {
    Bignum value;
};

SecretTransferKeys::SecretTransferKeys(std::unique_ptr<Exponent> exponent, QByteArray publicKey)
    : _exponent(std::move(exponent)), _publicKey(std::move(publicKey))
{
}

SecretTransferKeys::SecretTransferKeys(SecretTransferKeys &&) noexcept = default;
SecretTransferKeys &SecretTransferKeys::operator=(SecretTransferKeys &&) noexcept = default;

SecretTransferKeys::~SecretTransferKeys()
{
    OPENSSL_cleanse(_aesKey.data(), size_t(_aesKey.size()));
}

std::optional<SecretTransferKeys> SecretTransferKeys::generate()
{
    const Bignum prime = groupPrime();
    Bignum exponent(BN_secure_new());
    const Bignum generator(BN_new());
    Bignum publicKey(BN_new());
    const Context<BN_CTX> context(BN_CTX_new());
    if (!prime || !exponent || !generator || !publicKey || !context
        || BN_set_word(generator.get(), 2) != 1
        || BN_priv_rand(exponent.get(), kGroupBytes * 8, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1
        || BN_is_zero(exponent.get()) || BN_is_one(exponent.get()))
        return std::nullopt;
    BN_set_flags(exponent.get(), BN_FLG_CONSTTIME);
    if (BN_mod_exp(publicKey.get(), generator.get(), exponent.get(), prime.get(), context.get())
        != 1)
        return std::nullopt;
    QByteArray bytes(BN_num_bytes(publicKey.get()), Qt::Uninitialized);
    BN_bn2bin(publicKey.get(), reinterpret_cast<unsigned char *>(bytes.data()));
    return SecretTransferKeys(std::make_unique<Exponent>(Exponent {std::move(exponent)}), bytes);
}

bool SecretTransferKeys::agree(const QByteArray &otherPublicKey)
{
    _aesKey.clear();
    const Bignum prime = groupPrime();
    const Bignum other = fromBytes(otherPublicKey);
    const Bignum upperBound(BN_dup(prime.get()));
    const Bignum shared(BN_secure_new());
    const Context<BN_CTX> context(BN_CTX_new());
    if (!prime || !other || !upperBound || !shared || !context
        || BN_sub_word(upperBound.get(), 1) != 1)
        return false;
    if (BN_cmp(other.get(), BN_value_one()) <= 0 || BN_cmp(other.get(), upperBound.get()) >= 0)
        return false;
    if (BN_mod_exp(shared.get(), other.get(), _exponent->value.get(), prime.get(), context.get())
        != 1)
        return false;
    SecretBytes sharedBytes {QByteArray(kGroupBytes, Qt::Uninitialized)};
    if (BN_bn2binpad(
            shared.get(), reinterpret_cast<unsigned char *>(sharedBytes.bytes.data()), kGroupBytes)
        != kGroupBytes)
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
    if (RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), kIvBytes) != 1)
        return std::nullopt;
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
