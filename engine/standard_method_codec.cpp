/*
 * Turns QVariant values into bytes and back. A value is one tag byte followed by its payload;
 * lists and maps hold a count and then nested values, written and read by recursion. A method call
 * is two values in a row, and a result starts with an envelope byte. Writer appends to its own
 * buffer, Reader walks a borrowed one with bounds checks, and both throw CodecError for what they
 * cannot handle. Numbers keep the machine's byte order, so both ends must share it.
 */
#include "engine/standard_method_codec.h"

#include "engine/platform_exception.h"

#include <QStringList>

#include <cstring>
#include <limits>

namespace orvex::engine {

namespace {

// These numbers are the wire format, from Null as 0 to Map as 8: inserting or reordering entries
// changes what the other end reads.
enum Tag : quint8 { Null, True, False, Int64, Double, String, Bytes, List, Map };
// Numbered apart from the tags; only the position tells them apart. A success carrying `true` is
// the two bytes 0 and 1.
enum Envelope : quint8 { SuccessEnvelope, ErrorEnvelope };

// Deeply nested payloads are refused rather than recursed into without bound.
constexpr int kMaxDepth = 256;

class Writer {
public:
    QByteArray bytes;

    void tag(quint8 t) { bytes.append(char(t)); }
    void size(qsizetype n)
    {
        // Lengths and counts travel in 32 bits; the cast below would silently cut a larger one.
        if (n > std::numeric_limits<quint32>::max())
            throw CodecError("value too large for the channel");
        raw(quint32(n));
    }
    template<typename T>
    void raw(T v)
    {
        // Copies the value's memory as it is, so T must be a plain number of fixed width: a
        // quint32 gives 4 bytes, a qint64 or double gives 8.
        bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    void blob(const QByteArray &b)
    {
        size(b.size());
        bytes.append(b);
    }

    // Writes the tag, then the payload. The string "ab" takes 7 bytes: tag 5, the length 2 in four
    // bytes, and two bytes of text.
    void value(const QVariant &v, int depth = 0)
    {
        // The outermost value has depth 0, so 256 containers around a value pass and 257 throw.
        // Reader has the same limit and accepts whatever depth was written.
        if (depth > kMaxDepth)
            throw CodecError("value nested too deeply for the channel");
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            tag(Null);
            return;
        case QMetaType::Bool:
            tag(v.toBool() ? True : False);
            return;
        // These types all fit a qint64 and share one tag; the reader gives back a qint64 whichever
        // of them went in.
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            tag(Int64);
            raw(qint64(v.toLongLong()));
            return;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong u = v.toULongLong();
            // A value above 2^63 - 1 would turn negative in the cast: 9223372036854775807 passes,
            // 9223372036854775808 throws.
            if (u > qulonglong(std::numeric_limits<qint64>::max()))
                throw CodecError("unsigned integer does not fit a 64-bit signed integer");
            tag(Int64);
            raw(qint64(u));
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            tag(Double);
            raw(v.toDouble());
            return;
        case QMetaType::QString:
            // A null string is written with length 0, just like an empty one, so the difference is
            // lost here.
            tag(String);
            blob(v.toString().toUtf8());
            return;
        case QMetaType::QByteArray:
            tag(Bytes);
            blob(v.toByteArray());
            return;
        // Both kinds share one layout, so a QStringList comes back as a QVariantList.
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            tag(List);
            size(list.size());
            for (const QVariant &item : list)
                value(item, depth + 1);
            return;
        }
        // Entries go out in key order. Keys are always strings and so are written without a tag.
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            tag(Map);
            size(map.size());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                blob(it.key().toUtf8());
                value(it.value(), depth + 1);
            }
            return;
        }
        // Has the layout of a map but the hash's own order, and comes back as a QVariantMap.
        case QMetaType::QVariantHash: {
            const QVariantHash hash = v.toHash();
            tag(Map);
            size(hash.size());
            for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
                blob(it.key().toUtf8());
                value(it.value(), depth + 1);
            }
            return;
        }
        default:
            throw CodecError(
                QByteArray("type not supported by the channel codec: ") + v.metaType().name());
        }
    }
};

// Keeps a reference to the caller's bytes, which must outlive it. Reads go through take(), which
// moves the position and refuses to pass the end.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : _bytes(bytes) { }

    bool atEnd() const { return _pos == _bytes.size(); }

    quint8 tag() { return quint8(take(1)[0]); }
    template<typename T>
    T raw()
    {
        T v;
        // Copied rather than cast, because the position need not be aligned for T.
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }
    qsizetype size() { return qsizetype(raw<quint32>()); }
    QByteArray blob()
    {
        const qsizetype n = size();
        return QByteArray(take(n), n);
    }

    QVariant value(int depth = 0)
    {
        if (depth > kMaxDepth)
            throw CodecError("malformed channel message: nested too deeply");
        switch (tag()) {
        case Null:
            return {};
        case True:
            return true;
        case False:
            return false;
        case Int64:
            return QVariant::fromValue(raw<qint64>());
        case Double:
            return raw<double>();
        case String:
            return QString::fromUtf8(blob());
        case Bytes:
            return blob();
        case List: {
            const qsizetype n = size();
            QVariantList list;
            // The count comes from the message, so the bytes left cap the reservation; an item
            // needs at least one. A 10-byte message claiming a million items has 5 bytes left
            // after tag and count, reserves 5, and throws once they run out.
            list.reserve(qMin(n, remaining()));
            for (qsizetype i = 0; i < n; ++i)
                list.append(value(depth + 1));
            return list;
        }
        case Map: {
            const qsizetype n = size();
            QVariantMap map;
            for (qsizetype i = 0; i < n; ++i) {
                // Read in a statement of its own: as two arguments of one call, key and value
                // could be read in either order. A repeated key keeps its last value.
                const QString key = QString::fromUtf8(blob());
                map.insert(key, value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecError("malformed channel message: unknown type tag");
        }
    }

private:
    qsizetype remaining() const { return _bytes.size() - _pos; }
    const char *take(qsizetype n)
    {
        // A 32-bit qsizetype turns lengths above 2^31 - 1 negative, hence the first test.
        // Comparing with the bytes left avoids a sum that could overflow.
        if (n < 0 || n > remaining())
            throw CodecError("malformed channel message: truncated");
        const char *at = _bytes.constData() + _pos;
        _pos += n;
        return at;
    }

    const QByteArray &_bytes;
    qsizetype _pos = 0;
};

// Reads the last value of a message; bytes left after it mean that the message does not have the
// expected layout.
QVariant decodeWhole(Reader &reader)
{
    QVariant v = reader.value();
    if (!reader.atEnd())
        throw CodecError("malformed channel message: trailing bytes");
    return v;
}

} // namespace

MethodResult MethodResult::success(QVariant value)
{
    MethodResult r;
    r.kind = Kind::Success;
    r.value = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult r;
    r.kind = Kind::Error;
    r.errorCode = std::move(code);
    r.errorMessage = std::move(message);
    r.errorDetails = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented()
{
    // A default MethodResult already has the kind NotImplemented.
    return {};
}

QByteArray StandardMethodCodec::encodeValue(const QVariant &value)
{
    Writer w;
    w.value(value);
    return w.bytes;
}

QVariant StandardMethodCodec::decodeValue(const QByteArray &bytes)
{
    Reader r(bytes);
    return decodeWhole(r);
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    Writer w;
    // The name goes first and the arguments follow with no count around them; decodeMethodCall()
    // relies on this order.
    w.value(call.method);
    w.value(call.arguments);
    return w.bytes;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray &bytes)
{
    Reader r(bytes);
    const QVariant method = r.value();
    if (method.typeId() != QMetaType::QString)
        throw CodecError("malformed method call: the method name is not a string");
    MethodCall call {method.toString(), decodeWhole(r)};
    return call;
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult &result)
{
    Writer w;
    switch (result.kind) {
    case MethodResult::Kind::NotImplemented:
        return {};
    case MethodResult::Kind::Success:
        w.tag(SuccessEnvelope);
        w.value(result.value);
        break;
    case MethodResult::Kind::Error:
        w.tag(ErrorEnvelope);
        w.value(result.errorCode);
        // A null message is sent as Null, since a string value could not be told from an empty
        // one; toString() makes it a null string again.
        w.value(result.errorMessage.isNull() ? QVariant() : QVariant(result.errorMessage));
        w.value(result.errorDetails);
        break;
    }
    return w.bytes;
}

MethodResult StandardMethodCodec::decodeResult(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    Reader r(bytes);
    const quint8 envelope = r.tag();
    if (envelope == SuccessEnvelope)
        return MethodResult::success(decodeWhole(r));
    if (envelope != ErrorEnvelope)
        throw CodecError("malformed result envelope");
    // Read in the order encodeResult() wrote them. Only the last read checks for the end of the
    // message.
    const QVariant code = r.value();
    const QVariant message = r.value();
    const QVariant details = decodeWhole(r);
    if (code.typeId() != QMetaType::QString)
        throw CodecError("malformed error envelope: the code is not a string");
    return MethodResult::error(code.toString(), message.toString(), details);
}

} // namespace orvex::engine
