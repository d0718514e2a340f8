#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/evidence/orvex_research_assessment_record.h"

#include <QString>
#include <QStringList>

#include <optional>

// The texts of the frozen checks dialog, built from the records of one check page. Missing or
// malformed keys never fail: they fall back to the texts given.
namespace orvex {

// The public filing archive that original-filing links point into unless configured otherwise.
ORVEX_APP_EXPORT QString orvexResearchSecArchiveOrigin();

// A value in its text form: a text as it is, a list as its elements in square brackets
// separated by ", ", anything else as JSON; missing or null gives `fallback`.
ORVEX_APP_EXPORT QString orvexResearchFrozenText(
    const json::Value *value, const QString &fallback = QStringLiteral("unknown"));

// A recorded time in UTC ("2024-03-31T20:00:00.000Z"); "unknown" for no time or the year-0001
// marker, "unknown (invalid timestamp)" for a text that is not a date-time.
ORVEX_APP_EXPORT QString orvexResearchSourceTime(const json::Value *value);
ORVEX_APP_EXPORT QString orvexResearchPublishedTime(const json::Value *published);
ORVEX_APP_EXPORT QString orvexResearchContextPeriod(const json::Object &context);
ORVEX_APP_EXPORT QString orvexResearchFactValue(const json::Object &fact);
// The original filing in the archive at `archiveOrigin`, only for a source whose CIK, accession
// number, file name and raw hash are all well formed; the path is built from those alone.
ORVEX_APP_EXPORT std::optional<QString> orvexResearchOriginalSecUrl(
    const json::Object &source, const QString &archiveOrigin = orvexResearchSecArchiveOrigin());

// "Frozen inputs reassessed <time>. Original cutoff <time>. The original report is unchanged."
ORVEX_APP_EXPORT QString orvexResearchReassessedLine(const OrvexResearchAssessmentRecord &record);
// "requirement · member · state" of a check item.
ORVEX_APP_EXPORT QString orvexResearchCheckItemHeadline(const json::Object &item);
// The six lines of one check of an item.
ORVEX_APP_EXPORT QStringList orvexResearchCheckLines(const json::Object &check);
// The four lines of a source, then one line per observation.
ORVEX_APP_EXPORT QStringList orvexResearchSourceLines(const json::Object &source);
ORVEX_APP_EXPORT QStringList orvexResearchContextLines(const json::Object &context);
ORVEX_APP_EXPORT QStringList orvexResearchFactLines(const json::Object &fact);

} // namespace orvex
