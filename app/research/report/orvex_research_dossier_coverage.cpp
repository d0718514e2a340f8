/*
 * Flattens a coverage object into display entries. Each value may be a plain status text or an
 * object with a status and a reason; both shapes end in the same entry, with the status as sent
 * next to a readable label. Known analyst keys and statuses are translated through fixed tables,
 * and unknown ones are shown rather than dropped.
 */
#include "app/research/report/orvex_research_dossier_coverage.h"

#include "app/research/report/orvex_research_node_labels.h"

#include <array>

namespace orvex {
namespace {

// Keys must match exactly, including case; any other key is its own label.
QString dossierCoverageLabel(const QString &key)
{
    static constexpr std::array<std::u16string_view, 7> analystKeys {u"fundamentals", u"market",
        u"technical_market", u"news", u"news_catalysts", u"sentiment", u"valuation"};
    for (const auto analyst : analystKeys) {
        if (QStringView(key) == analyst)
            return orvexResearchAnalystName(key);
    }
    return key;
}

QString dossierCoverageStatusLabel(const QString &status)
{
    struct Label {
        std::u16string_view status;
        const char16_t *label;
    };
    static constexpr std::array<Label, 7> labels {{{u"available", u"Available"},
        {u"missing", u"Missing"}, {u"stale", u"Stale"}, {u"unavailable", u"Unavailable"},
        {u"degraded", u"Degraded"}, {u"empty", u"Empty"}, {u"not_applicable", u"Not applicable"}}};
    const QString normalized = status.trimmed().toLower();
    // Empty covers an object entry without a status, since the caller turns that into an empty
    // text.
    if (normalized.isEmpty())
        return QStringLiteral("Unknown");
    for (const auto &entry : labels) {
        if (QStringView(normalized) == entry.status)
            return QString::fromUtf16(entry.label);
    }
    // An unlisted status appears in its normalized form, so " Partial " reads "partial".
    return normalized;
}

} // namespace

QList<OrvexResearchNormalizedCoverageEntry> normalizeOrvexResearchCoverageMap(
    const json::Value *coverage)
{
    QList<OrvexResearchNormalizedCoverageEntry> entries;
    if (coverage == nullptr || !coverage->is_object())
        return entries;
    for (const auto &[key, value] : coverage->get_object()) {
        OrvexResearchNormalizedCoverageEntry entry;
        if (value.is_object()) {
            entry.status = json::stringAt(value.get_object(), "status").value_or(QString());
            entry.reason = json::stringAt(value.get_object(), "reason");
            // Keeps the rule that a present reason is never empty, so a row doesn't end in a bare
            // colon.
            if (entry.reason && entry.reason->isEmpty())
                entry.reason.reset();
        } else if (value.is_string()) {
            entry.status = json::toQString(value.get_string());
        } else {
            // Numbers, booleans, nulls and arrays leave before an entry is appended.
            continue;
        }
        entry.label = dossierCoverageLabel(json::toQString(key));
        entry.statusLabel = dossierCoverageStatusLabel(entry.status);
        entries.append(std::move(entry));
    }
    return entries;
}

} // namespace orvex
