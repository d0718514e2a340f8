#pragma once

#include <QString>

class QWidget;

namespace orvex {

struct StockCardContext;

// The cards drawn from the company's overview. On the page they follow the page's overview load;
// alone in a window each sits in a holder with a load of its own, made again as the load moves on.
QWidget *makePriceChart(const StockCardContext &context, const QString &symbol, QWidget *holder);
QWidget *makeStockScores(const StockCardContext &context, const QString &symbol, QWidget *holder);
QWidget *makeKeyMetrics(const StockCardContext &context, const QString &symbol, QWidget *holder);
QWidget *makeCompanyProfile(
    const StockCardContext &context, const QString &symbol, QWidget *holder);
QWidget *makeAnalystConsensus(
    const StockCardContext &context, const QString &symbol, QWidget *holder);

} // namespace orvex
