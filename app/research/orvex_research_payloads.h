#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

// Typed forms of artifact payloads (schema version 1). Reading never fails: missing keys, nulls
// and values of another JSON type give the defaults.
namespace orvex {

struct ORVEX_APP_EXPORT OrvexResearchClaim {
    QString id;
    QString statement; // "statement", else "text"
    QStringList citations; // "citations", else "evidence_refs"

    static OrvexResearchClaim fromJson(const json::Object &object);
    // Every element of the list; one that is not an object is a claim of defaults.
    static QList<OrvexResearchClaim> listOf(const json::Value *value);

    bool operator==(const OrvexResearchClaim &) const = default;
};

// A cited figure; the views show only its name.
struct ORVEX_APP_EXPORT OrvexResearchCitedMetric {
    QString name;

    static OrvexResearchCitedMetric fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchFinalDossierPayload {
    QString executiveSummary; // without the boilerplate notices
    QString disclosure;
    QString baseThesis;
    QString bullThesis;
    QString bearThesis;

    static OrvexResearchFinalDossierPayload fromJson(const json::Object &payload);
};

// Payload kinds whose presence alone matters to the views; they keep no field.
struct ORVEX_APP_EXPORT OrvexResearchAnalystReportPayload {
    static OrvexResearchAnalystReportPayload fromJson(const json::Object &) { return {}; }
};
struct ORVEX_APP_EXPORT OrvexResearchDebatePayload {
    static OrvexResearchDebatePayload fromJson(const json::Object &) { return {}; }
};
struct ORVEX_APP_EXPORT OrvexResearchChairPayload {
    static OrvexResearchChairPayload fromJson(const json::Object &) { return {}; }
};
struct ORVEX_APP_EXPORT OrvexResearchProposalPayload {
    static OrvexResearchProposalPayload fromJson(const json::Object &) { return {}; }
};
struct ORVEX_APP_EXPORT OrvexResearchRiskPayload {
    static OrvexResearchRiskPayload fromJson(const json::Object &) { return {}; }
};

// An executive summary without the standing notices and evidence-grade sentences the server
// adds; the text as it was when nothing would be left.
ORVEX_APP_EXPORT QString stripOrvexResearchSummaryNotices(const QString &summary);

} // namespace orvex
