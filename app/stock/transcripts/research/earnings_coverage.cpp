/*
 * Words the source coverage of an earnings event and loads that coverage from the backend. The
 * free functions turn the answer's fields into labels, a title and reason lines, with fallbacks
 * for absent or unknown values. The loader keeps the current event, its answer and the loading and
 * failed flags, and emits changed() after updating them. Each load takes a new generation number,
 * and a result counts only while its number is still the current one.
 */
#include "app/stock/transcripts/research/earnings_coverage.h"

#include "app/core/endpoints/transcript_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/stock/transcripts/research/research_run.h"
#include "base/task_runner.h"

namespace orvex {

namespace tr = transcript_research;

namespace earnings_coverage {

StateStyle stateStyle(const QString &state)
{
    if (state == u"available")
        return {&positive, 0xE15A, QStringLiteral("Available")};
    if (state == u"pending")
        return {&accent, 0xE556, QStringLiteral("Pending")};
    if (state == u"mismatch")
        return {&negative, 0xF02A0, QStringLiteral("Mismatch")};
    if (state == u"ambiguous")
        return {&warningAmber, 0xE30B, QStringLiteral("Ambiguous"), true};
    if (state == u"unindexed")
        return {&warningAmber, 0xF134, QStringLiteral("Not indexed")};
    // Unknown and empty states end up here too, shown as missing.
    return {&negative, 0xE518, QStringLiteral("Missing")};
}

QString kindLabel(const QString &kind)
{
    if (kind == u"transcript")
        return QStringLiteral("Call transcript");
    if (kind == u"release")
        return QStringLiteral("Original release");
    if (kind == u"filing")
        return QStringLiteral("Periodic filing");
    if (kind == u"income_statement")
        return QStringLiteral("Income statement");
    if (kind == u"balance_sheet")
        return QStringLiteral("Balance sheet");
    if (kind == u"cash_flow")
        return QStringLiteral("Cash flow");
    return kind;
}

QString title(const json::Object &coverage, int year, int quarter)
{
    QString text = QStringLiteral("Sources for %1 Q%2").arg(year).arg(quarter);
    const QString end = tr::text(coverage, "period_end");
    if (!end.isEmpty())
        text += QStringLiteral(" · period ended ") + end;
    return text;
}

// Only an explicit false counts as not aligned; an absent, null or non-boolean field gives true.
bool aligned(const json::Object &coverage)
{
    const json::Value *value = coverage.if_contains("aligned");
    return !(value && value->is_bool() && !value->get_bool());
}

// One line for each source that states a reason, in the answer's order, such as "Cash flow: "
// followed by the reason.
QStringList reasonLines(const json::Object &coverage)
{
    QStringList lines;
    for (const json::Value &source : tr::objects(coverage, "sources")) {
        const QString reason = tr::text(source.as_object(), "reason");
        if (!reason.isEmpty())
            lines << kindLabel(tr::text(source.as_object(), "kind")) + QStringLiteral(": ")
                    + reason;
    }
    return lines;
}

} // namespace earnings_coverage

EarningsCoverageLoader::EarningsCoverageLoader(OrvexApi &api, QObject *parent)
    : QObject(parent), _api(&api)
{
}

EarningsCoverageLoader::~EarningsCoverageLoader()
{
    ++_generation;
}

void EarningsCoverageLoader::setEvent(const QString &symbol, int year, int quarter)
{
    // Repeating the current event does nothing, even after a failed load. The generation test lets
    // the very first call through, even if its arguments equal the initial fields.
    if (symbol == _symbol && year == _year && quarter == _quarter && _generation > 0)
        return;
    _symbol = symbol;
    _year = year;
    _quarter = quarter;
    // The old answer belongs to another event, so it goes before load() announces the change.
    _coverage.reset();
    load();
}

void EarningsCoverageLoader::load()
{
    // Makes earlier requests stale: if load 1 is still waiting when load 2 starts, its late answer
    // or error finds 1 != 2 and is dropped, leaving the flags to load 2.
    const int generation = ++_generation;
    _loading = true;
    _failed = false;
    emit changed();
    spawn(this, loadTask(generation), [this, generation](std::exception_ptr) {
        if (generation != _generation)
            return;
        _failed = true;
        _loading = false;
        emit changed();
    });
}

QCoro::Task<> EarningsCoverageLoader::loadTask(int generation)
{
    // The exception ends in the handler that load() gives to spawn, so this shows as an ordinary
    // failed load.
    if (!_api)
        throw std::runtime_error("The backend client is gone.");
    // The loader may be destroyed while the request is waiting. `self` is therefore taken before
    // the await and tested first afterwards, ahead of any access to a member.
    QPointer<EarningsCoverageLoader> self(this);
    auto asking = endpoints::getEarningsEventCoverage(*_api, _symbol, _year, _quarter);
    const json::Object answer = co_await std::move(asking);
    if (!self || generation != _generation)
        co_return;
    _coverage = answer;
    _loading = false;
    emit changed();
}

} // namespace orvex

#include "moc_earnings_coverage.cpp"
