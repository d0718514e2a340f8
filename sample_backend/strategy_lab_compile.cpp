/*
 * Turns a plain-text prompt into a strategy spec by matching keywords, with no real language
 * parsing. The public entry point first tests the prompt against a table of unsupported phrases. A
 * hit returns a refusal with its reason and the spec of a fixed supported prompt; otherwise the
 * spec comes from the prompt itself. Either way the one-sentence echo is read back from the
 * finished spec, so the two cannot disagree. Nothing is stored, so the same prompt gives the same
 * result each time.
 */
#include "sample_backend/strategy_lab_runs.h"

#include "sample_backend/sample_news.h"

#include <QRegularExpression>

namespace orvex::sample {

namespace {

// Top N and the cadence a prompt names, with defaults for what it leaves out.
boost::json::object specFor(const QString &prompt)
{
    // The word boundaries skip digits joined to letters or to a longer number, so neither "500m"
    // nor "2015" matches. The first standalone number wins, whatever it counts in the sentence.
    static const QRegularExpression count(QStringLiteral("\\b(\\d{1,3})\\b"));
    const QRegularExpressionMatch match = count.match(prompt);
    // Clamping turns 0 into 1 and 250 into 100; a prompt without a matching number gets 20.
    const int topN = match.hasMatch() ? std::clamp(match.captured(1).toInt(), 1, 100) : 20;
    const bool quarterly = prompt.contains(QStringLiteral("quarter"), Qt::CaseInsensitive);
    const bool midCaps = prompt.contains(QStringLiteral("mid cap"), Qt::CaseInsensitive);
    // Matching part of a word lets "cheapest" count as "cheap". Any other wording, "fastest
    // growing" included, ranks by the second metric.
    const QString factor = prompt.contains(QStringLiteral("cheap"), Qt::CaseInsensitive)
        ? QStringLiteral("earnings_yield")
        : QStringLiteral("return_on_invested_capital");
    return {{"universe",
                {{"source", midCaps ? "mid_cap_500m" : "large_cap_2b"},
                    {"min_market_cap", midCaps ? 500000000 : 2000000000}}},
        {"ranking",
            {{"method", "weighted_rank"},
                {"factors",
                    boost::json::array {{{"metric", jsonString(factor)}, {"weight", 1.0}}}}}},
        {"eligibility", boost::json::array {}},
        {"portfolio", {{"top_n", topN}, {"weighting", "equal"}}},
        {"schedule", {{"frequency_months", quarterly ? 3 : 1}}},
        {"costs",
            {{"initial_capital", 100000}, {"slippage", {{"bps", 5}, {"model", "flat"}}},
                {"commission_per_trade", 0}, {"force_trim", false}}},
        {"backtest",
            {{"start", "2015-01-01"}, {"end", "2024-12-31"}, {"holdout_last_years", 2},
                {"benchmarks", boost::json::array {"Market index", "Equal weight"}}}},
        {"compile",
            {{"substitutions", boost::json::array {}},
                {"assumptions", boost::json::array {"Rebalances trade at the next day's close."}},
                {"rejected_clauses", boost::json::array {}}}}};
}

QString echoFor(const boost::json::object &spec)
{
    // These reads throw if a key is missing or holds another JSON kind, so specFor must keep the
    // paths and store both numbers as integers.
    const qint64 topN = spec.at("portfolio").at("top_n").as_int64();
    const qint64 months = spec.at("schedule").at("frequency_months").as_int64();
    // "Buy the 10 cheapest large caps quarterly" becomes "Hold the top 10 names by earnings_yield,
    // rebalanced every 3 months."
    return QStringLiteral("Hold the top %1 names by %2, rebalanced every %3 month%4.")
        .arg(topN)
        .arg(QString::fromUtf8(
            spec.at("ranking").at("factors").at(0).at("metric").as_string().c_str()))
        .arg(months)
        .arg(months == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

SampleCompile sampleStrategyCompile(const QString &prompt)
{
    // The first matching row supplies the reason, so order matters when a prompt hits several. The
    // first pattern needs whole words, which keeps "put" from matching "computer"; the other two
    // also match inside longer words.
    static const QList<QPair<QRegularExpression, QString>> unsupported
        = {{QRegularExpression(QStringLiteral("\\boptions?\\b|\\bcalls?\\b|\\bputs?\\b"),
                QRegularExpression::CaseInsensitiveOption),
               QStringLiteral("Options are not supported; the lab back-tests stock portfolios.")},
            {QRegularExpression(QStringLiteral("intraday|minute|hourly"),
                 QRegularExpression::CaseInsensitiveOption),
                QStringLiteral("Intraday data is not available; the lab uses daily closes.")},
            {QRegularExpression(QStringLiteral("leverage|margin|short sell|shorting"),
                 QRegularExpression::CaseInsensitiveOption),
                QStringLiteral("Leverage and short positions are not supported.")}};
    for (const auto &[pattern, reason] : unsupported) {
        if (pattern.match(prompt).hasMatch()) {
            // This text must itself pass the table above, because the run-closest route compiles
            // it as a new prompt.
            const QString closest = QStringLiteral("Buy the 20 highest quality large caps monthly");
            const boost::json::object spec = specFor(closest);
            return {false, spec, echoFor(spec), reason, closest};
        }
    }
    const boost::json::object spec = specFor(prompt);
    return {true, spec, echoFor(spec), {}, {}};
}

} // namespace orvex::sample
