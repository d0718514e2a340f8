/*
 * Formats durations and instants for a report and reads string lists from its JSON. The functions
 * are independent of each other and report unusable input through their result: an empty text, an
 * empty list or "Unknown".
 */
#include "app/research/report/orvex_research_report_format.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

namespace {

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool isAfterEpoch(const QDateTime &instant)
{
    return instant.isValid() && instant.toMSecsSinceEpoch() > 0;
}

} // namespace

QString formatOrvexResearchElapsed(std::chrono::microseconds duration)
{
    if (duration.count() < 0)
        return {};
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const qint64 hours = seconds / 3600;
    // Fractions of a second are dropped, and so are the seconds once there is a full hour: 3725 s
    // reads "1h 02m", 65 s reads "1m 05s".
    const qint64 minutes = seconds % 3600 / 60;
    if (hours > 0)
        return QString::number(hours) + QStringLiteral("h ") + twoDigits(minutes) + u'm';
    return QString::number(minutes) + QStringLiteral("m ") + twoDigits(seconds % 60) + u's';
}

QString formatOrvexResearchInstantUtc(const QString &text, const std::optional<QDateTime> &instant)
{
    std::optional<QDateTime> shown;
    // An instant at or before the epoch counts as not set, so the text is parsed instead. The
    // parsed time has to pass the same test below.
    if (instant && isAfterEpoch(*instant))
        shown = instant;
    else if (!text.isEmpty())
        shown = research::asNullableUtcTime(text);
    if (!shown || !isAfterEpoch(*shown))
        return QStringLiteral("Unknown");
    return shown->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
}

QStringList orvexResearchStringListFromMap(const json::Object &map, std::string_view key)
{
    QStringList texts;
    const json::Value *value = research::at(map, key);
    if (!value || !value->is_array())
        return texts;
    for (const json::Value &item : value->get_array()) {
        // Items that are empty or not strings are left out, so positions in the list may differ
        // from those in the array.
        if (item.is_string() && !item.get_string().empty())
            texts.append(json::toQString(item.get_string()));
    }
    return texts;
}

} // namespace orvex
