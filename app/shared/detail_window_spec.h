#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"

#include <QList>
#include <QString>
#include <boost/json/value.hpp>

#include <optional>

namespace orvex {

// The card a detail window shows, in wire order.
enum class DetailCardKind {
    orvexVal,
    orvexDividend,
    chart,
    scores,
    metrics,
    quality,
    statements,
    moat,
    financialHistory,
    consensus,
    peers,
    profile,
    executives,
    ratios,
    transcripts,
    marketPulse,
    equityHeatmap,
};

// What a card kind brings to its window: the wire id, the title and the native window's widths.
struct ORVEX_APP_EXPORT DetailCardKindInfo {
    DetailCardKind kind;
    const char *id;
    const char *title;
    bool marketWide;
    int minWidth;
    int defaultWidth;
};

inline constexpr int kDetailWindowMinHeight = 320;
inline constexpr int kDetailWindowDefaultHeight = 720;
inline constexpr int kDetailTickerMaxLength = 24;

ORVEX_APP_EXPORT const QList<DetailCardKindInfo> &detailCardKinds();
ORVEX_APP_EXPORT const DetailCardKindInfo &detailCardKindInfo(DetailCardKind kind);
ORVEX_APP_EXPORT QString detailCardKindId(DetailCardKind kind);
ORVEX_APP_EXPORT QString detailCardKindTitle(DetailCardKind kind);
ORVEX_APP_EXPORT bool isMarketWide(DetailCardKind kind);
// The kind whose id is exactly `value` (case-sensitive, untrimmed); none for anything else.
ORVEX_APP_EXPORT std::optional<DetailCardKind> detailCardKindFromId(
    const boost::json::value &value);
ORVEX_APP_EXPORT std::optional<DetailCardKind> detailCardKindFromId(const QString &id);

// Trimmed and upper-cased.
ORVEX_APP_EXPORT QString normalizeTicker(const QString &ticker);
// A normalised ticker of 1 to 24 characters.
ORVEX_APP_EXPORT bool isValidTicker(const QString &normalized);

// The window's outer frame in the host's screen coordinates.
struct ORVEX_APP_EXPORT DetailWindowFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Finite numbers under all four keys and a positive size; none otherwise.
    static std::optional<DetailWindowFrame> fromJson(const boost::json::value &value);
    boost::json::object toJson() const;
    friend bool operator==(const DetailWindowFrame &, const DetailWindowFrame &) = default;
};

// One detail window: its card, its company (none for market-wide cards), whether it keeps that
// company, and where the host last put it.
class ORVEX_APP_EXPORT DetailWindowSpec {
public:
    struct Changes {
        std::optional<QString> ticker;
        std::optional<QString> name;
        std::optional<QString> image;
        std::optional<bool> locked;
        std::optional<DetailWindowFrame> frame;
        std::optional<qint64> display;
        bool clearImage = false;
        bool clearDisplay = false;
    };

    DetailWindowSpec(QString id, DetailCardKind card, QString ticker = {}, QString name = {},
        std::optional<QString> image = std::nullopt, bool locked = false,
        std::optional<DetailWindowFrame> frame = std::nullopt,
        std::optional<qint64> display = std::nullopt);

    const QString &id() const { return _id; }
    DetailCardKind card() const { return _card; }
    const QString &ticker() const { return _ticker; }
    const QString &name() const { return _name; }
    const std::optional<QString> &image() const { return _image; }
    bool locked() const { return _locked; }
    const std::optional<DetailWindowFrame> &frame() const { return _frame; }
    const std::optional<qint64> &display() const { return _display; }
    bool marketWide() const { return isMarketWide(_card); }

    DetailWindowSpec copyWith(const Changes &changes) const;
    // Pointed at `stock`; a market-wide spec is returned unchanged.
    DetailWindowSpec showing(const Stock &stock) const;
    // "Market-wide", "Locked to <ticker>" or "Following page".
    QString followLabel() const;

    // None unless the value is an object with an id, a known card and, for a stock card, a
    // usable ticker; every other field falls back on its own.
    static std::optional<DetailWindowSpec> fromJson(const boost::json::value &value);
    // The fields, then the title and sizes the host needs.
    boost::json::object toJson() const;

    friend bool operator==(const DetailWindowSpec &, const DetailWindowSpec &) = default;

private:
    QString _id;
    DetailCardKind _card;
    QString _ticker;
    QString _name;
    std::optional<QString> _image;
    bool _locked;
    std::optional<DetailWindowFrame> _frame;
    std::optional<qint64> _display;
};

ORVEX_APP_EXPORT size_t qHash(const DetailWindowSpec &spec, size_t seed = 0);

} // namespace orvex
