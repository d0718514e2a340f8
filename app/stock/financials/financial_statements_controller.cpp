/*
 * Holds the choices behind a statements view and one loader per period type, each with its own
 * answer, loading state and error. Setters ignore an equal value; a new period type or symbol
 * leads on to fetchStatements(), which loads only when nothing is held or running. An answer is
 * parsed once into lists of pointers to records inside its own JSON, so those lists are valid only
 * while the shared answer lives.
 */
#include "app/stock/financials/financial_statements_controller.h"

#include "app/core/cache_policy.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// The result points into the given object, which must outlive it and stay unchanged. The server's
// order of entries is kept.
StatementPeriods periodsOf(const boost::json::object &answer, std::string_view key)
{
    StatementPeriods periods;
    const json::Value *list = json::find(answer, key);
    if (!list || !list->is_array())
        return periods;
    for (const json::Value &entry : list->get_array()) {
        if (entry.is_object())
            periods.push_back(&entry.get_object());
    }
    return periods;
}

// At zoom 1.3 a base of 220 gives 286, within 160 to 320, while a text size of 12 gives 15.6 and
// is held at 15.
qreal scaled(qreal base, qreal zoom, qreal low, qreal high)
{
    return std::clamp(base * zoom, low, high);
}

} // namespace

std::shared_ptr<const StatementsAnswer> StatementsAnswer::fromJson(boost::json::object answer)
{
    auto held = std::make_shared<StatementsAnswer>();
    // The move comes first so that the lists point into the object this answer owns. Copying a
    // StatementsAnswer would leave the copy's lists pointing into the original.
    held->raw = std::move(answer);
    held->income = periodsOf(held->raw, "income_statements");
    held->balance = periodsOf(held->raw, "balance_sheets");
    held->cashFlow = periodsOf(held->raw, "cash_flow_statements");
    return held;
}

StatementTableMetrics StatementTableMetrics::at(qreal zoom)
{
    // The values are matched to the struct's fields by position, so a field added or moved there
    // needs the same change here.
    return {scaled(220, zoom, 160, 320), scaled(64, zoom, 52, 90), scaled(96, zoom, 70, 140),
        scaled(22, zoom, 18, 32), scaled(22, zoom, 18, 32), scaled(28, zoom, 22, 40),
        scaled(12, zoom, 8.5, 15), scaled(10, zoom, 7.5, 14), scaled(10, zoom, 7.5, 14),
        scaled(10, zoom, 6, 16), scaled(12, zoom, 8, 24), scaled(24, zoom, 16, 36)};
}

qreal StatementTableMetrics::indentOf(StatementRowType type) const
{
    if (type == StatementRowType::sub)
        return subIndent;
    if (type == StatementRowType::subIndent2)
        return subIndent2;
    return 0;
}

qreal StatementTableMetrics::rowHeight(StatementRowType type) const
{
    return type == StatementRowType::sectionHeader ? sectionRowHeight : dataRowHeight;
}

// One loader per period type, indexed by the enum's value, so a further type needs a larger array
// and another loader here.
FinancialStatementsController::FinancialStatementsController(
    OrvexApi &api, QString symbol, PeriodType periodType, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _periodType(periodType),
      _held {{periodLoader(), periodLoader()}}
{
}

FinancialStatementsController::PeriodLoader FinancialStatementsController::periodLoader()
{
    // Both loaders report through the same signal, including the one whose period type is not
    // selected.
    return PeriodLoader(*this, [this] { Q_EMIT changed(); }, {.loading = false});
}

const std::shared_ptr<const StatementsAnswer> &FinancialStatementsController::answer() const
{
    // A lasting empty pointer, so that a reference can be returned when nothing is held.
    static const std::shared_ptr<const StatementsAnswer> none;
    const auto &shown = held(_periodType).data();
    return shown ? *shown : none;
}

void FinancialStatementsController::fetchStatements()
{
    if (answer() || loading() || !_api)
        return;
    load(LoadMode::keep);
}

void FinancialStatementsController::load(LoadMode mode)
{
    // The type is captured by value, so switching the period during a load cannot send its answer
    // to the other loader.
    const PeriodType type = _periodType;
    const auto fetch = [this, type] {
        return readAnswer(endpoints::statements(*_api, _symbol, periodTypeRequest(type)),
            &StatementsAnswer::fromJson);
    };
    held(type).load(fetch, mode);
}

void FinancialStatementsController::refresh()
{
    if (loading() || !_api)
        return;
    // A refresh asks the server again rather than the response cache.
    _api->responseCache().invalidateWhere([ofSymbol = cache_policy::symbolKeys(_symbol)](
                                              const QString &key) {
        // path() leaves out the query, so entries of this symbol that differ only in their query
        // are dropped together.
        return ofSymbol(key) && QUrl(key).path().endsWith(QLatin1String("/sections/statements"));
    });
    load(LoadMode::clear);
}

void FinancialStatementsController::setSymbol(const QString &symbol)
{
    if (symbol == _symbol)
        return;
    _symbol = symbol;
    // Answers of the earlier symbol belong to no one any more.
    for (PeriodLoader &period : _held)
        period.reset();
    fetchStatements();
}

void FinancialStatementsController::setPeriodType(PeriodType type)
{
    if (type == _periodType)
        return;
    _periodType = type;
    // Signals before fetching, so an answer already held for this type shows at once; the fetch
    // then does nothing.
    Q_EMIT changed();
    fetchStatements();
}

void FinancialStatementsController::setTab(StatementTab tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    Q_EMIT layoutChanged();
}

void FinancialStatementsController::setScale(ScaleValue scale)
{
    if (scale == _scale)
        return;
    _scale = scale;
    Q_EMIT layoutChanged();
}

void FinancialStatementsController::setZoom(qreal zoom)
{
    // Rounded to tenths so that repeated steps land on the limits exactly.
    zoom = std::clamp(std::round(zoom * 10) / 10, kMinZoom, kMaxZoom);
    // A step past a limit ends here without a signal: 1.3 plus 0.1 is clamped back to 1.3.
    if (zoom == _zoom)
        return;
    _zoom = zoom;
    Q_EMIT layoutChanged();
}

void FinancialStatementsController::zoomIn()
{
    setZoom(_zoom + 0.1);
}

void FinancialStatementsController::zoomOut()
{
    setZoom(_zoom - 0.1);
}

void FinancialStatementsController::resetZoom()
{
    setZoom(1.0);
}

QString FinancialStatementsController::zoomText() const
{
    // Rounding absorbs floating-point error in the product, so 1.1 reads as 110%.
    return QString::number(std::lround(_zoom * 100)) + QLatin1Char('%');
}

} // namespace orvex

#include "moc_financial_statements_controller.cpp"
