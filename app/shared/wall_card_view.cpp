/*
 * Turns raw quote, news and date values into the strings and yes-or-no answers the wall cards
 * draw. The functions keep no state between calls: the current time comes in as an argument, and
 * missing or non-finite input yields a placeholder, an empty string or a default. Two small
 * helpers level out absent values for the other functions.
 */
#include "app/shared/wall_card_view.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/shared/relative_news_time.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

#include <cmath>

namespace orvex {

namespace {

std::optional<double> finite(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

QString signedPoints(std::optional<double> value)
{
    if (!finite(value))
        return missingFigure();
    // The sign is written by hand and the magnitude formatted apart: -0.25 gives "-" and "0.25",
    // and zero gets a plus.
    return (*value >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        + fixedDecimal(std::abs(*value), 2);
}

bool quoteChangeFalls(std::optional<double> change, std::optional<double> changePercent)
{
    // A NaN percent counts as absent, so `change` decides instead; with neither, 0 is not below 0
    // and the answer is false.
    const std::optional<double> direction = finite(changePercent) ? changePercent : finite(change);
    return direction.value_or(0) < 0;
}

std::optional<QString> safeNewsImageUri(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https")
        || !url.userInfo().isEmpty())
        return std::nullopt;
    QString host = url.host().toLower();
    // "localhost." names the same machine as "localhost".
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (!host.contains(QLatin1Char('.')) || host.endsWith(QLatin1String(".local"))
        || host == QLatin1String("localhost") || !QHostAddress(host).isNull())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QString newsMetaLine(const std::optional<QString> &symbol, const QString &source,
    const std::optional<QDateTime> &published, const QDateTime &now)
{
    QStringList parts;
    for (const QString &part :
        {symbol.value_or(QString()), source, relativeNewsTime(published, now)})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" · "));
}

QString dateCardRelative(const QDateTime &date, const QDateTime &now)
{
    // Calendar days, so that a day of 23 or 25 hours still counts as one.
    const qint64 days = now.toLocalTime().date().daysTo(date.toLocalTime().date());
    // Monday 23:30 to Tuesday 00:10 is 40 minutes but one calendar day, so it reads "Tomorrow".
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Tomorrow");
    if (days == -1)
        return QStringLiteral("Yesterday");
    if (days > 1)
        return QStringLiteral("In %1 days").arg(days);
    return QStringLiteral("%1 days ago").arg(-days);
}

QString dateCardBadge(DateCardKind kind, const std::optional<QString> &badge)
{
    if (badge)
        return badge->toUpper();
    return kind == DateCardKind::earnings ? QStringLiteral("EARNINGS") : QStringLiteral("EVENT");
}

QString dateCardWhen(
    const QDateTime &date, const std::optional<QDateTime> &now, const std::optional<QString> &label)
{
    QStringList parts;
    if (now)
        parts << dateCardRelative(date, *now);
    if (!trimmed(label).isEmpty())
        parts << trimmed(label);
    return parts.join(QStringLiteral(" · "));
}

} // namespace orvex
