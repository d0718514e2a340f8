#include "app/core/sse.h"

#include "app/core/json_read.h"

#include <algorithm>
#include <cstring>

namespace orvex {

namespace {

// A line counts against the limit by its characters past the length of "data:": that is what
// a data line adds to its event, and no line, whole or still arriving, counts for less.
constexpr qsizetype dataPrefix = 5;

const QByteArrayView byteOrderMark("\xEF\xBB\xBF");

bool isContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

// UTF-8 to UTF-16 with one U+FFFD for each maximal subpart of an ill-formed sequence, as the
// Unicode standard recommends; a byte-order mark is kept. With `out` null it only counts.
// Returns the number of UTF-16 code units.
qsizetype decodeUtf8(QByteArrayView bytes, char16_t *out)
{
    qsizetype units = 0;
    const auto put = [&](char32_t c) {
        if (c < 0x10000) {
            if (out)
                out[units] = char16_t(c);
            ++units;
            return;
        }
        if (out) {
            out[units] = char16_t(0xD7C0 + (c >> 10));
            out[units + 1] = char16_t(0xDC00 | (c & 0x3FF));
        }
        units += 2;
    };
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    const auto *const end = at + bytes.size();
    while (at != end) {
        const uchar lead = *at++;
        if (lead < 0x80) {
            put(lead);
            continue;
        }
        int needed = 0;
        uchar lower = 0x80;
        uchar upper = 0xBF;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            code = lead & 0x0F;
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            code = lead & 0x07;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            put(0xFFFD);
            continue;
        }
        int seen = 0;
        while (seen < needed && at != end && *at >= lower && *at <= upper) {
            code = (code << 6) | (*at++ & 0x3F);
            lower = 0x80;
            upper = 0xBF;
            ++seen;
        }
        put(seen == needed ? code : 0xFFFD);
    }
    return units;
}

QString decodeUtf8(QByteArrayView bytes)
{
    // The library's decoder is fast and right for well-formed text, which is nearly all of
    // it; it would drop a leading byte-order mark, though.
    if (!bytes.startsWith(byteOrderMark) && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    text.resize(decodeUtf8(bytes, reinterpret_cast<char16_t *>(text.data())));
    return text;
}

// The UTF-16 length of well-formed UTF-8: one unit for each sequence, two for those of four
// bytes.
qsizetype utf16Length(QByteArrayView bytes)
{
    // Counted in blocks small enough for a byte-wide sum, which the compiler turns into wide
    // vector steps.
    constexpr qsizetype block = 127;
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype units = 0;
    for (qsizetype left = bytes.size(); left > 0;) {
        const qsizetype count = std::min(left, block);
        uchar sum = 0;
        for (qsizetype i = 0; i < count; ++i)
            sum += uchar(!isContinuation(at[i]) + (at[i] >= 0xF0));
        units += sum;
        at += count;
        left -= count;
    }
    return units;
}

// The first CR or LF in [from, to), or null.
const char *lineEndIn(const char *from, const char *to)
{
    const auto *lf = static_cast<const char *>(std::memchr(from, '\n', std::size_t(to - from)));
    const char *limit = lf ? lf : to;
    const auto *cr = static_cast<const char *>(std::memchr(from, '\r', std::size_t(limit - from)));
    return cr ? cr : lf;
}

// Where `bytes` can be cut so that no UTF-8 sequence, well-formed or not, spans the cut:
// before the last byte that is not a continuation byte, unless that is ASCII.
qsizetype safeCut(QByteArrayView bytes)
{
    for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 4; --i) {
        const auto c = uchar(bytes[i]);
        if (!isContinuation(c))
            return c < 0x80 ? bytes.size() : i;
    }
    return bytes.size();
}

} // namespace

SseEvent SseEvent::fromUtf8(QString event, QByteArray data)
{
    SseEvent made;
    made._event = std::move(event);
    made._data = std::move(data);
    return made;
}

QString SseEvent::data() const
{
    return decodeUtf8(_data);
}

std::optional<boost::json::object> SseEvent::jsonObject(boost::json::storage_ptr storage) const
{
    if (_data.isEmpty())
        return std::nullopt;
    auto value = json::parse(
        std::string_view(_data.constData(), std::size_t(_data.size())), std::move(storage));
    if (!value || !value->is_object())
        return std::nullopt;
    return std::move(value->as_object());
}

QString SseEvent::toString() const
{
    return QStringLiteral("SseEvent(%1, %2)").arg(_event, data());
}

SseFormatError::SseFormatError(QList<SseEvent> completed)
    : std::runtime_error("An event-stream event is longer than 1048576 characters."),
      _completed(std::move(completed))
{
}

QList<SseEvent> SseParser::addBytes(QByteArrayView chunk)
{
    if (_refused)
        throw SseFormatError();
    QList<SseEvent> events;
    try {
        scan(chunk, events);
    } catch (const SseFormatError &) {
        throw SseFormatError(std::move(events));
    }
    return events;
}

void SseParser::scan(QByteArrayView chunk, QList<SseEvent> &events)
{
    // CR and LF never occur inside a UTF-8 sequence: lines are cut on bytes and decoded whole,
    // so how the stream was split never changes what it says.
    const char *at = chunk.data();
    const char *const end = at + chunk.size();
    if (_afterCr && at != end) {
        _afterCr = false;
        if (*at == '\n')
            ++at; // it completes the CR that ended the last chunk's line
    }
    while (at != end) {
        const char *lineEnd = lineEndIn(at, end);
        if (!lineEnd)
            break;
        const QByteArrayView piece(at, lineEnd);
        if (_line.isEmpty()) {
            endLine(piece, events);
        } else {
            _line.append(piece);
            const QByteArray line = std::exchange(_line, QByteArray());
            _lineCounted = 0;
            _lineLength = 0;
            endLine(line, events);
        }
        at = lineEnd + 1;
        if (*lineEnd == '\r') {
            if (at == end)
                _afterCr = true;
            else if (*at == '\n')
                ++at;
        }
    }
    _line.append(QByteArrayView(at, end));
    checkArrivingLine();
}

void SseParser::checkArrivingLine()
{
    if (_atStart && _line.size() >= byteOrderMark.size()) {
        _atStart = false;
        if (_line.startsWith(byteOrderMark))
            _line.remove(0, byteOrderMark.size());
    }
    // Characters never outnumber bytes, so only a long line needs counting; it is counted up
    // to where no sequence is cut, a piece at a time.
    if (pendingBound() + _line.size() - dataPrefix <= maxEventLength)
        return;
    const qsizetype cut = std::max(_lineCounted, safeCut(_line));
    _lineLength
        += decodeUtf8(QByteArrayView(_line).sliced(_lineCounted, cut - _lineCounted), nullptr);
    _lineCounted = cut;
    if (pendingLength() + _lineLength - dataPrefix > maxEventLength)
        refuse();
}

void SseParser::refuse()
{
    // The stream is over; holding the long line would only defeat the memory bound.
    _refused = true;
    _line = QByteArray();
    _data = QByteArray();
    throw SseFormatError();
}

qsizetype SseParser::pendingBound() const
{
    return _dataLines == 0 ? 0 : _data.size() + 1;
}

qsizetype SseParser::pendingLength()
{
    _dataLength += utf16Length(QByteArrayView(_data).sliced(_dataCounted));
    _dataCounted = _data.size();
    return _dataLines == 0 ? 0 : _dataLength + 1;
}

void SseParser::endLine(QByteArrayView line, QList<SseEvent> &events)
{
    if (_atStart) {
        _atStart = false;
        if (line.startsWith(byteOrderMark))
            line = line.sliced(byteOrderMark.size());
    }
    if (line.isEmpty()) {
        dispatch(events);
        return;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (field == "data") {
        // Well-formed text is kept as it came; anything else is mended first.
        const bool wellFormed = value.isValidUtf8();
        const QByteArray mended = wellFormed ? QByteArray() : decodeUtf8(value).toUtf8();
        const QByteArrayView text = wellFormed ? value : QByteArrayView(mended);
        if (pendingBound() + text.size() + 1 > maxEventLength
            && pendingLength() + utf16Length(text) + 1 > maxEventLength)
            refuse();
        if (_dataLines++ > 0)
            _data.append('\n');
        _data.append(text);
        return;
    }
    if (pendingBound() + line.size() - dataPrefix > maxEventLength
        && pendingLength() + decodeUtf8(line, nullptr) - dataPrefix > maxEventLength)
        refuse();
    if (field == "event")
        _eventName = decodeUtf8(value);
    // A comment and any other field, "id" and "retry" included, change nothing.
}

void SseParser::dispatch(QList<SseEvent> &events)
{
    if (!_eventName && _dataLines == 0)
        return;
    QString name = _eventName && !_eventName->isEmpty() ? *_eventName : QStringLiteral("message");
    events.append(SseEvent::fromUtf8(std::move(name), std::exchange(_data, QByteArray())));
    _eventName.reset();
    _dataLines = 0;
    _dataLength = 0;
    _dataCounted = 0;
}

} // namespace orvex
