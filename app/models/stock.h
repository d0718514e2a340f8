#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

#include <QString>

#include <optional>

namespace orvex {

// Origin of the public logo image service; only the path below it ("/symbol/AAPL.png") is fixed.
inline constexpr char companyLogoOrigin[] = "https://logos.orvextolvin.example";

// The logo address of a symbol (trimmed and upper-cased); "" for a blank symbol.
ORVEX_APP_EXPORT QString defaultCompanyLogoUrl(const QString &symbol);

enum class StockKind { stock, etf, fund, commodity };

// The kind a row names through "type" (else "ticker_type") or its "is_etf" / "is_fund" flags;
// nothing when it does not tell. Throws JsonTypeError on a type word that is not text.
ORVEX_APP_EXPORT std::optional<StockKind> stockKindFromJson(const json::Object &object);

// The quote row of one listed security.
class ORVEX_APP_EXPORT Stock {
public:
    struct Fields {
        QString symbol;
        QString name;
        std::optional<double> price;
        std::optional<double> change;
        std::optional<double> changePercent; // 1.5 means 1.5 %
        std::optional<QString> imageUrl;
        std::optional<double> volume;
        std::optional<StockKind> kind;
    };
    // Replacements for copyWith: each given value replaces its field.
    struct Changes {
        std::optional<QString> name;
        std::optional<double> price;
        std::optional<double> change;
        std::optional<double> changePercent;
        std::optional<QString> imageUrl;
        std::optional<double> volume;
        std::optional<StockKind> kind;
    };

    explicit Stock(Fields fields);

    // Throws JsonTypeError when a text key holds another JSON type.
    static Stock fromJson(const json::Object &object);
    // This row with a quote answer merged in; throws as fromJson does.
    Stock withQuote(const json::Object &quote) const;
    Stock copyWith(const Changes &changes) const;
    // The day's change and its percent replaced as one, an absent one included: a percent kept
    // from another quote would contradict the change.
    Stock withDayMove(std::optional<double> change, std::optional<double> changePercent) const;

    const QString &symbol() const { return m.symbol; }
    const QString &name() const { return m.name; }
    std::optional<double> price() const { return m.price; }
    std::optional<double> change() const { return m.change; }
    std::optional<double> changePercent() const { return m.changePercent; }
    const std::optional<QString> &imageUrl() const { return m.imageUrl; }
    std::optional<double> volume() const { return m.volume; }
    std::optional<StockKind> kind() const { return m.kind; }

private:
    Fields m;
};

} // namespace orvex
