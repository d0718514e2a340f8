#pragma once

#include "app/app_export.h"
#include "app/research/report/orvex_research_dossier_coverage.h"

#include <QWidget>

namespace orvex {

// One row per coverage entry: a status chip, positive only for "available", and
// the label with its reason; hidden when there are none.
class ORVEX_APP_EXPORT OrvexResearchCoverageList : public QWidget {
    Q_OBJECT

public:
    explicit OrvexResearchCoverageList(
        const QList<OrvexResearchNormalizedCoverageEntry> &entries, QWidget *parent = nullptr);
};

} // namespace orvex
