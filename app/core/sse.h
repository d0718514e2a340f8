#pragma once

#include "app/app_export.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>
#include <stdexcept>

namespace orvex {

// One server-sent event: its name ("message" when it had none) and its data lines joined
// with "\n". Event ids and retry hints are not kept. The data stays in well-formed UTF-8, as
// it came, so that a JSON event is parsed from its bytes.
class ORVEX_APP_EXPORT SseEvent {
public:
    SseEvent() = default;
    SseEvent(QString event, const QString &data)
        : _event(std::move(event)), _data(data.toUtf8()) { }
    // `data` must be well-formed UTF-8.
    static SseEvent fromUtf8(QString event, QByteArray data);

    const QString &event() const { return _event; }
    QString data() const;
    const QByteArray &utf8Data() const { return _data; }
    // The data as a JSON object; nothing when it is empty, not JSON or another JSON value.
    std::optional<boost::json::object> jsonObject(boost::json::storage_ptr storage = {}) const;
    QString toString() const;

    friend bool operator==(const SseEvent &, const SseEvent &) = default;

private:
    QString _event = QStringLiteral("message");
    QByteArray _data;
};

// Raised when one pending event grows past SseParser::maxEventLength characters. It carries
// the events that the same chunk completed before, so that they arrive whatever the chunking.
class ORVEX_APP_EXPORT SseFormatError : public std::runtime_error {
public:
    explicit SseFormatError(QList<SseEvent> completed = {});
    const QList<SseEvent> &completed() const { return _completed; }

private:
    QList<SseEvent> _completed;
};

// Incremental parser of a "text/event-stream" body, fed chunk by chunk in arrival order.
// There is no end-of-stream flush: an event not closed by an empty line is never delivered.
class ORVEX_APP_EXPORT SseParser {
public:
    // UTF-16 code units; bounds the memory one stream can hold.
    static constexpr qsizetype maxEventLength = 1048576;

    // Returns the events the chunk completes. Lines are decoded from UTF-8 once they are
    // whole, one U+FFFD for each maximal ill-formed subpart, so the result never depends on
    // how the stream was cut into chunks. Raises SseFormatError when the pending event grows
    // past the limit, as soon as the arriving bytes prove it; after that every call raises.
    QList<SseEvent> addBytes(QByteArrayView chunk);

private:
    void scan(QByteArrayView chunk, QList<SseEvent> &events);
    void endLine(QByteArrayView line, QList<SseEvent> &events);
    void dispatch(QList<SseEvent> &events);
    void checkArrivingLine();
    [[noreturn]] void refuse();
    // What the data lines so far add to the event: their lengths plus one each. Characters
    // never outnumber bytes, so the bound by bytes decides most checks without counting.
    qsizetype pendingLength();
    qsizetype pendingBound() const;

    // The bytes of the line still arriving; `_lineLength` counts the characters of its first
    // `_lineCounted` bytes once the line is long enough to matter.
    QByteArray _line;
    qsizetype _lineCounted = 0;
    qsizetype _lineLength = 0;
    // The data lines joined with "\n", in well-formed UTF-8; `_dataLines` counts them and
    // `_dataLength` counts the characters of their first `_dataCounted` bytes.
    QByteArray _data;
    qsizetype _dataLines = 0;
    qsizetype _dataLength = 0;
    qsizetype _dataCounted = 0;
    std::optional<QString> _eventName;
    bool _afterCr = false;
    // No byte seen yet: a byte-order mark may still come.
    bool _atStart = true;
    bool _refused = false;
};

} // namespace orvex
