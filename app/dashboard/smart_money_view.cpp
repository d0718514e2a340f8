/*
 * Turns the JSON payloads of four kinds of dashboard card into plain view values: a badge icon
 * with its colour, an optional pill, a few rows and a footer. The four public view functions
 * follow one path: settle the pill from counts or text in the payload, read the card's list
 * through entries(), build a row per kept entry, then write the footer. A value that is absent
 * ends as a fallback text, a zero count or a part left out, so a sparse payload still yields a
 * view. Nothing is stored between calls; the result depends on the card alone.
 */
#include "app/dashboard/smart_money_view.h"

#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_dates.h"
#include "app/models/decimal_text.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace orvex {

namespace {

// The cut to this many rows happens in entries(), after the full length has been noted, so
// changing it alters the rows but not the totals in the footers.
constexpr qsizetype kShownRows = 5;

std::optional<QString> textValue(const json::Object &object, std::string_view key)
{
    return json::nonEmptyText(json::find(object, key));
}

// The fallback stands in whenever textValue gives nothing, so callers get a string they can show
// without a further check.
QString textOr(const json::Object &object, std::string_view key, const QString &fallback)
{
    return textValue(object, key).value_or(fallback);
}

// Counts arrive as numbers; they are read to the nearest whole number.
std::optional<qint64> count(const json::Object &object, std::string_view key)
{
    const std::optional<double> value = json::number(object, key);
    if (!value)
        return std::nullopt;
    // Rounds halves away from zero, so 2.5 gives 3. The clamp comes before the cast because
    // converting a double beyond the range of qint64 is undefined; 9.0e15 also lies below 2^53,
    // where doubles still hold each whole number exactly.
    return qint64(std::clamp(std::round(*value), -9.0e15, 9.0e15));
}

// Only exactly one takes the singular: 1 gives "1 analyst action", 0 gives "0 analyst actions".
// The plural is a plain "s", so the noun passed in must form its plural that way.
QString counted(qint64 n, const QString &noun)
{
    return QString::number(n) + u' ' + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

// The kind's list, and how many entries it holds before only the first ones are kept.
struct Entries {
    QList<json::Object> shown;
    qint64 total;
};

Entries entries(const DashboardCard &card, std::string_view key)
{
    QList<json::Object> all = payloadRows(json::find(card.payload, key));
    // Taken before the cut below; read afterwards it could not exceed kShownRows and the footers
    // would undercount.
    const qint64 total = all.size();
    // Without the minimum, resize would lengthen a shorter list with empty objects, and each of
    // those would become a row made of fallbacks.
    all.resize(std::min(all.size(), kShownRows));
    return {all, total};
}

// Joins the prefix, card id and position, so "guru-move", id "7" and index 0 give
// "dashboard-guru-move-7-0". The key follows the position in the list and not the entry itself.
QString rowKey(const char *prefix, const DashboardCard &card, qsizetype index)
{
    return QStringLiteral("dashboard-%1-%2-%3").arg(QLatin1String(prefix), card.id).arg(index);
}

// The lead is joined straight to the date, so it must bring its own trailing space. Without a date
// the whole phrase is dropped, which keeps a bare "latest" out of the footer.
std::optional<QString> latestDay(const DashboardCard &card, const char *lead, const char *key)
{
    const std::optional<QString> day = shortDate(json::find(card.payload, key));
    if (!day)
        return std::nullopt;
    return QLatin1String(lead) + *day;
}

// Positive for the kinds that add, negative for those that take away, muted for the rest.
ColorGetter toneOf(const QString &kind, std::initializer_list<const char *> rising,
    std::initializer_list<const char *> falling)
{
    // The comparison is exact and case-sensitive: "Upgrade" would match neither list of lower-case
    // names and come out muted.
    const auto named = [&](const char *name) { return kind == QLatin1String(name); };
    if (std::any_of(rising.begin(), rising.end(), named))
        return &positive;
    if (std::any_of(falling.begin(), falling.end(), named))
        return &negative;
    return &muted;
}

// For a grade change the text falls back in steps: both grades ("Hold → Buy"), the new grade
// alone, then the bare word. A previous grade without a new one counts as unknown. Every other
// type, an empty one included, is treated as a change of price target.
QString analystDetail(const json::Object &action, const QString &type)
{
    if (type == u"upgrade" || type == u"downgrade") {
        const std::optional<QString> before = textValue(action, "previous_grade");
        const std::optional<QString> after = textValue(action, "new_grade");
        if (before && after)
            return *before + QStringLiteral(" → ") + *after;
        if (after)
            return *after;
        return type == u"upgrade" ? QStringLiteral("Upgrade") : QStringLiteral("Downgrade");
    }
    // Both targets are needed for the arrow form; with one of them missing the row says only that
    // the target changed, and the known figure is not shown.
    const std::optional<double> before = json::number(action, "previous_target");
    const std::optional<double> after = json::number(action, "target");
    if (before && after)
        return u'$' + fixedDecimal(*before, 2) + QStringLiteral(" → $") + fixedDecimal(*after, 2);
    return QStringLiteral("Target changed");
}

// Grade changes show a word because they have no percentage to show; other types show the signed
// change, or an empty text when the payload has none.
QString analystWhat(const json::Object &action, const QString &type)
{
    if (type == u"upgrade")
        return QStringLiteral("Upgrade");
    if (type == u"downgrade")
        return QStringLiteral("Downgrade");
    const std::optional<double> change = json::number(action, "change_percent");
    return change ? signedPercent(*change) : QString();
}

QString guruWhat(const json::Object &move, const QString &action)
{
    if (action == u"opened")
        return QStringLiteral("Opened");
    if (action == u"exited")
        return QStringLiteral("Exited");
    // Only a resized holding reads change_percent. When it is absent the direction is still
    // visible, since guruMoveView picks the row's colour from the action itself.
    if (action == u"increased" || action == u"decreased") {
        const std::optional<double> change = json::number(move, "change_percent");
        return change ? signedPercent(*change) : QStringLiteral("Resized");
    }
    return QStringLiteral("Changed");
}

// A side outside the three known ones reads as "traded". That case and "exchange" are also the
// ones toneOf leaves muted in congressTradeView.
QString congressVerb(const QString &side)
{
    if (side == u"buy")
        return QStringLiteral("bought");
    if (side == u"sell")
        return QStringLiteral("sold");
    if (side == u"exchange")
        return QStringLiteral("exchanged");
    return QStringLiteral("traded");
}

// An absent kind becomes an empty string, which equals none of the names compared with it, so the
// entry takes the default wording and the muted tone.
QString kindOf(const json::Object &entry, std::string_view key)
{
    return json::stringAt(entry, key).value_or(QString());
}

} // namespace

QString smartMoneyAmount(double amount)
{
    // The size is chosen and written from the magnitude, with the sign put before the dollar, so
    // -2,500,000 gives "-$2.5M".
    const double magnitude = std::abs(amount);
    const QString sign = amount < 0 ? QStringLiteral("-$") : QStringLiteral("$");
    // Billions begin a little below 1e9: 999,950,000 divided by 1e6 is 999.95, which one decimal
    // could round up to "1000.0M". From here on it is written as "$1.0B".
    if (magnitude >= 999'950'000)
        return sign + fixedDecimal(magnitude / 1e9, 1) + u'B';
    // The same step for thousands, which have no decimals: 999,500 would be 999.5 and could round
    // up to "1000K", so it is shown in millions instead. This limit must change with the number of
    // decimals used below it.
    if (magnitude >= 999'500)
        return sign + fixedDecimal(magnitude / 1e6, 1) + u'M';
    if (magnitude >= 1'000)
        return sign + fixedDecimal(magnitude / 1e3, 0) + u'K';
    return sign + fixedDecimal(magnitude, 0);
}

// The sign is written by hand and the digits come from the absolute value, so a minus cannot
// appear twice. Zero takes the plus sign.
QString signedPercent(double value)
{
    return (value >= 0 ? u'+' : u'-') + wholeOrOneDecimal(std::abs(value)) + u'%';
}

SmartMoneyView analystActionView(const DashboardCard &card)
{
    const json::Object &payload = card.payload;
    // An absent count adds nothing, so a payload with only "target_raises" of 2 gives a rising
    // total of 2.
    const qint64 rising
        = count(payload, "upgrades").value_or(0) + count(payload, "target_raises").value_or(0);
    const qint64 falling
        = count(payload, "downgrades").value_or(0) + count(payload, "target_cuts").value_or(0);
    // "Mixed" is the starting value and stays when both directions occur, and also when neither
    // count is above zero. Only a one-sided card replaces it: 3 rising and 0 falling is
    // "Positive", 3 and 1 remains "Mixed".
    SmartMoneyPill pill {QStringLiteral("Mixed"), &warningAmber,
        QStringLiteral("dashboard-analyst-direction-") + card.id};
    if (rising > 0 && falling == 0)
        pill = {QStringLiteral("Positive"), &positive, pill.key};
    else if (falling > 0 && rising == 0)
        pill = {QStringLiteral("Negative"), &negative, pill.key};

    // The badge borrows the pill's colour, so the pill must be settled before the view is built.
    SmartMoneyView view {0xF045, pill.color, pill, {}, {}};
    const Entries actions = entries(card, "actions");
    for (qsizetype i = 0; i < actions.shown.size(); ++i) {
        const json::Object &action = actions.shown[i];
        const QString type = kindOf(action, "type");
        view.rows.append({textValue(action, "firm")
                              .value_or(textOr(action, "analyst", QStringLiteral("Analyst"))),
            analystDetail(action, type), analystWhat(action, type),
            toneOf(type, {"upgrade", "target_raise"}, {"downgrade", "target_cut"}),
            rowKey("analyst-action", card, i)});
    }
    // The payload's own count is preferred; otherwise the full length of the list is used. A list
    // of 8 without "action_count" says 8 analyst actions above five rows.
    QStringList footer {counted(count(payload, "action_count").value_or(actions.total),
                            QStringLiteral("analyst action"))
        + QStringLiteral(" this week")};
    if (const std::optional<QString> latest = latestDay(card, "latest ", "window_end"))
        footer.append(*latest);
    view.footer = detailLine(footer);
    return view;
}

SmartMoneyView guruMoveView(const DashboardCard &card)
{
    SmartMoneyView view {0xF06A1, &accent, {}, {}, {}};
    // The pill needs a quarter to name, so without one the card has no pill. The badge keeps the
    // accent colour either way.
    if (const std::optional<QString> quarter = textValue(card.payload, "quarter"))
        view.pill = SmartMoneyPill {*quarter + QStringLiteral(" 13F"), &accent,
            QStringLiteral("dashboard-guru-quarter-") + card.id};
    const Entries moves = entries(card, "moves");
    for (qsizetype i = 0; i < moves.shown.size(); ++i) {
        const json::Object &move = moves.shown[i];
        const QString action = kindOf(move, "action");
        const std::optional<QString> shortName = textValue(move, "short_name");
        const std::optional<QString> guru = textValue(move, "guru");
        // A short name leads the row and moves the full name to the detail text. Without a short
        // name the full name leads and the detail stays empty, so the same name is not shown
        // twice.
        view.rows.append({shortName.value_or(guru.value_or(QStringLiteral("Guru"))),
            shortName ? guru.value_or(QString()) : QString(), guruWhat(move, action),
            toneOf(action, {"opened", "increased"}, {"exited", "decreased"}),
            rowKey("guru-move", card, i)});
    }
    // The footer is this one phrase, so a payload without a filing date leaves the card with no
    // footer.
    view.footer = latestDay(card, "Filed ", "filing_date");
    return view;
}

SmartMoneyView congressTradeView(const DashboardCard &card)
{
    const json::Object &payload = card.payload;
    const qint64 buys = count(payload, "buy_count").value_or(0);
    const qint64 sells = count(payload, "sell_count").value_or(0);
    const QString key = QStringLiteral("dashboard-congress-direction-") + card.id;
    // The starting pill is what remains when neither count is above zero. All outcomes share one
    // key, so the pill keeps its identity when the direction changes.
    SmartMoneyPill pill {QStringLiteral("Trade"), &muted, key};
    // The order matters: the one-sided cases are tested first, so the last test needs to look at
    // buys alone. With 2 buys and 0 sells the pill is "Buy"; with 2 and 1 both earlier tests fail
    // and it is "Mixed".
    if (buys > 0 && sells == 0)
        pill = {QStringLiteral("Buy"), &positive, key};
    else if (sells > 0 && buys == 0)
        pill = {QStringLiteral("Sell"), &negative, key};
    else if (buys > 0)
        pill = {QStringLiteral("Mixed"), &warningAmber, key};

    SmartMoneyView view {0xF51F, &accent, pill, {}, {}};
    const Entries trades = entries(card, "trades");
    for (qsizetype i = 0; i < trades.shown.size(); ++i) {
        const json::Object &trade = trades.shown[i];
        const QString side = kindOf(trade, "side");
        // The verb is always present and the chamber goes before it when known, giving "Senate ·
        // bought" or just "bought".
        QStringList detail;
        if (const std::optional<QString> chamber = textValue(trade, "chamber"))
            detail.append(*chamber);
        detail.append(congressVerb(side));
        view.rows.append({textOr(trade, "member", QStringLiteral("Member")),
            detail.join(QStringLiteral(" · ")), textOr(trade, "amount_range", {}),
            toneOf(side, {"buy"}, {"sell"}), rowKey("congress-trade", card, i)});
    }
    QStringList footer {counted(
        count(payload, "trade_count").value_or(trades.total), QStringLiteral("disclosed trade"))};
    if (const std::optional<QString> latest = latestDay(card, "latest disclosed ", "window_end"))
        footer.append(*latest);
    view.footer = detailLine(footer);
    return view;
}

SmartMoneyView insiderBuyingView(const DashboardCard &card)
{
    const json::Object &payload = card.payload;
    SmartMoneyView view {0xF0067, &positive, {}, {}, {}};
    const std::optional<double> total = json::number(payload, "total_value");
    // A total of zero or less is treated like an absent one, so the card does not carry a "$0"
    // pill.
    if (total && *total > 0)
        view.pill = SmartMoneyPill {smartMoneyAmount(*total), &positive,
            QStringLiteral("dashboard-insider-total-") + card.id};
    const Entries buyers = entries(card, "buyers");
    for (qsizetype i = 0; i < buyers.shown.size(); ++i) {
        const json::Object &buyer = buyers.shown[i];
        // The same rule applies per buyer: a value that is absent, zero or negative leaves the
        // amount empty, while the row itself stays.
        const std::optional<double> value = json::number(buyer, "value");
        view.rows.append({textOr(buyer, "name", QStringLiteral("Insider")),
            textOr(buyer, "title", {}), value && *value > 0 ? smartMoneyAmount(*value) : QString(),
            &positive, rowKey("insider-buyer", card, i)});
    }
    QStringList footer;
    // Here the count has no fallback to the length of the list: without "purchase_count" that part
    // of the footer is left out.
    if (const std::optional<qint64> purchases = count(payload, "purchase_count"))
        footer.append(counted(*purchases, QStringLiteral("open-market purchase")));
    if (const std::optional<QString> latest = latestDay(card, "latest filed ", "window_end"))
        footer.append(*latest);
    view.footer = detailLine(footer);
    return view;
}

} // namespace orvex
