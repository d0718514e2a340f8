#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_stages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules the debate, proposal and risk layers read their payloads by.
namespace orvex {

// The distinct rounds of the stages whose node key starts with any of `prefixes`, ascending.
ORVEX_APP_EXPORT QList<qint64> orvexResearchRoundsFor(
    const QList<OrvexResearchStageView> &stages, const QStringList &prefixes);

// The first stage whose node key is exactly `nodeKey`, or the last when `last` is set.
ORVEX_APP_EXPORT const OrvexResearchStageView *orvexResearchStageNamed(
    const QList<OrvexResearchStageView> &stages, QStringView nodeKey, bool last = false);

// "3 months · long term" of a horizon map; empty for anything else.
ORVEX_APP_EXPORT QString orvexResearchRawHorizonText(const json::Value *horizon);

// "Low", "Medium" or "High" whatever the case and blanks; other text as it is; else "Unrated".
ORVEX_APP_EXPORT QString orvexResearchSeverityLabel(const json::Value *severity);

// "Provisional view: Hold · 2 weeks", or "No directional view: insufficient evidence" unless
// the proposal is exactly "actionable" and names a direction.
ORVEX_APP_EXPORT QString orvexResearchProposalSubtitle(const json::Object &proposal);

// A rebuttal target: an artifact id, and after the first "#", a pointer.
struct OrvexResearchRebuttalTarget {
    QString artifactId;
    QString pointer;
};
ORVEX_APP_EXPORT OrvexResearchRebuttalTarget splitOrvexResearchRebuttalTarget(const QString &text);

// What a text value reads as: the text, or empty for anything else.
ORVEX_APP_EXPORT QString orvexResearchPayloadText(
    const json::Object &payload, std::string_view key);

} // namespace orvex
