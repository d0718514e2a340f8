#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// A registered client flag: a per-user switch with a default and optional overrides.
struct ORVEX_APP_EXPORT AdminClientFlag {
    QString key;
    QString description;
    QString owner;
    bool defaultEnabled = false;
    QString status; // "active", "deprecated" or "retired"
    std::optional<QString> targetRetireOn; // YYYY-MM-DD
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> retiredAt;
    qint64 overrideCount = 0;
    std::optional<QStringList> usages; // source files that still read the key

    // Throws json::JsonTypeError when "key", "description" or "owner" is not text.
    static AdminClientFlag fromJson(const json::Object &object);
    bool deprecated() const { return status == QLatin1String("deprecated"); }
    bool live() const { return status != QLatin1String("retired"); }
};

// One user's override of a client flag.
struct ORVEX_APP_EXPORT AdminClientFlagOverride {
    QString userId;
    std::optional<QString> email;
    std::optional<QString> name;
    bool enabled = false;
    std::optional<QString> setBy; // the administrator who set it
    std::optional<QString> updatedAt;

    // Throws json::JsonTypeError when "user_id" is not text.
    static AdminClientFlagOverride fromJson(const json::Object &object);
};

} // namespace orvex
