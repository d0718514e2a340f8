#pragma once

#include "app/app_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// What a Compass conversation is about: everything, the selected panel, or one ticker.
class ORVEX_APP_EXPORT CompassScope {
public:
    static CompassScope general() { return {}; }
    static CompassScope panel();
    // Trimmed, one leading "$" removed, upper case.
    static CompassScope ticker(const QString &symbol);
    // The ticker of the open stock, else the panel on the Panels page, else everything.
    static CompassScope forPage(bool panelsShown, const std::optional<QString> &symbol);

    bool isPanel() const { return _panel; }
    const std::optional<QString> &symbol() const { return _symbol; }
    QString key() const;
    QString label() const;
    bool operator==(const CompassScope &other) const { return key() == other.key(); }

private:
    bool _panel = false;
    std::optional<QString> _symbol;
};

// A stored conversation as the backend sends it.
class ORVEX_APP_EXPORT CompassSession {
public:
    static CompassSession fromJson(const boost::json::object &json);

    const QString &id() const { return _id; }
    const QString &title() const { return _title; }
    const std::optional<QDateTime> &created() const { return _created; }
    const QList<boost::json::object> &messages() const { return _messages; }
    // The ticker named as "[SYM]" at the start of the first question; general otherwise.
    CompassScope scope() const;
    // The transcript: a heading, then each message under "You" or "OrvexTolvin Compass".
    QString markdown() const;

private:
    QString _id;
    QString _title;
    std::optional<QDateTime> _created;
    QList<boost::json::object> _messages;
};

// An HTTP date ("Wed, 01 May 2024 12:00:00 GMT"), else an ISO 8601 date, in UTC; none otherwise.
ORVEX_APP_EXPORT std::optional<QDateTime> compassSessionDate(const QString &text);
// "2024-05-01 12:00:00.000Z"; empty when unknown.
ORVEX_APP_EXPORT QString compassSessionDateText(const std::optional<QDateTime> &created);

} // namespace orvex
