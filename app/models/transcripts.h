#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// One earnings-call transcript in a company's list, one per fiscal quarter.
class ORVEX_APP_EXPORT TranscriptItem {
public:
    struct Fields {
        qint64 year = 0;
        qint64 quarter = 1;
        std::optional<QString> period;
        std::optional<QString> date;
        QStringList speakers;
        std::optional<QString> content;
    };

    // Throws json::JsonTypeError when a text key holds another JSON type.
    static TranscriptItem fromJson(const json::Object &object);

    qint64 year() const { return _fields.year; }
    qint64 quarter() const { return _fields.quarter; }
    const std::optional<QString> &period() const { return _fields.period; }
    const std::optional<QString> &date() const { return _fields.date; }
    const QStringList &speakers() const { return _fields.speakers; }
    const std::optional<QString> &content() const { return _fields.content; }

    // The server's period label when it has one, else "Q3 2024".
    QString quarterLabel() const;

private:
    explicit TranscriptItem(Fields fields);
    Fields _fields;
};

// The list answer: transcripts newest first and the years the card offers.
class ORVEX_APP_EXPORT TranscriptsData {
public:
    // Throws json::JsonTypeError when a list or text key holds another JSON type.
    static TranscriptsData fromJson(const json::Object &answer);

    const QList<TranscriptItem> &transcripts() const { return _transcripts; }
    const QList<qint64> &availableYears() const { return _availableYears; }

private:
    TranscriptsData(QList<TranscriptItem> transcripts, QList<qint64> availableYears);
    QList<TranscriptItem> _transcripts;
    QList<qint64> _availableYears;
};

// The full text of one transcript.
class ORVEX_APP_EXPORT TranscriptDetail {
public:
    // Throws json::JsonTypeError when a text key holds another JSON type.
    static TranscriptDetail fromJson(const json::Object &answer);

    const std::optional<QString> &date() const { return _date; }
    const QString &content() const { return _content; }
    const QStringList &speakers() const { return _speakers; }

private:
    TranscriptDetail(std::optional<QString> date, QString content, QStringList speakers);
    std::optional<QString> _date;
    QString _content;
    QStringList _speakers;
};

// The distinct speaker names of a transcript text, in the order found: marked-up speaker spans
// first, then "Name:" at the start of a line.
ORVEX_APP_EXPORT QStringList extractSpeakersFromContent(const QString &content);

} // namespace orvex
