/*
 * Works out what the upcoming rail shows without touching widgets. upcomingRailEntries walks the
 * cards once in the given order and emits headers and rows that refer to cards by index. The
 * label, title and detail functions are then asked per card for the text. Nothing is sorted or
 * grouped, so the caller's order decides how often a day header appears.
 */
#include "app/dashboard/upcoming_rail_entries.h"

#include "app/dashboard/dashboard_dates.h"
#include "app/models/reading_rules.h"

#include <QSet>

namespace orvex {

namespace {

// The day is compared as the raw text in the payload, so two spellings of one date count as
// different days.
std::optional<QString> dayOf(const DashboardCard &card)
{
    return json::stringAt(card.payload, "date");
}

// `base`, or the first of base-2, base-3 … that the column has not used yet.
QString unusedKey(const QString &base, QSet<QString> &used)
{
    // With "a" and "a-2" already used, the loop tries "a-2", then settles on "a-3". The result is
    // added to the set so that the next call for the same base moves on.
    QString key = base;
    for (int repeat = 2; used.contains(key); ++repeat)
        key = base + QStringLiteral("-%1").arg(repeat);
    used.insert(key);
    return key;
}

} // namespace

QList<UpcomingRailEntry> upcomingRailEntries(const QList<DashboardCard> &cards)
{
    QList<UpcomingRailEntry> entries;
    // Headers and rows share one set, because a card id that starts with "day-" could otherwise
    // produce the key of a header.
    QSet<QString> used;
    std::optional<QString> lastDay;
    for (qsizetype at = 0; at < cards.size(); ++at) {
        const std::optional<QString> day = dayOf(cards[at]);
        // A card without a date opens no header and joins the day above it. For the days A, none,
        // A, B, A the headers come before the first, fourth and fifth cards, and the last one's
        // key ends in "-2".
        if (day && day != lastDay) {
            entries.append({UpcomingRailEntry::Kind::day,
                unusedKey(QStringLiteral("dashboard-upcoming-day-") + *day, used), at,
                entries.isEmpty()});
        }
        if (day)
            lastDay = day;
        // The emptiness test runs before the append, so "first" is true for the opening entry of
        // the column alone. A row that follows its own header gets false.
        entries.append({UpcomingRailEntry::Kind::row,
            unusedKey(QStringLiteral("dashboard-upcoming-") + cards[at].id, used), at,
            entries.isEmpty()});
    }
    return entries;
}

QString upcomingDayLabel(const DashboardCard &card)
{
    const std::optional<qint64> days
        = json::roundedInteger(json::number(card.payload, "days_until"));
    // An absent count equals neither 0 nor 1, so it falls through to the date, as do days already
    // past and those further ahead.
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Tomorrow");
    const json::Value *date = json::find(card.payload, "date");
    // The raw date text is the second choice and an empty label the last, so a header can be built
    // from any payload.
    return shortDate(date).value_or(dayOf(card).value_or(QString()));
}

QString upcomingRowTitle(const DashboardCard &card)
{
    const QString symbol = card.symbol.value_or(QString());
    if (!symbol.isEmpty() && card.kind == u"earnings_upcoming")
        return symbol + QStringLiteral(" earnings");
    if (!symbol.isEmpty() && card.kind == u"ex_dividend")
        return symbol + QStringLiteral(" ex-dividend");
    return card.title;
}

std::optional<QString> upcomingRowDetail(const DashboardCard &card)
{
    // The session label wins over the body for earnings. If there is none, the card goes on to the
    // general rule below.
    if (card.kind == u"earnings_upcoming") {
        if (auto session = earningsSessionLabel(json::find(card.payload, "session")))
            return session;
    }
    // An empty body counts as no detail, which lets the rail leave out the second line.
    if (card.body && !card.body->isEmpty())
        return card.body;
    return std::nullopt;
}

} // namespace orvex
