/*
 * Turns stored account preferences into values a form can show, and typed or switched values into
 * ones that can be saved. A flag is found in one fixed table, read leniently with a fallback, and
 * written in the JSON type its table entry asks for. Name checks answer with a problem text and
 * threshold parsing with a number or nothing, so rejected input comes back as a result, not as an
 * exception.
 */
#include "app/settings/account_preferences_rules.h"

#include "app/models/decimal_text.h"

#include <QRegularExpression>

#include <cmath>

namespace orvex {

namespace {

constexpr PreferenceFlag kFlags[] = {
    {"filter_law_firm_news", false,
        "Hide news about securities lawsuits and investor investigations", false},
    {"market_news_morning", true, "Morning briefing", true},
    {"market_news_closing", true, "Closing briefing", true},
    {"market_news_email", true, "Email me new briefings", true},
};

constexpr qsizetype kNameLimit = 80;
constexpr double kDefaultThreshold = 5;

} // namespace

std::span<const PreferenceFlag> preferenceFlags()
{
    return kFlags;
}

const PreferenceFlag &preferenceFlag(const QString &name)
{
    for (const PreferenceFlag &flag : kFlags) {
        if (name == QLatin1String(flag.name))
            return flag;
    }
    // A reference has to be returned, so an unknown name gets the first entry, the news filter.
    return kFlags[0];
}

bool readPreferenceFlag(const boost::json::value *value, bool fallback)
{
    if (!value)
        return fallback;
    if (value->is_bool())
        return value->get_bool();
    // Numbers, JSON null, arrays and objects are not interpreted: a stored 1 gives the fallback,
    // the text "1" gives true.
    if (!value->is_string())
        return fallback;
    const QString word
        = QString::fromUtf8(value->get_string().data(), value->get_string().size()).toLower();
    if (word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("0")
        || word == QLatin1String("off"))
        return false;
    return fallback;
}

boost::json::value preferenceFlagWireValue(const PreferenceFlag &flag, bool on)
{
    if (flag.sentAsText)
        return boost::json::string(on ? "true" : "false");
    return on;
}

std::optional<QString> profileNameProblem(const QString &label, const QString &value)
{
    static const QRegularExpression allowed(QStringLiteral("^[\\p{L}\\p{M} '\u2019-]+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return label + QStringLiteral(" is required.");
    // Counts code points, not UTF-16 units, so a letter stored as a surrogate pair counts once.
    // The message repeats the limit as text and has to change with kNameLimit.
    if (trimmed.toUcs4().size() > kNameLimit)
        return label + QStringLiteral(" must be 80 characters or fewer.");
    if (!allowed.match(trimmed).hasMatch())
        return label
            + QStringLiteral(" may contain only letters, spaces, hyphens and apostrophes.");
    return std::nullopt;
}

QString thresholdText(const boost::json::value *stored)
{
    double value = kDefaultThreshold;
    if (stored && stored->is_number())
        value = stored->to_number<double>();
    if (!std::isfinite(value))
        value = kDefaultThreshold;
    // The bound keeps the cast within qint64. 5.0 becomes "5", while 2.5 goes on to
    // shortestNumber().
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return shortestNumber(value);
}

std::optional<double> parseThreshold(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // NaN would pass both range comparisons, so it is ruled out by isfinite().
    if (!ok || !std::isfinite(value) || value < 1 || value > 50)
        return std::nullopt;
    return value;
}

} // namespace orvex
