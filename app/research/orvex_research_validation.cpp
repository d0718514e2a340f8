/*
 * Checks the arguments of research calls and reports a bad one as OrvexResearchArgumentError with
 * the parameter's name and the value. The UUID check also exists as a plain yes-or-no test, on
 * which the throwing one is built; the last function returns the cleaned header text as well.
 */
#include "app/research/orvex_research_validation.h"

#include "app/research/orvex_research_errors.h"

#include <algorithm>

namespace orvex {

namespace {

bool isLowerHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

bool isValidOrvexResearchUuid(const QString &value)
{
    if (value.size() != 36)
        return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The positions follow from the groups 8-4-4-4-12: 8, then 8+1+4 = 13, 18 and 23, for 36
        // characters in total.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? value[i] != u'-' : !isLowerHex(value[i]))
            return false;
    }
    return true;
}

void validateOrvexResearchUuid(const QString &value, const QString &name)
{
    if (!isValidOrvexResearchUuid(value))
        throw OrvexResearchArgumentError(
            QStringLiteral("Must be a lowercase canonical UUID."), name, value);
}

void validateOrvexResearchIdempotencyKey(const QString &key)
{
    // std::all_of is true for an empty range, so the empty key needs its own test below.
    const bool visible = std::all_of(
        key.begin(), key.end(), [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
    if (key.isEmpty() || key.size() > 200 || !visible)
        throw OrvexResearchArgumentError(
            QStringLiteral("Idempotency-Key must be 1..200 visible ASCII characters (0x21..0x7E)."),
            QStringLiteral("idempotencyKey"), key);
}

void validateOrvexResearchEventCursor(qint64 after)
{
    if (after < 0)
        throw OrvexResearchArgumentError(QStringLiteral("Must be non-negative."),
            QStringLiteral("after"), QString::number(after));
}

std::optional<QString> orvexResearchLastEventIdHeader(const std::optional<QString> &lastEventId)
{
    const QString trimmed = lastEventId.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // QChar::isDigit also accepts digits of other scripts, hence the ASCII bound. Signs fail here
    // too, although toLongLong would read "-5" or "+5".
    const bool digits = std::all_of(
        trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    // This catches digits beyond qint64: 9223372036854775807 fits, 9223372036854775808 does not.
    bool fits = false;
    trimmed.toLongLong(&fits);
    if (!digits || !fits)
        throw OrvexResearchArgumentError(QStringLiteral("Must be a non-negative integer string."),
            QStringLiteral("lastEventId"), *lastEventId);
    // The text goes back as written, not renumbered: " 007 " gives "007".
    return trimmed;
}

} // namespace orvex
