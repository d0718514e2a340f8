#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace orvex::engine {

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The outcome a method handler gives: a value, an error, or "not implemented".
struct MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    static MethodResult success(QVariant value);
    static MethodResult error(QString code, QString message, QVariant details = {});
    static MethodResult notImplemented();
};

// Binary encoding of the values that may cross a channel: null, bool, 64-bit integers, doubles,
// strings, byte arrays, lists and string-keyed maps. Anything else is refused with CodecError.
class ORVEX_ENGINE_EXPORT StandardMethodCodec {
public:
    static QByteArray encodeValue(const QVariant &value);
    static QVariant decodeValue(const QByteArray &bytes);

    static QByteArray encodeMethodCall(const MethodCall &call);
    static MethodCall decodeMethodCall(const QByteArray &bytes);

    // Envelopes: a success carries a value, an error carries code, message and details.
    // A result that is "not implemented" travels as an empty message.
    static QByteArray encodeResult(const MethodResult &result);
    static MethodResult decodeResult(const QByteArray &bytes);
};

} // namespace orvex::engine
