#include "app/core/sse.h"

#include "app/core/json_read.h"

namespace orvex {

std::optional<boost::json::object> SseEvent::jsonObject(boost::json::storage_ptr storage) const
{
    if (_data.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = _data.toUtf8();
    auto value = json::parse(
        std::string_view(utf8.constData(), std::size_t(utf8.size())), std::move(storage));
    if (!value || !value->is_object())
        return std::nullopt;
    return std::move(value->as_object());
}

QString SseEvent::toString() const
{
    return QStringLiteral("SseEvent(%1, %2)").arg(_event, _data);
}

SseFormatError::SseFormatError()
    : std::runtime_error("An event-stream event is longer than 1048576 characters.")
{
}

QList<SseEvent> SseParser::addBytes(QByteArrayView chunk)
{
    if (chunk.isEmpty())
        return {};
    const QString text = _decoder.decode(chunk);
    return add(text);
}

QList<SseEvent> SseParser::add(QStringView text)
{
    if (_refused)
        throw SseFormatError();
    QList<SseEvent> events;
    if (_atStart && !text.isEmpty()) {
        _atStart = false;
        if (text.front() == QChar(0xFEFF))
            text = text.sliced(1);
    }
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t *segment = begin;
    for (const char16_t *at = begin; at != end; ++at) {
        const char16_t c = *at;
        if (_afterCr) {
            _afterCr = false;
            if (c == u'\n') {
                segment = at + 1;
                continue;
            }
        }
        if (c != u'\n' && c != u'\r')
            continue;
        const QStringView piece(segment, at);
        if (_line.isEmpty()) {
            endLine(piece, events);
        } else {
            _line.append(piece);
            const QString line = std::exchange(_line, QString());
            endLine(line, events);
        }
        _afterCr = c == u'\r';
        segment = at + 1;
    }
    _line.append(QStringView(segment, end));
    const qsizetype pending = _dataLines == 0 ? 0 : _data.size() + 1;
    if (_line.size() + pending > maxEventLength) {
        // The stream is over; holding the long line would only defeat the memory bound.
        _refused = true;
        _line = QString();
        _data = QString();
        throw SseFormatError();
    }
    return events;
}

void SseParser::endLine(QStringView line, QList<SseEvent> &events)
{
    if (line.isEmpty()) {
        dispatch(events);
        return;
    }
    if (line.front() == u':')
        return;
    const qsizetype colon = line.indexOf(u':');
    const QStringView field = colon < 0 ? line : line.first(colon);
    QStringView value = colon < 0 ? QStringView() : line.sliced(colon + 1);
    if (value.startsWith(u' '))
        value = value.sliced(1);
    if (field == u"event") {
        _eventName = value.toString();
    } else if (field == u"data") {
        if (_dataLines++ > 0)
            _data.append(u'\n');
        _data.append(value);
    }
}

void SseParser::dispatch(QList<SseEvent> &events)
{
    if (!_eventName && _dataLines == 0)
        return;
    QString name = _eventName && !_eventName->isEmpty() ? *_eventName : QStringLiteral("message");
    events.append(SseEvent(std::move(name), std::exchange(_data, QString())));
    _eventName.reset();
    _dataLines = 0;
}

} // namespace orvex
