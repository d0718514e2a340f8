#pragma once

#include "app/app_export.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <boost/json.hpp>

#include <optional>
#include <stdexcept>

namespace orvex {

// One server-sent event: its name ("message" when it had none) and its data lines joined
// with "\n". Event ids and retry hints are not kept.
class ORVEX_APP_EXPORT SseEvent {
public:
    SseEvent() = default;
    SseEvent(QString event, QString data) : _event(std::move(event)), _data(std::move(data)) { }

    const QString &event() const { return _event; }
    const QString &data() const { return _data; }
    // The data as a JSON object; nothing when it is empty, not JSON or another JSON value.
    std::optional<boost::json::object> jsonObject(boost::json::storage_ptr storage = {}) const;
    QString toString() const;

    friend bool operator==(const SseEvent &, const SseEvent &) = default;

private:
    QString _event = QStringLiteral("message");
    QString _data;
};

// Raised when one pending event grows past SseParser::maxEventLength characters.
class ORVEX_APP_EXPORT SseFormatError : public std::runtime_error {
public:
    SseFormatError();
};

// Incremental parser of a "text/event-stream" body, fed chunk by chunk in arrival order.
// There is no end-of-stream flush: an event not closed by an empty line is never delivered.
class ORVEX_APP_EXPORT SseParser {
public:
    // UTF-16 code units; bounds the memory one stream can hold.
    static constexpr qsizetype maxEventLength = 1048576;

    // Decodes UTF-8 (malformed sequences become U+FFFD; a sequence split across chunks is
    // completed by the next one) and returns the events the chunk completes.
    QList<SseEvent> addBytes(QByteArrayView chunk);
    // After an over-long event every later call raises again.
    QList<SseEvent> add(QStringView text);

private:
    void endLine(QStringView line, QList<SseEvent> &events);
    void dispatch(QList<SseEvent> &events);

    // The byte-order mark is kept here so that `add` alone decides whether to drop it.
    QStringDecoder _decoder {QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    QString _line;
    // The data lines joined with "\n"; `_dataLines` counts them.
    QString _data;
    qsizetype _dataLines = 0;
    std::optional<QString> _eventName;
    bool _afterCr = false;
    bool _atStart = true;
    bool _refused = false;
};

} // namespace orvex
