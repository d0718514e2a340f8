#pragma once

#include "app/app_export.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <boost/json.hpp>

#include <optional>
#include <stdexcept>

namespace orvex {

// One server-sent event of a research run's stream, before its data is read as JSON.
struct ORVEX_APP_EXPORT OrvexResearchSseRawEvent {
    std::optional<QString> id;
    // "message" when the event named no type.
    QString event = QStringLiteral("message");
    // The data lines joined by "\n".
    QString data;

    // The data as a JSON object; none when it is empty, not JSON or another JSON value.
    std::optional<boost::json::object> jsonObject() const;

    friend bool operator==(const OrvexResearchSseRawEvent &, const OrvexResearchSseRawEvent &)
        = default;
};

// One event grew past the parser's limit; the stream that meets it fails.
class ORVEX_APP_EXPORT OrvexResearchSseFormatError : public std::runtime_error {
public:
    explicit OrvexResearchSseFormatError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The research stream's own server-sent-events reader, fed chunk by chunk in arrival order.
// It counts UTF-16 code units against the limit: the accepted id, type and data of one event
// together with the line being read. An event not closed by an empty line when the input stops
// is never delivered. A format error fails the stream, which reads no further.
class ORVEX_APP_EXPORT OrvexResearchSseParser {
public:
    static constexpr qsizetype kEventLimit = 1048576;

    // The events the text completes, in order; throws OrvexResearchSseFormatError (returning
    // none of this call's events) when one grows past the limit.
    QList<OrvexResearchSseRawEvent> add(QStringView text);
    // Decodes UTF-8 across chunk boundaries (malformed input becomes U+FFFD), then as `add`.
    QList<OrvexResearchSseRawEvent> addBytes(QByteArrayView bytes);

private:
    void finishLine(QStringView line, QList<OrvexResearchSseRawEvent> &events);
    void dispatch(QList<OrvexResearchSseRawEvent> &events);

    // A byte order mark is kept by the decoder, so only the parser drops it, and only once.
    QStringDecoder _decoder {QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom};
    QString _line;
    std::optional<QString> _pendingId;
    QString _pendingType;
    QString _pendingData;
    qsizetype _pendingDataLines = 0;
    qsizetype _pendingSize = 0;
    bool _afterCr = false;
    bool _atStart = true;
};

} // namespace orvex
