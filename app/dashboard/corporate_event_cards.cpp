/*
 * Builds the dashboard's calendar-leaf cards for index changes, 8-K filings and dividend events
 * out of a card's JSON payload. An options function first gathers the date and texts, taking the
 * current time as an argument. The matching build function calls it with the system clock, adds
 * the badges, pills and icons, and only then moves the options into a DateCard. Payload fields may
 * be absent: the code then falls back to a default or leaves that part out. Object names made from
 * the card's id identify the badge widgets.
 */
#include "app/dashboard/corporate_event_cards.h"

#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/dashboard_dates.h"
#include "app/models/decimal_text.h"
#include "app/models/reading_rules.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

constexpr char32_t kJoinGlyph = 0xE145; // add
constexpr char32_t kLeaveGlyph = 0xE15B; // remove
constexpr char32_t kRaiseGlyph = 0xE8E5; // trending_up
constexpr char32_t kCutGlyph = 0xE8E3; // trending_down
constexpr char32_t kOutsideLinkGlyph = 0xE89E; // open_in_new

// Text that stringAt cannot supply becomes an empty string, so callers can compare the result with
// a fixed word without checking first.
QString textAt(const json::Object &payload, std::string_view key)
{
    return json::stringAt(payload, key).value_or(QString());
}

// What the three kinds share: an event leaf of the given day, the title and the body.
DateCardOptions eventOptions(
    const DashboardCard &card, std::string_view dateKey, const QString &tag, const QDateTime &now)
{
    DateCardOptions options;
    options.date = cardCalendarDate(json::find(card.payload, dateKey), card, now);
    options.title = card.title;
    options.kind = DateCardKind::event;
    // An empty body leaves the subtitle unset rather than set to an empty string.
    if (card.body && !card.body->isEmpty())
        options.subtitle = card.body;
    options.badge = tag;
    return options;
}

// Only "remove" means leaving; a missing or unknown action counts as joining.
bool joinsIndex(const DashboardCard &card)
{
    return textAt(card.payload, "action") != u"remove";
}

std::optional<double> dividendChange(const DashboardCard &card)
{
    return json::number(card.payload, "change_percent");
}

// Either sign of a cut is enough: the direction word or a change below zero. With neither, the
// event is shown as a raise, even when there is no change figure, so -3.5 is a cut and 0 alone is
// not.
bool dividendCut(const DashboardCard &card)
{
    return textAt(card.payload, "direction") == u"cut" || dividendChange(card).value_or(0) < 0;
}

} // namespace

DateCardOptions indexChangeOptions(const DashboardCard &card, const QDateTime &now)
{
    return eventOptions(card, "effective_date", QStringLiteral("Index change"), now);
}

DateCardOptions sec8KOptions(const DashboardCard &card, const QDateTime &now)
{
    return eventOptions(card, "filing_date", QStringLiteral("SEC filing"), now);
}

DateCardOptions dividendEventOptions(const DashboardCard &card, const QDateTime &now)
{
    DateCardOptions options = eventOptions(card, "ex_date", QStringLiteral("Dividend"), now);
    // Frequency comes first, then the pay day. Each is added only when the payload yields a usable
    // value, so the list handed to detailLine may be empty.
    QStringList parts;
    if (auto frequency = json::nonEmptyText(json::find(card.payload, "frequency")))
        parts << *frequency;
    if (auto payDay = shortDate(json::find(card.payload, "payment_date")))
        parts << QStringLiteral("Pays ") + *payDay;
    options.detail = detailLine(parts);
    return options;
}

QStringList sec8KItemCodes(const DashboardCard &card)
{
    QStringList codes;
    for (const json::Object *item : json::objectElements(json::find(card.payload, "items"))) {
        if (auto code = json::nonEmptyText(json::find(*item, "code")))
            codes << *code;
    }
    return codes;
}

QWidget *buildIndexChange(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    DateCardOptions options = indexChangeOptions(card, Clock::system().now());
    // One flag decides both colour and glyph, so the two cannot disagree.
    const bool joins = joinsIndex(card);
    const ColorGetter color = joins ? &positive : &negative;
    const char32_t glyph = joins ? kJoinGlyph : kLeaveGlyph;

    auto *badge = new QWidget(parent);
    auto *column = new QVBoxLayout(badge);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Without an index label the glyph stands alone as an icon, so the direction still shows.
    if (auto label = json::nonEmptyText(json::find(card.payload, "index_label"))) {
        // Created without a parent: adding it to the column makes badge its parent.
        column->addWidget(withKey(new DashboardPill(*label, color, glyph),
                              QStringLiteral("dashboard-index-badge-") + card.id),
            0, Qt::AlignRight);
    } else {
        column->addWidget(withKey(new IconGlyph(glyph, 16, color),
                              QStringLiteral("dashboard-index-icon-") + card.id),
            0, Qt::AlignRight);
    }
    if (textAt(card.payload, "status") == u"announced") {
        column->addWidget(withKey(new DashboardPill(QStringLiteral("Announced"), &warningAmber),
                              QStringLiteral("dashboard-index-status-") + card.id),
            0, Qt::AlignRight);
    }
    // Takes up the spare height so that the pills stay at the top.
    column->addStretch();
    options.trailingWidget = badge;
    return new DateCard(std::move(options), parent);
}

QWidget *buildSec8K(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    DateCardOptions options = sec8KOptions(card, Clock::system().now());

    auto *badge = new QWidget(parent);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(withKey(new DashboardPill(QStringLiteral("8-K"), &muted),
                       QStringLiteral("dashboard-8k-form-") + card.id),
        0, Qt::AlignTop);
    if (json::isTrue(card.payload, "has_document")) {
        // Only a sign that the filing can be read: the card's own click opens it.
        auto *outside = withKey(new IconGlyph(kOutsideLinkGlyph, 14, &muted),
            QStringLiteral("dashboard-8k-external-") + card.id);
        // The 5 px margin sets the icon lower than the top edge of the pill, and the stretch keeps
        // it there when the row is taller.
        auto *pushedDown = new QVBoxLayout;
        pushedDown->setContentsMargins(0, 5, 0, 0);
        pushedDown->addWidget(outside);
        pushedDown->addStretch();
        row->addLayout(pushedDown);
    }
    options.trailingWidget = badge;

    const QStringList codes = sec8KItemCodes(card);
    // The footer is created only when there is a code to show; otherwise the card gets no extra
    // part.
    if (!codes.isEmpty()) {
        auto *footer = new QWidget(parent);
        auto *flow = new FlowLayout(footer, 6, 6);
        for (const QString &code : codes) {
            flow->addWidget(withKey(new DashboardPill(QStringLiteral("Item ") + code, &accent),
                QStringLiteral("dashboard-8k-item-%1-%2").arg(card.id, code)));
        }
        options.extra = footer;
    }
    return new DateCard(std::move(options), parent);
}

QWidget *buildDividendEvent(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    DateCardOptions options = dividendEventOptions(card, Clock::system().now());
    // Colour and arrow follow dividendCut, which also reads the direction word, while the sign in
    // the text below follows the number alone.
    const bool cut = dividendCut(card);
    const ColorGetter color = cut ? &negative : &positive;
    const char32_t glyph = cut ? kCutGlyph : kRaiseGlyph;
    if (const std::optional<double> change = dividendChange(card)) {
        // abs() drops the number's own sign because one is put in front: -3.46 gives "-3.5%", and
        // zero takes the plus.
        const QString text
            = (*change < 0 ? u'-' : u'+') + fixedDecimal(std::abs(*change), 1) + u'%';
        options.trailingWidget = withKey(new DashboardPill(text, color, glyph, parent),
            QStringLiteral("dashboard-dividend-change-") + card.id);
    } else {
        options.trailingWidget = withKey(new IconGlyph(glyph, 16, color, parent),
            QStringLiteral("dashboard-dividend-icon-") + card.id);
    }
    return new DateCard(std::move(options), parent);
}

} // namespace orvex
