/*
 * Decodes Base64 keys and signatures to their exact sizes and checks a file against them with
 * libsodium. Every failure, from bad text to an unreadable file, gives the same negative result.
 */
#include "host/updates/update_signature.h"

#include <QFile>

#include <sodium.h>

namespace orvex::host::update_signature {

namespace {

// The exact size matters because libsodium takes bare pointers and reads a fixed number of bytes
// from them.
std::optional<QByteArray> decodeExactly(const QByteArray &base64, qsizetype bytes)
{
    const auto decoded
        = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != bytes)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

std::optional<QByteArray> decodePublicKey(const QString &base64)
{
    // 44 characters decode to 33 bytes, less one for the "=" padding, which makes 32. Unpadded
    // text of 43 characters is refused here.
    if (base64.size() != 44)
        return std::nullopt;
    return decodeExactly(base64.toLatin1(), crypto_sign_PUBLICKEYBYTES);
}

bool verifyFile(const QString &path, const QByteArray &signatureBase64, const QByteArray &publicKey)
{
    // sodium_init() returns 1 when already initialised, so only negative values are failures.
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const std::optional<QByteArray> signature
        = decodeExactly(signatureBase64.trimmed(), crypto_sign_BYTES);
    if (!signature)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Mapped rather than read: packages are large, and the signature covers them whole.
    const qint64 size = file.size();
    const uchar *content = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !content)
        return false;
    // An empty file cannot be mapped, so a valid pointer with length 0 stands for its content.
    static const unsigned char empty = 0;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature->constData()),
               content ? content : &empty, quint64(size),
               reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

} // namespace orvex::host::update_signature
