#pragma once

#include "app/app_export.h"
#include "app/research/report/orvex_research_dossier_blocks.h"
#include "app/research/report/orvex_research_dossier_claims.h"

#include <QWidget>

namespace orvex {

// The details a numeric fact card lists under its value, each only when the fact has it.
ORVEX_APP_EXPORT QStringList orvexResearchNumericFactDetails(
    const OrvexResearchNormalizedNumericFact &fact);
// The value line of a numeric fact card.
ORVEX_APP_EXPORT QString orvexResearchNumericFactValueText(
    const OrvexResearchNormalizedNumericFact &fact);

// One card per claim: its type, statement, recorded figure and evidence chips; hidden when empty.
class ORVEX_APP_EXPORT OrvexResearchClaimList : public QWidget {
    Q_OBJECT

public:
    OrvexResearchClaimList(const QString &runId, const QList<OrvexResearchNormalizedClaim> &claims,
        const json::Object &payload, const OrvexResearchProseContext &context,
        QWidget *parent = nullptr);
};

} // namespace orvex
