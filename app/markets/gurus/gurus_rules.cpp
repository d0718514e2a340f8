/*
 * Turns manager records and page widths into what the page displays: the filtered and sorted list,
 * summary texts, badge tones and column counts. The functions keep no state and leave their
 * arguments unchanged, so they can be called in any order.
 */
#include "app/markets/gurus/gurus_rules.h"

#include <algorithm>
#include <cmath>

namespace orvex::gurus {

QList<Guru> filteredAndSorted(const QList<Guru> &gurus, const QString &filter, const QString &sort)
{
    QList<Guru> shown;
    const QString needle = filter.toLower();
    for (const Guru &guru : gurus) {
        // An empty needle is tested first and lets the whole list through. Missing short names and
        // descriptions count as empty text.
        if (needle.isEmpty() || guru.name().toLower().contains(needle)
            || guru.shortName().value_or(QString()).toLower().contains(needle)
            || guru.description().value_or(QString()).toLower().contains(needle))
            shown.append(guru);
    }
    if (sort == QLatin1String("name")) {
        std::stable_sort(shown.begin(), shown.end(),
            [](const Guru &a, const Guru &b) { return a.displayName() < b.displayName(); });
    } else if (sort == QLatin1String("concentration")) {
        std::stable_sort(shown.begin(), shown.end(), [](const Guru &a, const Guru &b) {
            return a.top5WeightPct().value_or(0) > b.top5WeightPct().value_or(0);
        });
    } else {
        // Any key other than the two above lands here, the page's "aum" included.
        std::stable_sort(shown.begin(), shown.end(), [](const Guru &a, const Guru &b) {
            return a.aumApprox().value_or(0) > b.aumApprox().value_or(0);
        });
    }
    return shown;
}

double totalAssets(const QList<Guru> &gurus)
{
    double total = 0;
    for (const Guru &guru : gurus)
        total += guru.aumApprox().value_or(0);
    return total;
}

QString latestFilingQuarter(
    const std::optional<ConsensusPayload> &consensus, const QList<Guru> &gurus)
{
    if (consensus && !consensus->asOfLabel().isEmpty())
        return consensus->asOfLabel();
    // Passes over managers that lack a year or a quarter.
    for (const Guru &guru : gurus)
        if (guru.latestYear() && guru.latestQuarter())
            return guru.asOfQuarter();
    return QStringLiteral("13F Season");
}

int cardColumns(double width)
{
    // A column takes 284 with its gap, and the last one needs no gap of 14 after it, hence the +
    // 14: 553 gives 1 column, 554 gives 2. A width too small for one still gives 1.
    return std::max(1, int(std::floor((width + 14) / 284)));
}

int tileColumns(double width)
{
    // 459 gives 1, 460 gives 2, 700 gives 4. With 3, one of the four hero tiles would sit alone in
    // a row.
    return width < 460 ? 1 : width < 700 ? 2 : 4;
}

double itemWidth(double width, int columns, double gap)
{
    // Four columns in 1000 with a gap of 12 share 1000 - 36, so each gets 241.
    return columns <= 1 ? width : (width - gap * (columns - 1)) / columns;
}

QString topHolders(const QStringList &names)
{
    QString text = names.mid(0, 4).join(QStringLiteral(", "));
    if (names.size() > 4)
        text += QStringLiteral(", +%1 more").arg(names.size() - 4);
    return text;
}

QString holdingsCountBadge(const Guru &guru)
{
    const qsizetype shown = guru.holdings().size();
    // Without a total, 25 holdings read "25 OF 25".
    return QStringLiteral("%1 OF %2")
        .arg(shown)
        .arg(guru.holdingsTotal() > 0 ? guru.holdingsTotal() : qint64(shown));
}

ActionTone actionTone(const std::optional<QString> &action)
{
    if (!action || action->isEmpty())
        return ActionTone::none;
    const QString upper = action->toUpper();
    if (upper == QLatin1String("NEW") || upper == QLatin1String("INCREASED"))
        return ActionTone::positive;
    if (upper == QLatin1String("DECREASED") || upper == QLatin1String("SOLD"))
        return ActionTone::negative;
    return ActionTone::muted;
}

} // namespace orvex::gurus
