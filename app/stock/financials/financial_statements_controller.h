#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/stock/financials/statement_rows.h"

#include <QObject>
#include <QPointer>
#include <boost/json.hpp>

#include <array>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// One statements answer with its three lists of period records; the lists point into `raw`.
struct ORVEX_APP_EXPORT StatementsAnswer {
    boost::json::object raw;
    StatementPeriods income;
    StatementPeriods balance;
    StatementPeriods cashFlow;

    // Entries that are not objects are skipped; a key that holds no list reads as empty.
    static std::shared_ptr<const StatementsAnswer> fromJson(boost::json::object answer);
};

// Sizes of the statements table at a zoom: each base size times the zoom, clamped.
struct ORVEX_APP_EXPORT StatementTableMetrics {
    qreal labelWidth;
    qreal yoyWidth;
    qreal periodWidth;
    qreal columnHeaderHeight;
    qreal sectionRowHeight;
    qreal dataRowHeight;
    qreal valueText;
    qreal sectionText;
    qreal columnHeaderText;
    qreal cellPadding;
    qreal subIndent;
    qreal subIndent2;

    static StatementTableMetrics at(qreal zoom);
    qreal indentOf(StatementRowType type) const;
    qreal rowHeight(StatementRowType type) const;
    // The narrowest table: labels, Y/Y and one period column, and the divider.
    qreal minimumWidth() const { return labelWidth + yoyWidth + periodWidth + 1; }
};

// What the statements card shows: the selected statement, period type, scale and zoom, and one
// answer per period type for the current symbol. Answers of an earlier symbol are dropped.
class ORVEX_APP_EXPORT FinancialStatementsController : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kMinZoom = 0.6;
    static constexpr qreal kMaxZoom = 1.3;

    FinancialStatementsController(
        OrvexApi &api, QString symbol, PeriodType periodType, QObject *parent = nullptr);

    // Loads the selected period type unless its answer is held.
    void fetchStatements();
    // Drops the held answer of the selected period type and loads it again.
    void refresh();
    void setSymbol(const QString &symbol);
    void setPeriodType(PeriodType type);
    void setTab(StatementTab tab);
    void setScale(ScaleValue scale);
    void zoomIn();
    void zoomOut();
    void resetZoom();

    const QString &symbol() const { return _symbol; }
    StatementTab tab() const { return _tab; }
    PeriodType periodType() const { return _periodType; }
    ScaleValue scale() const { return _scale; }
    qreal zoom() const { return _zoom; }
    // "110%".
    QString zoomText() const;
    // A load of the selected period type is running.
    bool loading() const { return held(_periodType).loading(); }
    // The failure of the last load of the selected period type.
    const std::optional<QString> &error() const { return held(_periodType).error(); }
    // The held answer of the selected period type.
    const std::shared_ptr<const StatementsAnswer> &answer() const;

Q_SIGNALS:
    // Anything the card draws changed.
    void changed();
    // The table's sizes changed (tab or zoom) without a new answer.
    void layoutChanged();

private:
    using PeriodLoader = PageLoader<std::shared_ptr<const StatementsAnswer>>;

    PeriodLoader periodLoader();
    void load(LoadMode mode);
    void setZoom(qreal zoom);

    QPointer<OrvexApi> _api;
    QString _symbol;
    StatementTab _tab = StatementTab::income;
    PeriodType _periodType;
    ScaleValue _scale = ScaleValue::millions;
    qreal _zoom = 1.0;
    // Per period type, indexed by its value.
    PeriodLoader &held(PeriodType type) { return _held[std::size_t(type)]; }
    const PeriodLoader &held(PeriodType type) const { return _held[std::size_t(type)]; }
    std::array<PeriodLoader, 2> _held;
};

} // namespace orvex
