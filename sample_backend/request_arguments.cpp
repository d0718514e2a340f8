/*
 * Turns text from query items and path segments into range-checked whole numbers. queryNumber and
 * pathNumber both pass their text to wholeNumber, so one set of form and range rules serves both.
 */
#include "sample_backend/request_arguments.h"

#include <algorithm>
#include <limits>

namespace orvex::sample {

std::optional<qint64> wholeNumber(QStringView text, qint64 min, qint64 max, OutOfRange outOfRange)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.sliced(1) : text;
    // Checked by hand because toLongLong would also take a leading "+" or surrounding spaces. An
    // empty text and a lone "-" end here too.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return std::nullopt;
    bool fits = false;
    qint64 value = text.toLongLong(&fits);
    // Only overflow can fail after the digit check, so the sign tells which end was passed: twenty
    // nines become the qint64 maximum, which Clamp then brings down to `max`.
    if (!fits)
        value = negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    if (outOfRange == OutOfRange::Clamp)
        return std::clamp(value, min, max);
    if (!fits || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<qint64> queryNumber(const HttpRequest &request, const QString &key, qint64 fallback,
    qint64 min, qint64 max, OutOfRange outOfRange)
{
    const QUrlQuery query = request.query();
    // A key that is present with an empty value does not get the fallback; wholeNumber refuses it.
    if (!query.hasQueryItem(key))
        return fallback;
    return wholeNumber(query.queryItemValue(key, QUrl::FullyDecoded), min, max, outOfRange);
}

std::optional<qint64> pathNumber(
    const HttpRequest &request, const QString &key, qint64 min, qint64 max)
{
    return wholeNumber(request.params.value(key), min, max);
}

HttpResponse badQuery(const QString &key)
{
    return HttpResponse::error(400, QStringLiteral("The value of \"%1\" is not valid.").arg(key),
        QStringLiteral("invalid_query"));
}

} // namespace orvex::sample
