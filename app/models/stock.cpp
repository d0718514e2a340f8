/*
 * Builds Stock values from row or quote answers and derives changed copies, leaving the original
 * untouched. Both fromJson and withQuote go through readRow, which settles alternative key names,
 * and logoOrDefault, which fills in a missing logo from the symbol. The copying methods differ in
 * what an absent value means: in some places it keeps the old field, in others it clears it.
 */
#include "app/models/stock.h"

#include <QUrl>

#include <utility>

namespace orvex {

namespace {

// Every field a row or quote answer may carry, as sent.
struct RowAnswer {
    QString symbol;
    QString name;
    std::optional<QString> image; // trimmed, nothing when empty
    std::optional<double> price;
    std::optional<double> change;
    std::optional<double> changePercent;
    std::optional<double> volume;
    std::optional<StockKind> kind;
};

// The texts come from firstText and symbolAt, so a present name, image or symbol of another JSON
// type throws instead of reading as missing.
RowAnswer readRow(const json::Object &object)
{
    std::optional<QString> image = firstText(object, {"image", "imageUrl"});
    // A blank image counts as none, which lets logoOrDefault step in. The later key "imageUrl" is
    // not tried in that case.
    if (image)
        image = image->trimmed();
    return RowAnswer {
        .symbol = symbolAt(object, {"symbol", "ticker"}),
        .name = firstText(object, {"name", "company_name"}).value_or(QString()),
        .image = image && !image->isEmpty() ? image : std::nullopt,
        .price = json::number(object, "price"),
        .change = json::number(object, "change"),
        .changePercent
        = firstNumber(object, {"change_percentage", "changePercent", "change_percent"}),
        .volume = json::number(object, "volume"),
        .kind = stockKindFromJson(object),
    };
}

// Without a symbol there is nothing to build an address from, so the logo stays absent.
std::optional<QString> logoOrDefault(std::optional<QString> logo, const QString &symbol)
{
    if (logo || symbol.isEmpty())
        return logo;
    return defaultCompanyLogoUrl(symbol);
}

} // namespace

// Percent-encoding turns the slash of "BRK/B" into %2F, so the path ends in /symbol/BRK%2FB.png. A
// blank symbol gives an empty text.
QString defaultCompanyLogoUrl(const QString &symbol)
{
    const QString ticker = tickerSymbol(symbol);
    if (ticker.isEmpty())
        return QString();
    // One path segment whatever the symbol holds ("BRK/B" must not add a folder).
    return QLatin1String(companyLogoOrigin) + QStringLiteral("/symbol/")
        + QString::fromLatin1(QUrl::toPercentEncoding(ticker)) + QStringLiteral(".png");
}

std::optional<StockKind> stockKindFromJson(const json::Object &object)
{
    // A recognised word wins over the flags below. An unknown word does not end the search: the
    // flags still decide.
    if (const std::optional<QString> type = firstText(object, {"type", "ticker_type"})) {
        const QString word = type->trimmed().toLower();
        static constexpr std::pair<QStringView, StockKind> kindWords[] = {
            {u"stock", StockKind::stock},
            {u"etf", StockKind::etf},
            {u"fund", StockKind::fund},
            {u"commodity", StockKind::commodity},
        };
        for (const auto &[name, kind] : kindWords) {
            if (word == name)
                return kind;
        }
    }
    if (json::isTrue(object, "is_etf"))
        return StockKind::etf;
    if (json::isTrue(object, "is_fund"))
        return StockKind::fund;
    // True only for a flag that is present and is the boolean false; a missing flag is not taken
    // as a no.
    const auto isFalse = [&object](std::string_view key) {
        const json::Value *flag = json::find(object, key);
        return flag && flag->is_bool() && !flag->get_bool();
    };
    // Both flags must be explicitly false to conclude a plain stock. With just one of them the
    // kind stays unknown.
    if (isFalse("is_etf") && isFalse("is_fund"))
        return StockKind::stock;
    return std::nullopt;
}

Stock::Stock(Fields fields) : m(std::move(fields))
{
}

Stock Stock::fromJson(const json::Object &object)
{
    RowAnswer row = readRow(object);
    // This has to come before the symbol is moved out of the row below, because the default logo
    // is built from it.
    const std::optional<QString> logo = logoOrDefault(std::move(row.image), row.symbol);
    return Stock({
        .symbol = std::move(row.symbol),
        .name = std::move(row.name),
        .price = row.price,
        .change = row.change,
        .changePercent = row.changePercent,
        .imageUrl = logo,
        .volume = row.volume,
        .kind = row.kind,
    });
}

Stock Stock::withQuote(const json::Object &quote) const
{
    const RowAnswer answer = readRow(quote);
    Fields merged = m;
    // The quote's own logo comes first, then the one already held, then the default. The default
    // uses this stock's symbol, as the quote's symbol is ignored, along with its name and kind.
    merged.imageUrl = logoOrDefault(answer.image ? answer.image : m.imageUrl, m.symbol);
    // Price and both change values are taken as a set, so one missing from the quote becomes
    // absent here. Volume is different: the old one survives a quote without it.
    merged.price = answer.price;
    merged.change = answer.change;
    merged.changePercent = answer.changePercent;
    if (answer.volume)
        merged.volume = answer.volume;
    return Stock(std::move(merged));
}

Stock Stock::copyWith(const Changes &changes) const
{
    Fields copy = m;
    // An empty change means "keep", so copyWith can replace a value but not clear it.
    const auto replace = [](auto &field, const auto &change) {
        if (change)
            field = change;
    };
    if (changes.name)
        copy.name = *changes.name;
    replace(copy.price, changes.price);
    replace(copy.change, changes.change);
    replace(copy.changePercent, changes.changePercent);
    replace(copy.imageUrl, changes.imageUrl);
    replace(copy.volume, changes.volume);
    replace(copy.kind, changes.kind);
    return Stock(std::move(copy));
}

// Assigns both values as given, so passing nothing clears them, which copyWith cannot do.
Stock Stock::withDayMove(std::optional<double> change, std::optional<double> changePercent) const
{
    Fields copy = m;
    copy.change = change;
    copy.changePercent = changePercent;
    return Stock(std::move(copy));
}

} // namespace orvex
