#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/financial_ratios.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;
struct StockCardContext;

// One line of a ratios table: what it is, its value as shown and how it is formed.
struct RatioRow {
    QString label;
    QString value;
    QString basis;
    bool operator==(const RatioRow &) const = default;
};

namespace ratios {

// The tabs in order; "All" shows every group under its heading.
ORVEX_APP_EXPORT const QStringList &sections();
// The four groups: the tab label, its heading under "All".
ORVEX_APP_EXPORT const QList<std::pair<QString, QString>> &groups();
// The rows of one group ("Valuation", "Profitability", ...), in table order.
ORVEX_APP_EXPORT QList<RatioRow> rows(const QString &group, const FinancialRatiosRecord &record);
// The label lower-cased, every run of other characters than a-z and 0-9 one "-".
ORVEX_APP_EXPORT QString slug(const QString &label);

} // namespace ratios

// The ratios of one company for one fiscal year. Only the newest request's answer lands, so a
// quick change of year or symbol never shows an earlier request's ratios.
class ORVEX_APP_EXPORT FinancialRatiosController : public QObject {
    Q_OBJECT
public:
    FinancialRatiosController(OrvexApi &api, QString symbol, QObject *parent = nullptr);

    // Loads `year`, or the selected year without one.
    void load(std::optional<QString> year = std::nullopt);
    void chooseYear(const QString &year);
    void chooseSection(const QString &section);
    // Forgets the year, so the server's default year of the new symbol applies.
    void setSymbol(const QString &symbol);

    const QString &symbol() const { return _symbol; }
    bool loading() const { return _load.loading(); }
    const std::optional<QString> &error() const { return _load.error(); }
    const std::optional<FinancialRatiosData> &data() const { return _load.data(); }
    const std::optional<QString> &selectedYear() const { return _selectedYear; }
    const QString &section() const { return _section; }

Q_SIGNALS:
    void changed();

private:
    void start(std::optional<QString> year, LoadMode mode);

    QPointer<OrvexApi> _api;
    QString _symbol;
    PageLoader<FinancialRatiosData> _load;
    std::optional<QString> _selectedYear;
    QString _section = QStringLiteral("Valuation");
};

// "Financial Ratios": a fiscal year's valuation, profitability, liquidity and per-share ratios.
class ORVEX_APP_EXPORT FinancialRatiosCard : public QWidget {
    Q_OBJECT
public:
    FinancialRatiosCard(
        const StockCardContext &context, const QString &symbol, QWidget *parent = nullptr);
    FinancialRatiosController &controller() const { return *_ratios; }
    void setSymbol(const QString &symbol) { _ratios->setSymbol(symbol); }

private:
    void refresh();
    QWidget *controlsBar();
    QWidget *stateBody();

    FinancialRatiosController *_ratios;
    QWidget *_card = nullptr;
};

} // namespace orvex
