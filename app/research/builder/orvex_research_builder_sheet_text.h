#pragma once

#include "app/app_export.h"
#include "app/research/builder/orvex_research_builder_controller.h"

#include <QRect>
#include <QSize>
#include <QString>

// What the builder sheet shows, worked out from the controller's state without a window.
namespace orvex {

// The sheet's width and its greatest height for the space offered.
ORVEX_APP_EXPORT QSize orvexResearchBuilderSheetBounds(QSize offered);
// Where a sheet of `contentHeight` sits in `offered`: at the top, centred.
ORVEX_APP_EXPORT QRect orvexResearchBuilderSheetPlacement(QSize offered, int contentHeight);

ORVEX_APP_EXPORT QString orvexResearchStartButtonLabel(
    const OrvexResearchBuilderController &builder);
ORVEX_APP_EXPORT QString orvexResearchBudgetCapLabel(std::optional<qint64> maxAllowedCapMicroUsd);
ORVEX_APP_EXPORT QString orvexResearchQuestionRunesLine(qsizetype runeCount);
ORVEX_APP_EXPORT QString orvexResearchSelectedSymbolText(const OrvexResearchSymbol &symbol);
ORVEX_APP_EXPORT QString orvexResearchSymbolOptionLabel(const OrvexResearchSymbol &hit);
ORVEX_APP_EXPORT QString orvexResearchConfirmSymbolLabel(const QString &symbol);
ORVEX_APP_EXPORT QString orvexResearchEvidenceCutoffText(const QDateTime &cutoff);
// The exact configuration about to be paid for; empty unless the preview is current.
ORVEX_APP_EXPORT QString orvexResearchExactConfigSummary(
    const OrvexResearchBuilderController &builder);

} // namespace orvex
