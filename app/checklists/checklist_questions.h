#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// The period window of a numeric rule.
struct ORVEX_APP_EXPORT ChecklistWindow {
    qint64 periods = 1;
    QString unit = QStringLiteral("fy");

    static std::optional<ChecklistWindow> tryParse(const boost::json::value *value);
    boost::json::object toJson() const;
    bool operator==(const ChecklistWindow &) const = default;
};

// A numeric rule of a pass standard.
struct ORVEX_APP_EXPORT ChecklistClause {
    QString metric;
    QString op;
    double threshold = 0;
    std::optional<ChecklistWindow> window;

    static std::optional<ChecklistClause> tryParse(const boost::json::value *value);
    boost::json::object toJson() const;
    // Two NaN thresholds count as equal.
    bool operator==(const ChecklistClause &other) const;
};
ORVEX_APP_EXPORT size_t qHash(const ChecklistClause &clause, size_t seed = 0);

struct ORVEX_APP_EXPORT ChecklistPassStandard {
    QString qualitative;
    std::optional<ChecklistClause> clause;

    static ChecklistPassStandard fromJson(const boost::json::object &object);
    boost::json::object toJson() const;
    bool operator==(const ChecklistPassStandard &) const = default;
};

struct ORVEX_APP_EXPORT ChecklistQuestion {
    qint64 ordinal = 1;
    QString kind = QStringLiteral("fact");
    // May hold the placeholders "{TICKER}" and "{COMPANY}".
    QString text;
    ChecklistPassStandard passStandard;
    QStringList expectedEvidence;
    bool humanPassOnly = false;

    static ChecklistQuestion empty(qint64 ordinal);
    // None unless an object with a text and an ordinal above 0 (its own or `fallbackOrdinal`).
    static std::optional<ChecklistQuestion> tryParse(
        const boost::json::value &value, qint64 fallbackOrdinal);
    boost::json::object toJson() const;
    bool operator==(const ChecklistQuestion &) const = default;
};

struct ORVEX_APP_EXPORT ChecklistDocument {
    QString title;
    QList<ChecklistQuestion> questions;
    std::optional<QString> companyArchetype;

    static ChecklistDocument fromJson(const boost::json::object &object);
    boost::json::object toJson() const;
    // The same questions in order, numbered 1, 2, 3 ...
    ChecklistDocument withNormalizedOrdinals() const;
    bool operator==(const ChecklistDocument &) const = default;
};

// A server-defined checklist.
struct ORVEX_APP_EXPORT ChecklistTemplate {
    QString id;
    QString title;

    static QList<ChecklistTemplate> listFrom(const boost::json::value *value);
    bool operator==(const ChecklistTemplate &) const = default;
};

// A list the user owns.
struct ORVEX_APP_EXPORT ChecklistList {
    QString id;
    QString title;
    ChecklistDocument document;

    static ChecklistList fromJson(const boost::json::object &object);
    static QList<ChecklistList> listFrom(const boost::json::value *value);
    bool operator==(const ChecklistList &) const = default;
};

} // namespace orvex
