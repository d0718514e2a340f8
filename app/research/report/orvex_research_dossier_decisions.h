#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// The research chair's ruling on one proposed change.
struct OrvexResearchChangeDecision {
    QString disposition; // "ACCEPT" or "REJECT"
    QString artifactId; // a lowercase UUID
    QString pointer; // "/recommendation", "/thesis", "/claims/<n>" or "/proposed_changes/<n>"
    QString rationale;

    bool isAccepted() const { return disposition == u"ACCEPT"; }
};

struct OrvexResearchDissent {
    QList<OrvexResearchChangeDecision> decisions;
    // The lines that are no decision, each kept once however it is cased or spaced.
    QStringList lines;
};

ORVEX_APP_EXPORT OrvexResearchDissent parseOrvexResearchDissent(const QStringList &lines);

// Decisions on proposed changes by "<artifact id>#/proposed_changes/<n>"; the last one wins.
ORVEX_APP_EXPORT QHash<QString, OrvexResearchChangeDecision> orvexResearchDecisionsByChange(
    const std::optional<QStringList> &lines);

// The explanation of a "<uuid>#<pointer> :: <roles> :: <explanation>" text, else the text; trimmed.
ORVEX_APP_EXPORT QString orvexResearchChangeExplanation(const QString &change);

// A short phrase for the change that reads after "proposal to", figures resolved from `payload`.
ORVEX_APP_EXPORT QString orvexResearchChangeSummary(
    const QString &change, const json::Object &payload);

// "Accepted the neutral reviewer's proposal to trim the position:"; a role without a name of its
// own reads as "a risk reviewer".
ORVEX_APP_EXPORT QString orvexResearchDecisionLead(
    bool accepted, const std::optional<QString> &role, const QString &summary);

} // namespace orvex
