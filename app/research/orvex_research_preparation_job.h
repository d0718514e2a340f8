#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QString>

#include <optional>

namespace orvex {

// One evidence-preparation job of the server: an unpaid step that gathers the source plan a
// preflight announced. Texts are the members' JSON values written as text; the progress and
// qualification maps stay JSON objects, held by value.
struct ORVEX_APP_EXPORT OrvexResearchPreparationJob {
    QString id;
    QString status = QStringLiteral("unknown");
    QString symbol;
    QString configHash;
    QString planHash;
    std::optional<QString> reason;
    json::Object progress; // "completed", "expected", "stage"
    json::Object qualification;

    static OrvexResearchPreparationJob fromJson(const json::Object &object);

    // "succeeded", "blocked", "failed" or "canceled"; anything else is still in progress.
    bool isTerminal() const;
    bool operator==(const OrvexResearchPreparationJob &) const = default;
};

} // namespace orvex
