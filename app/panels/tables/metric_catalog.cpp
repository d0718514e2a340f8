/*
 * Parses the metric catalog and ranks its entries against typed text. Query and names pass through
 * the same normalization, so case and most punctuation do not matter. Each entry then takes the
 * better of its label's rank and its aliases' ranks, and a stable sort keeps catalog order among
 * equals. The picker removes taken metrics first and then uses the same ranking.
 */
#include "app/panels/tables/metric_catalog.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace orvex {

using namespace panel_json;

namespace {

constexpr qsizetype kMaxMatches = 8;

// Lowercases and turns each run of other characters into one space, so "P/E (TTM)" becomes "p/e
// ttm". Trimming matters: a space at either end would give an empty word when the text is split.
QString normalizedMetricText(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9%/]+"));
    return text.toLower().replace(others, QStringLiteral(" ")).trimmed();
}

// Lower is better; none when the text does not match.
std::optional<double> metricRank(const QString &text, const QString &q, const QStringList &tokens)
{
    const QString t = normalizedMetricText(text);
    if (t.startsWith(q))
        return 0;
    const QStringList words = t.split(u' ');
    // Each token needs a word of its own, so a query with more words than the text is rejected
    // before the looser substring test as well.
    if (tokens.size() > words.size())
        return std::nullopt;
    // Each token takes the first free word it begins, whatever the word order: "growth rev"
    // matches "Revenue growth" with rank 1. A taken word cannot serve a second token.
    QList<bool> taken(words.size(), false);
    bool everyTokenTakesAWord = true;
    for (const QString &token : tokens) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < words.size() && found < 0; ++i)
            if (!taken[i] && words[i].startsWith(token))
                found = i;
        if (found < 0) {
            everyTokenTakesAWord = false;
            break;
        }
        taken[found] = true;
    }
    if (everyTokenTakesAWord)
        return 1;
    // Last resort: tokens found anywhere, even inside a word, as "venue" is in "revenue".
    if (std::all_of(
            tokens.begin(), tokens.end(), [&t](const QString &token) { return t.contains(token); }))
        return 2;
    return std::nullopt;
}

} // namespace

PanelMetricEntry PanelMetricEntry::fromJson(const Object &json)
{
    return {
        text(json, "id"), text(json, "label"), text(json, "group"), _strings(at(json, "aliases"))};
}

QList<PanelMetricEntry> parseMetricCatalog(const Object &json)
{
    QList<PanelMetricEntry> entries;
    for (const Object *item : _jsonList(at(json, "metrics"))) {
        PanelMetricEntry entry = PanelMetricEntry::fromJson(*item);
        if (!entry.id.isEmpty() && !entry.label.isEmpty())
            entries.append(std::move(entry));
    }
    return entries;
}

QList<PanelMetricEntry> matchingMetrics(
    const QList<PanelMetricEntry> &entries, const QString &query)
{
    const QString q = normalizedMetricText(query);
    if (q.isEmpty())
        return entries.mid(0, kMaxMatches);
    const QStringList tokens = q.split(u' ');
    struct Ranked {
        double rank;
        qsizetype position;
    };
    QList<Ranked> ranked;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Label ranks are 0, 1 or 2 and alias ranks lie half a step lower down. A label at 1 loses
        // to an alias that starts with the query (0.5), but a label at 0 cannot be beaten.
        std::optional<double> best = metricRank(entries[i].label, q, tokens);
        for (const QString &alias : entries[i].aliases)
            if (const std::optional<double> r = metricRank(alias, q, tokens);
                r && (!best || *r + 0.5 < *best))
                best = *r + 0.5;
        if (best)
            ranked.append({*best, i});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const Ranked &a, const Ranked &b) { return a.rank < b.rank; });
    QList<PanelMetricEntry> best;
    for (qsizetype i = 0; i < ranked.size() && i < kMaxMatches; ++i)
        best.append(entries[ranked[i].position]);
    return best;
}

QList<PanelMetricEntry> pickerMetrics(const QList<PanelMetricEntry> &catalog, const QString &query,
    const std::function<bool(const QString &id)> &isTaken)
{
    // Filtering comes before the limit of eight, so taken metrics do not use up places in the
    // result.
    QList<PanelMetricEntry> free;
    for (const PanelMetricEntry &entry : catalog)
        if (!isTaken(entry.id))
            free.append(entry);
    return matchingMetrics(free, query);
}

} // namespace orvex
