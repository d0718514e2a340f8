#pragma once

#include "app/core/json_read.h"
#include "app/research/orvex_research_preflight.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

#include <optional>

class QWidget;

// The parts of the preflight card that show a preview.
namespace orvex {

QWidget *preflightErrorNotice(const QString &error);
// Expired before stale before ready; otherwise the first blocking message, the others listed.
QWidget *preflightStatusBanner(
    const OrvexResearchPreflightPreview &preview, bool stale, bool expired);
QWidget *preflightCostCard(const OrvexResearchPreflightPreview &preview,
    const QMap<QString, std::optional<qint64>> &optionalAnalystDeltas,
    const QStringList &selectedAnalysts);
QWidget *preflightRoleBoundsCard(const QList<OrvexResearchResolvedRole> &roles);
QWidget *preflightCoverageCard(const json::Object &coverage);
QString preflightFooter(
    const OrvexResearchPreflightPreview &preview, const std::optional<QDateTime> &expiresAt);

} // namespace orvex
