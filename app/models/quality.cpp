/*
 * Reads the server's quality-grade answer into a QualityData tree and answers a few display
 * questions about it. QualityData::fromJson is the entry: it unwraps the "data" object and hands
 * its sections to the other fromJson functions. These read texts through the loose helpers, which
 * turn a missing or wrongly typed text into empty text or the dash. Without a payload,
 * `unavailable` builds a record whose display figures hold the same dashes, so both outcomes can
 * be shown alike.
 */
#include "app/models/quality.h"

#include "app/core/json_read.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/models/reading_rules.h"

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// A JSON string trimmed; any other value is empty text and never fails.
QString looseText(const json::Object &json, std::string_view key)
{
    const json::Value *value = json::find(json, key);
    return value && value->is_string() ? json::toQString(value->get_string()).trimmed() : QString();
}

// For code words that get compared, such as the status matched against "unavailable", so that the
// server's letter case does not matter.
QString looseLowerText(const json::Object &json, std::string_view key)
{
    return looseText(json, key).toLower();
}

QString looseDisplayText(const json::Object &json, std::string_view key)
{
    // The text is trimmed before the test, so a blank-only value becomes the dash too.
    const QString text = looseText(json, key);
    return text.isEmpty() ? missingFigure() : text;
}

QString orFallback(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

// The string elements of a list, trimmed, without the empty ones.
QStringList looseTexts(const json::Object &json, std::string_view key)
{
    QStringList texts;
    const json::Value *list = json::find(json, key);
    if (!list || !list->is_array())
        return texts;
    for (const json::Value &element : list->get_array()) {
        if (!element.is_string())
            continue;
        const QString text = json::toQString(element.get_string()).trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QList<QualityForensicFinding> findingsOf(const json::Object &json)
{
    QList<QualityForensicFinding> findings;
    // The findings come as an object keyed by name, not as a list; the member's key serves as the
    // label when the finding has none.
    const json::Object *entries = json::objectAt(json, "findings");
    if (!entries)
        return findings;
    for (const auto &entry : *entries) {
        if (!entry.value().is_object())
            continue;
        const json::Object &finding = entry.value().get_object();
        // Filled by position in the field order of QualityForensicFinding. All four are texts, so
        // a swapped pair would still compile.
        findings.append({orFallback(looseText(finding, "label"), json::toQString(entry.key())),
            looseLowerText(finding, "status"), looseText(finding, "summary"),
            looseText(finding, "evidence_source")});
    }
    return findings;
}

QString narrativeOf(const json::Object &json)
{
    const json::Object *narrative = json::objectAt(json, "narrative");
    if (!narrative)
        return {};
    // The text inside the nested summary wins; the narrative's own text is used when that is
    // missing or blank.
    const json::Object *summary = json::objectAt(*narrative, "summary");
    const QString summaryText = summary ? looseText(*summary, "text") : QString();
    return orFallback(summaryText, looseText(*narrative, "text"));
}

QualityData unavailable(const QString &error)
{
    // Running an empty object through the fromJson functions fills the display figures with the
    // dash, where default-constructed records would leave them empty. The tones are set afterwards
    // because fromJson leaves them empty. `available` keeps its default of false.
    static const json::Object empty;
    QualityData data;
    data.error = error;
    data.moat = QualityMoatSpread::fromJson(empty);
    data.moat.statusTone = QStringLiteral("neutral");
    data.accruals = QualityAccruals::fromJson(empty);
    data.accruals.statusTone = QStringLiteral("neutral");
    data.solvency = QualitySolvency::fromJson(empty);
    return data;
}

} // namespace

QualitySubMetric QualitySubMetric::fromJson(const boost::json::object &json)
{
    // The metric's key stands in for a missing label, and is empty itself if both are absent.
    return {orFallback(looseText(json, "label"), looseText(json, "key")),
        looseDisplayText(json, "display_value"), json::number(json, "weight_within_pillar"),
        json::number(json, "percentile")};
}

QualityPillar QualityPillar::fromJson(const boost::json::object &json)
{
    QualityPillar pillar;
    pillar.key = looseText(json, "key");
    pillar.label = orFallback(looseText(json, "label"), pillar.key);
    pillar.letter = looseText(json, "letter");
    pillar.score = json::number(json, "score");
    pillar.weight = json::number(json, "weight");
    pillar.note = looseText(json, "note");
    pillar.subMetrics = json::recordsOf<QualitySubMetric>(json, "sub_metrics");
    return pillar;
}

QString QualityPillar::weightLabel() const
{
    if (!weight)
        return {};
    // A whole weight drops its decimals: 25 gives "25% wt", while 12.5 gives "12.5% wt".
    const bool whole = std::trunc(*weight) == *weight;
    return fixedDecimal(*weight, whole ? 0 : 1) + QStringLiteral("% wt");
}

QualityMoatSpread QualityMoatSpread::fromJson(const boost::json::object &json)
{
    return {looseDisplayText(json, "roic_5y_display"),
        looseDisplayText(json, "hurdle_rate_display"),
        looseDisplayText(json, "moat_spread_display"), looseText(json, "rating"),
        looseLowerText(json, "status_tone")};
}

QualityAccruals QualityAccruals::fromJson(const boost::json::object &json)
{
    return {looseDisplayText(json, "ratio_display"), looseText(json, "label"),
        looseLowerText(json, "status_tone")};
}

bool QualityAccruals::hasData() const
{
    // Relies on fromJson having put the dash in for a missing ratio. In a default-constructed
    // record the ratio is empty text, which differs from the dash and would count as data.
    return ratioDisplay != missingFigure() || !label.isEmpty();
}

QualitySectorBenchmark QualitySectorBenchmark::fromJson(const boost::json::object &json)
{
    QualitySectorBenchmark benchmark;
    benchmark.sector = looseText(json, "sector");
    // A missing peer count reads as 0, but a missing rank stays absent so that it cannot pass for
    // a position. Fractions are rounded to the nearest integer.
    benchmark.peerCount = json::roundedInteger(json::number(json, "peer_count")).value_or(0);
    benchmark.rankInSector = json::roundedInteger(json::number(json, "rank_in_sector"));
    benchmark.percentile = json::number(json, "percentile");
    benchmark.percentileDisplay = looseText(json, "percentile_display");
    benchmark.sectorMedianDisplay = looseText(json, "sector_median_display");
    benchmark.spreadVsMedianDisplay = looseText(json, "spread_vs_median_display");
    return benchmark;
}

bool QualitySectorBenchmark::isRanked() const
{
    // Both are needed: a percentile of 80 without its display text does not count as ranked. The
    // text is read without the dash fallback, which would make this test always pass.
    return percentile.has_value() && !percentileDisplay.isEmpty();
}

QualitySolvency QualitySolvency::fromJson(const boost::json::object &json)
{
    // The four figures fall back to the dash, while the zone and the label stay empty when
    // missing.
    return {looseDisplayText(json, "altman_z_display"), looseLowerText(json, "altman_z_zone"),
        looseDisplayText(json, "piotroski_f_display"), looseText(json, "piotroski_f_label"),
        looseDisplayText(json, "interest_coverage_display"),
        looseDisplayText(json, "net_debt_to_ebitda_display")};
}

QualityForensics QualityForensics::fromJson(const boost::json::object &json)
{
    QualityForensics forensics;
    forensics.status = looseLowerText(json, "status");
    forensics.thesisProse = looseText(json, "thesis_prose");
    forensics.accountingIntegrityVerdict = looseLowerText(json, "accounting_integrity_verdict");
    forensics.governanceAlignmentVerdict = looseLowerText(json, "governance_alignment_verdict");
    forensics.concentrationLegalVerdict = looseLowerText(json, "concentration_legal_verdict");
    forensics.findings = findingsOf(json);
    forensics.redFlags = looseTexts(json, "red_flags");
    return forensics;
}

bool QualityForensics::isModelDerived() const
{
    // The status was lower-cased on reading, so this literal must stay lower case to match.
    return status == QLatin1String("deterministic_fallback");
}

bool QualityForensics::hasContent() const
{
    // Verdicts and red flags do not count: a record holding just those reports no content.
    return !thesisProse.isEmpty() || !findings.isEmpty();
}

QualityData QualityData::fromJson(const boost::json::object &json)
{
    const json::Object *data = json::objectAt(json, "data");
    const QString error = looseText(json, "error");
    // The status and the error are read from the outer answer, not from the payload. This check
    // must come before `data` is dereferenced, and an "unavailable" status wins even when a
    // payload is present.
    if (!data || looseLowerText(json, "status") == QLatin1String("unavailable"))
        return unavailable(error);

    const json::Object &d = *data;
    QualityData q;
    q.available = true;
    q.error = error;
    q.companyName = looseText(d, "company_name");
    q.archetypeLabel = looseText(d, "archetype_label");
    q.archetypeDescription = looseText(d, "archetype_description");
    q.compositeScore = json::number(d, "composite_score");
    q.letterGrade = looseText(d, "letter_grade");
    q.tier = looseText(d, "tier");
    q.tierKey = looseLowerText(d, "tier_key");
    // Rounded, then held to 0 through 5: 4.6 gives 5, 7 gives 5, and -1 or a missing count gives
    // 0. Clamping while still 64-bit keeps the cast to int from overflowing.
    q.starsCount = int(
        std::clamp<qint64>(json::roundedInteger(json::number(d, "stars_count")).value_or(0), 0, 5));
    q.isUngradable = json::isTrue(d, "is_ungradable");
    q.ungradableReason = looseText(d, "ungradable_reason");
    q.autoFailReason = looseText(d, "auto_fail_reason");
    q.pillars = json::recordsOf<QualityPillar>(d, "pillars");
    // A missing section is read as an empty object, so its display figures still get the dash.
    q.moat = QualityMoatSpread::fromJson(json::objectOrEmpty(d, "moat"));
    q.accruals = QualityAccruals::fromJson(json::objectOrEmpty(d, "accruals"));
    q.sectorBenchmark
        = QualitySectorBenchmark::fromJson(json::objectOrEmpty(d, "sector_benchmarking"));
    q.solvency = QualitySolvency::fromJson(json::objectOrEmpty(d, "solvency"));
    // Unlike the sections above, this one stays unset when absent, so a caller can tell no
    // forensics from blank ones.
    if (const json::Object *forensics = json::objectAt(d, "forensics"))
        q.forensics = QualityForensics::fromJson(*forensics);
    q.narrative = narrativeOf(d);
    q.dataQualityIssues = looseTexts(d, "data_quality_issues");
    q.modelVersion = looseText(d, "model_version");
    return q;
}

QString QualityData::letterGradeDisplay() const
{
    return orFallback(letterGrade, missingFigure());
}

bool QualityData::hasUsableData() const
{
    // An ungradable company is a complete answer without a score; otherwise the composite score
    // must be present.
    return available && (isUngradable || compositeScore.has_value());
}

} // namespace orvex
