#pragma once

#include "app/app_export.h"
#include "app/markets/funds/fund_screen_controller.h"
#include "app/shared/page_host.h"
#include "app/stock/page/stock_sections.h"
#include "app/ui/quote_strip.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace orvex {

class FundCardColumn;
class MarketStatusSource;
class QuoteStrip;
class SectionScroller;
class SectionTabBar;
class StockHeaderBar;
class StyledText;
struct StockCardContext;

struct FundScreenOptions {
    // Opens the page of a holding's symbol.
    std::function<void(const QString &symbol)> onOpenSymbol;
    // Motion of tab jumps and keyboard scrolling; tests pass 0.
    int jumpMs = 320;
    int keyScrollMs = 100;
};

// The page of an ETF or mutual fund: identity, price, refresh and favourite, the fund's quote
// strip and section tabs pinned over one column of cards that the section tabs move between.
class ORVEX_APP_EXPORT FundScreen : public QWidget {
    Q_OBJECT
public:
    FundScreen(const StockCardContext &cards, MarketStatusSource &marketStatus,
        FundScreenInputs inputs, FundScreenOptions options, QWidget *parent = nullptr);
    ~FundScreen() override;

    FundScreenController &controller() const { return *_controller; }
    QList<StockSectionItem> sections() const;
    const QString &activeSectionId() const;
    const std::optional<QString> &programmaticTarget() const;
    void scrollToSection(const QString &id);
    QScrollArea *scrollArea() const { return _scroll; }
    FundCardColumn *column() const { return _column; }
    // The page is current and uncovered.
    Q_INVOKABLE void setActive(bool active);

private:
    QWidget *buildPinnedBlock();
    void refresh();

    FundScreenController *_controller;
    FundScreenOptions _options;
    StockHeaderBar *_header;
    QuoteStrip *_quoteStrip;
    SectionTabBar *_tabBar;
    QScrollArea *_scroll;
    FundCardColumn *_column;
    std::unique_ptr<SectionScroller> _scroller;
};

// The fund page of the stock page's hook, its quote polling allowed outside tests.
ORVEX_APP_EXPORT QWidget *makeFundScreen(const StockCardContext &cards,
    MarketStatusSource &marketStatus, const Stock &stock, bool initialFavorite);

// The kind, issuer and asset class under the fund's name.
ORVEX_APP_EXPORT QString fundEyebrow(
    const Stock &stock, const std::optional<FundOverview> &overview);
// The quote strip's fund facts.
ORVEX_APP_EXPORT QList<QuoteCell> fundQuoteCells(
    const std::optional<FundOverview> &overview, qint64 holdingsCount);

} // namespace orvex
