/*
 * Describes the stock page's sections and its card grid as plain data. `stockSections` turns the
 * registered cards that have a section into items, with badges taken from the stock and the
 * overview, and each item can then be searched by a query. The grid is a fixed table of card ids,
 * which `stockGridOrder` flattens for one column. `panelSectionId` translates a card id into the
 * one Panels uses.
 */
#include "app/stock/page/stock_sections.h"

#include "app/models/number_format.h"
#include "app/stock/page/stock_card_registry.h"

namespace orvex {

namespace {

QStringList words(std::span<const char *const> list)
{
    QStringList result;
    for (const char *word : list)
        result.append(QString::fromUtf8(word));
    return result;
}

} // namespace

bool StockSectionItem::matches(const QString &query) const
{
    // Both sides are lower-cased, so case makes no difference. A query of spaces trims to nothing
    // and matches.
    const QString q = query.toLower().trimmed();
    // A query never holds a line break, so it cannot match across two fields.
    return q.isEmpty() || searchText().contains(q);
}

QString StockSectionItem::searchText() const
{
    QStringList fields {title, group, description};
    if (badge)
        fields.append(*badge);
    fields.append(keywords);
    // The line break keeps fields apart: title "Moat" and group "Quality" give "moat\nquality",
    // which the query "moat quality" does not match.
    return fields.join(u'\n').toLower();
}

QList<StockSectionItem> stockSections(const Stock &stock, const json::Object &overview)
{
    // The three values below are worked out once, before the loop. Each stays empty when its
    // source is missing, and the section then has no badge.
    const std::optional<QString> change = stock.changePercent()
        ? std::optional<QString>(percent(stock.changePercent()))
        : std::nullopt;
    // The key may be absent or hold a JSON null; both mean no badge.
    const json::Value *marketCap = json::find(overview, "market_cap");
    const std::optional<QString> capBadge = marketCap && !marketCap->is_null()
        ? std::optional<QString>(compact(marketCap))
        : std::nullopt;
    const json::Value *sectorValue = json::find(overview, "sector");
    const std::optional<QString> sector = sectorValue && sectorValue->is_string()
        ? std::optional<QString>(json::toQString(sectorValue->get_string()))
        : std::nullopt;
    const auto badge = [&](const StockCardSection &section) -> std::optional<QString> {
        switch (section.badge) {
        case SectionBadge::text:
            return QString::fromUtf8(section.badgeText);
        case SectionBadge::priceChange:
            return change;
        case SectionBadge::marketCap:
            return capBadge;
        case SectionBadge::sector:
            return sector;
        }
        // Reached by a badge kind without a case above, and gives no badge.
        return std::nullopt;
    };
    QList<StockSectionItem> sections;
    for (const StockCardInfo &card : stockCards()) {
        // A card without a section, such as "scores", appears in the grid but not in this list.
        if (!card.section)
            continue;
        const StockCardSection &section = *card.section;
        // Filled by position, so the order must follow the fields of `StockSectionItem`.
        sections.append({QString::fromUtf8(card.id), QString::fromUtf8(card.title),
            QString::fromUtf8(section.shortLabel), QString::fromUtf8(section.group), section.icon,
            badge(section), QString::fromUtf8(section.description), words(section.keywords)});
    }
    return sections;
}

const QList<QStringList> &stockGridRows()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<QStringList> rows {
        {"chart", "scores"},
        {"metrics", "quality"},
        {"statements", "moat"},
        {"valuation", "dividends"},
        {"financial_history", "consensus"},
        {"peers", "profile"},
        {"executives", "ratios"},
        {"transcripts"},
    };
    return rows;
}

QStringList stockGridOrder()
{
    QStringList order;
    // Goes left to right, then down: "chart", "scores", "metrics", "quality" and so on.
    for (const QStringList &row : stockGridRows())
        order += row;
    return order;
}

// "metrics" and "profile" share one panel section, so the mapping can't be reversed. An id not
// named here comes back unchanged, without a check that it exists.
std::optional<QString> panelSectionId(const QString &cardId)
{
    if (cardId == QLatin1String("scores"))
        return std::nullopt;
    if (cardId == QLatin1String("metrics") || cardId == QLatin1String("profile"))
        return QStringLiteral("overview");
    if (cardId == QLatin1String("financial_history"))
        return QStringLiteral("financials");
    return cardId;
}

} // namespace orvex
