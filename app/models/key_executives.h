#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One executive of the executives section.
class ORVEX_APP_EXPORT KeyExecutive {
public:
    struct Fields {
        QString name;
        QString title;
        QString slug; // identifies the executive for the biography
        bool hasBio = false;
        std::optional<double> pay; // in `currency`
        QString currency;
        std::optional<qint64> yearBorn;
        std::optional<QString> bioSummary;
        std::optional<QString> bioMarkdown;
    };

    explicit KeyExecutive(Fields fields);
    // Throws JsonTypeError when a text key holds another JSON type.
    static KeyExecutive fromJson(const json::Object &object);

    // Years since `yearBorn` in the calendar year of `today`; nothing for a year up to 1900.
    std::optional<qint64> age(const QDate &today) const;

    const QString &name() const { return m.name; }
    const QString &title() const { return m.title; }
    const QString &slug() const { return m.slug; }
    bool hasBio() const { return m.hasBio; }
    std::optional<double> pay() const { return m.pay; }
    const QString &currency() const { return m.currency; }
    std::optional<qint64> yearBorn() const { return m.yearBorn; }
    const std::optional<QString> &bioSummary() const { return m.bioSummary; }
    const std::optional<QString> &bioMarkdown() const { return m.bioMarkdown; }

private:
    Fields m;
};

// The executives section of one company.
class ORVEX_APP_EXPORT KeyExecutivesData {
public:
    struct Fields {
        QList<KeyExecutive> executives;
        std::optional<QString> asOf;
    };

    explicit KeyExecutivesData(Fields fields);
    // Throws JsonTypeError on a text that is not a string or executives that are not a list.
    static KeyExecutivesData fromJson(const json::Object &object);

    const QList<KeyExecutive> &executives() const { return m.executives; }
    const std::optional<QString> &asOf() const { return m.asOf; }

private:
    Fields m;
};

} // namespace orvex
