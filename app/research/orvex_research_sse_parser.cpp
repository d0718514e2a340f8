/*
 * Turns arriving chunks of a server-sent-events stream into finished events. Bytes go through a
 * stateful UTF-8 decoder to `add`, which cuts the text into lines; `finishLine` files a line's
 * field among the pending members, and an empty line makes `dispatch` build an event from them.
 * The unfinished line, the pending fields and the two flags outlive a call, so a chunk may end
 * anywhere, even inside a character or a CR LF pair, as long as chunks arrive in order.
 */
#include "app/research/orvex_research_sse_parser.h"

#include "app/core/json_read.h"

#include <utility>

namespace orvex {

std::optional<boost::json::object> OrvexResearchSseRawEvent::jsonObject() const
{
    if (data.isEmpty())
        return std::nullopt;
    const QByteArray bytes = data.toUtf8();
    auto value = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!value || !value->is_object())
        return std::nullopt;
    return std::move(value->as_object());
}

OrvexResearchSseFormatError::OrvexResearchSseFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QList<OrvexResearchSseRawEvent> OrvexResearchSseParser::addBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const QString text = _decoder.decode(bytes);
    return add(text);
}

QList<OrvexResearchSseRawEvent> OrvexResearchSseParser::add(QStringView text)
{
    QList<OrvexResearchSseRawEvent> events;
    if (text.isEmpty())
        return events;
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype at = 0;
    qsizetype nextLf = -1;
    // The flag is cleared by the first non-empty text whatever it holds, so a later U+FEFF stays
    // in the content.
    if (std::exchange(_atStart, false) && units[0] == 0xFEFF)
        at = 1;
    while (at < size) {
        // An LF right after a CR belongs to the line ending already handled. Read as a line of its
        // own it would be empty and dispatch the event too early. The flag is a member because the
        // two units may come in different chunks.
        if (std::exchange(_afterCr, false) && units[at] == u'\n') {
            ++at;
            continue;
        }
        // Vectorised searches; the next LF is remembered so that CR-only text stays linear.
        if (nextLf < at) {
            nextLf = text.sliced(at).indexOf(u'\n');
            nextLf = nextLf < 0 ? size : at + nextLf;
        }
        // A CR is searched only up to the next LF. For "a\rb\n" the first line ends at 1, and the
        // second reuses the remembered LF at 3.
        const qsizetype cr = text.sliced(at, nextLf - at).indexOf(u'\r');
        const qsizetype end = cr < 0 ? nextLf : at + cr;
        const qsizetype length = end - at;
        // The last unit of the run decides: each earlier one saw a shorter line.
        if (length > 0 && _pendingSize + _line.size() + length > kEventLimit)
            throw OrvexResearchSseFormatError(
                QStringLiteral("SSE event exceeded %1 characters").arg(kEventLimit));
        // No line ending is left in this chunk: the tail waits in `_line`, where it counts towards
        // the limit of the next call.
        if (end == size) {
            _line.append(QStringView(units + at, length));
            break;
        }
        _afterCr = units[end] == u'\r';
        if (_line.isEmpty()) {
            finishLine(QStringView(units + at, length), events);
        } else {
            // The line began in an earlier chunk, so its parts are joined first. The exchange
            // leaves `_line` empty for the next line.
            _line.append(QStringView(units + at, length));
            const QString line = std::exchange(_line, QString());
            finishLine(line, events);
        }
        at = end + 1;
    }
    return events;
}

void OrvexResearchSseParser::finishLine(QStringView line, QList<OrvexResearchSseRawEvent> &events)
{
    if (line.isEmpty()) {
        dispatch(events);
        return;
    }
    if (line.front() == u':')
        return;
    // A line without a colon is a field name with an empty value. One space after the colon is
    // dropped, so "data:  x" gives " x".
    const qsizetype colon = line.indexOf(u':');
    const QStringView name = colon < 0 ? line : line.first(colon);
    QStringView value = colon < 0 ? QStringView() : line.sliced(colon + 1);
    if (value.startsWith(u' '))
        value = value.sliced(1);
    if (name == u"id") {
        // An id containing NUL is ignored as a whole; an id accepted earlier in the same event
        // stays.
        if (value.contains(QChar(u'\0')))
            return;
        _pendingId = value.toString();
        _pendingSize += value.size();
    } else if (name == u"event") {
        _pendingType = value.toString();
        _pendingSize += value.size();
    } else if (name == u"data") {
        // The count of lines decides on the separator, not the text: two empty data lines give
        // "\n".
        if (_pendingDataLines++ > 0)
            _pendingData.append(u'\n');
        _pendingData.append(value);
        // The extra 1 stands for the line break and is counted on the first data line too: "data:
        // ab" adds 3.
        _pendingSize += value.size() + 1;
    }
}

void OrvexResearchSseParser::dispatch(QList<OrvexResearchSseRawEvent> &events)
{
    // Repeated empty lines deliver nothing, while an id alone is enough for an event with empty
    // data.
    if (_pendingId || !_pendingType.isEmpty() || _pendingDataLines > 0) {
        OrvexResearchSseRawEvent event;
        event.id = std::move(_pendingId);
        if (!_pendingType.isEmpty())
            event.event = std::move(_pendingType);
        event.data = std::move(_pendingData);
        events.append(std::move(event));
    }
    // A moved-from optional still holds a value, so without this reset the next empty line would
    // deliver another event.
    _pendingId.reset();
    _pendingType.clear();
    _pendingData.clear();
    _pendingDataLines = 0;
    _pendingSize = 0;
}

} // namespace orvex
