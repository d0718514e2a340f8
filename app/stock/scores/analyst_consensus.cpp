/*
 * Turns analyst ratings and price targets into words, colours and track positions, and loads the
 * data behind them. The helpers in `consensus` keep no state; the card calls them while it builds
 * its widgets. A load runs two requests side by side and joins them into one `ConsensusAnswer`, in
 * which only a failed snapshot fails the whole. The controller copies the changes out of that
 * answer into its own fields, while the snapshot stays with `_load`.
 */
#include "app/stock/scores/analyst_consensus.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace consensus {

QString consensusLabel(const AnalystRatings &ratings)
{
    if (ratings.consensus())
        return *ratings.consensus();
    const qint64 total = ratings.total();
    if (total == 0)
        return QStringLiteral("—");
    const auto counts = ratings.counts();
    // Weights run from 5 for strong buy to 1 for strong sell. With counts 4, 3, 3, 0, 0 and a
    // total of 10 the score is 41 / 10 = 4.1, a "Buy".
    const double score
        = double(5 * counts[0] + 4 * counts[1] + 3 * counts[2] + 2 * counts[3] + counts[4])
        / double(total);
    if (score >= 4.5)
        return QStringLiteral("Strong Buy");
    if (score >= 3.5)
        return QStringLiteral("Buy");
    if (score >= 2.5)
        return QStringLiteral("Hold");
    if (score >= 1.5)
        return QStringLiteral("Sell");
    return QStringLiteral("Strong Sell");
}

ColorGetter labelColor(const QString &label)
{
    const QString lower = label.toLower();
    if (lower.contains(QLatin1String("buy")))
        return &positive;
    if (lower.contains(QLatin1String("sell")))
        return &negative;
    return &ink;
}

QString shortDate(const QDateTime &time)
{
    // The local date can differ from the UTC one: 23:30 UTC on Mar 4 reads "Mar 5" at UTC+2. The C
    // locale keeps month names English whatever the user's locale.
    const QDate day = time.toLocalTime().date();
    return QLocale::c().monthName(day.month(), QLocale::ShortFormat) + QLatin1Char(' ')
        + QString::number(day.day());
}

QString signedPercent(double value)
{
    // The sign is written by hand, so the number goes in without its own: -4.56 becomes "-" and
    // "4.6%".
    return (value >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        + QString::number(std::abs(value), 'f', 1) + QStringLiteral("%");
}

QString targetText(double value)
{
    const bool whole = value == std::floor(value);
    return QStringLiteral("$") + QString::number(value, 'f', whole ? 0 : 2);
}

std::optional<double> changePercent(const PriceTargetChange &change)
{
    const auto &prior = change.previousPriceTarget();
    const auto &target = change.priceTarget();
    // A zero prior would divide by zero. Otherwise 120 to 150 gives 30 / 120 * 100 = 25.
    if (!prior || !target || *prior == 0 || *prior == *target)
        return std::nullopt;
    return (*target - *prior) / *prior * 100;
}

namespace {

QColor towardSurface(const QColor &from)
{
    const QColor to = surface();
    // Moves a channel 45% of the way to the surface: 0.2 toward 1.0 gives 0.56.
    const auto mix = [](double a, double b) { return a + (b - a) * 0.45; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())),
        float(mix(from.greenF(), to.greenF())), float(mix(from.blueF(), to.blueF())),
        float(mix(from.alphaF(), to.alphaF())));
}

} // namespace

QColor buyColor()
{
    return towardSurface(positive());
}
QColor sellColor()
{
    return towardSurface(negative());
}

ColorGetter bucketColor(int bucket)
{
    // Holds getters, not colours, so a caller reads the palette when it paints. The order matches
    // the rating counts.
    static constexpr ColorGetter colors[] {
        &positive, &buyColor, &neutralGrey, &sellColor, &negative};
    return colors[std::clamp(bucket, 0, 4)];
}

double TrackGeometry::x(double value) const
{
    // Needs `hi` above `lo`, which `trackGeometry` sets up before it calls this. Values outside
    // the range land on the nearer end.
    return std::clamp((value - lo) / (hi - lo), 0.0, 1.0) * width;
}

TrackGeometry trackGeometry(
    const PriceTargetRange &range, std::optional<double> price, double width)
{
    TrackGeometry track;
    track.width = width;
    const bool validPrice = price && std::isfinite(*price) && *price > 0;
    QList<double> values;
    for (const auto &value :
        {range.targetLow(), range.targetHigh(), range.targetMedian(), range.targetConsensus()}) {
        if (value)
            values.append(*value);
    }
    if (validPrice)
        values.append(*price);
    // Without values there is no scale: the positions stay unset, and the searches below would
    // have no element to read.
    if (values.isEmpty())
        return track;
    double lo = *std::min_element(values.cbegin(), values.cend());
    double hi = *std::max_element(values.cbegin(), values.cend());
    // Equal values would leave a zero span to divide by. A lone 150 gets 149 to 151 and so lands
    // mid-track.
    if (hi - lo < 0.0001) {
        lo -= 1;
        hi += 1;
    }
    const double pad = (hi - lo) * 0.04;
    // Both ends must be set before the first `x()` call. Targets of 100 and 200 give 96 to 204, so
    // on a 540 track the band starts at 20 and is 500 wide.
    track.lo = lo - pad;
    track.hi = hi + pad;
    if (range.targetLow() && range.targetHigh()) {
        track.bandLeft = track.x(*range.targetLow());
        // A narrow band still gets 4 px; the inner `max` keeps the clamp's bounds in order on a
        // track under 4 px.
        track.bandWidth
            = std::clamp(track.x(*range.targetHigh()) - *track.bandLeft, 4.0, std::max(4.0, width));
    }
    if (range.targetMedian())
        track.medianX = track.x(*range.targetMedian());
    if (range.targetConsensus())
        track.consensusX = track.x(*range.targetConsensus());
    if (validPrice) {
        const double at = track.x(*price);
        track.priceX = at;
        constexpr double slot = 104;
        // The slot is centred on the price until it meets an end of the track. With the price at
        // 20 it stays at 0, and the label moves to 20 / 104 * 2 - 1, about -0.62.
        track.slotLeft = std::clamp(at - slot / 2, 0.0, std::max(0.0, width - slot));
        track.labelAlignment
            = width <= slot ? 0.0 : std::clamp((at - *track.slotLeft) / slot * 2 - 1, -1.0, 1.0);
    }
    return track;
}

} // namespace consensus

namespace {

// The recent changes, or none when the request or its answer fails.
QCoro::Task<std::optional<QList<PriceTargetChange>>> loadChanges(
    QPointer<OrvexApi> api, QString symbol, std::function<QDateTime()> now)
{
    try {
        QCoro::Task<boost::json::object> request = endpoints::getPriceTargetNews(*api, symbol);
        const boost::json::object answer = co_await std::move(request);
        const boost::json::value *list = answer.if_contains("price_target_news");
        co_return PriceTargetChange::parseRecent(list ? *list : boost::json::value(), now());
    } catch (...) {
        // The failure ends here as an empty result, so it can't fail the snapshot's load.
        co_return std::nullopt;
    }
}

// The snapshot with the changes: the answer waits for both, and the snapshot's failure is the
// load's.
QCoro::Task<ConsensusAnswer> loadConsensus(
    QPointer<OrvexApi> api, QString symbol, std::function<QDateTime()> now)
{
    // A QCoro task starts at once, so this request is already under way when the snapshot's
    // begins.
    QCoro::Task<std::optional<QList<PriceTargetChange>>> changes = loadChanges(api, symbol, now);
    std::optional<ConsensusSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        QCoro::Task<boost::json::object> request = endpoints::getStockConsensus(*api, symbol);
        const boost::json::object answer = co_await std::move(request);
        snapshot = ConsensusSnapshot::fromJson(answer);
    } catch (...) {
        // Kept for later because `co_await` isn't allowed inside a catch block, and the changes
        // are still to be awaited.
        failure = std::current_exception();
    }
    std::optional<QList<PriceTargetChange>> recent = co_await std::move(changes);
    if (failure)
        std::rethrow_exception(failure);
    co_return ConsensusAnswer {*snapshot, std::move(recent)};
}

} // namespace

AnalystConsensusController::AnalystConsensusController(
    OrvexApi &api, QString symbol, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _now(std::move(now)),
      _load(*this, [this] { Q_EMIT changed(); }, {.landed = [this](const ConsensusAnswer &answer) {
          _changes = answer.changes.value_or(QList<PriceTargetChange>());
          // Tells a failed request from an empty list, since both leave `_changes` empty.
          _changesFailed = !answer.changes;
      }})
{
}

void AnalystConsensusController::load()
{
    _load.load([this] { return loadConsensus(_api, _symbol, _now); }, LoadMode::replace);
}

void AnalystConsensusController::setSymbol(const QString &symbol)
{
    if (symbol == _symbol)
        return;
    // Must come before `load()`, which passes `_symbol` on to the requests.
    _symbol = symbol;
    load();
}

int AnalystConsensusController::newCount() const
{
    // `_changes` is a separate field, so without this check it could be counted with no snapshot
    // held.
    if (!_load.data())
        return 0;
    const QDateTime at = _now();
    return int(std::count_if(_changes.cbegin(), _changes.cend(),
        [&](const PriceTargetChange &change) { return change.isNew(at); }));
}

std::optional<ConsensusSnapshot> AnalystConsensusController::snapshot() const
{
    if (!_load.data())
        return std::nullopt;
    return _load.data()->snapshot;
}

} // namespace orvex

#include "moc_analyst_consensus.cpp"
