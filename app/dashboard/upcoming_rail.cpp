/*
 * Builds the rail's widgets once, in the constructor. upcomingRailEntries decides the order, the
 * keys and where a day begins; this code turns each of its entries into a day header or a card row
 * and adds it to one column. An entry names its card by index, so both must refer to the same
 * list. The class has no way to change its cards, so new cards need a new rail.
 */
#include "app/dashboard/upcoming_rail.h"

#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/upcoming_rail_entries.h"
#include "app/models/date_text.h"
#include "app/shared/wall_cards.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kEarningsGlyph = 0xE24B; // insert_chart
constexpr char32_t kExDividendGlyph = 0xE227; // attach_money
constexpr char32_t kMacroGlyph = 0xE84F; // account_balance
constexpr char32_t kOtherGlyph = 0xE878; // event

char32_t rowGlyph(const QString &kind)
{
    if (kind == u"earnings_upcoming")
        return kEarningsGlyph;
    if (kind == u"ex_dividend")
        return kExDividendGlyph;
    if (kind == u"macro_calendar")
        return kMacroGlyph;
    return kOtherGlyph;
}

QWidget *dayHeader(const DashboardCard &card, bool first)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    // Later headers get 12 pixels above them to set the day apart from the rows before it; the
    // header that opens the column sits flush with the top.
    row->setContentsMargins(0, first ? 0 : 12, 0, 2);
    row->setSpacing(8);
    const QString date = json::stringAt(card.payload, "date").value_or(QString());
    // The calendar leaf needs a date that can be read. When it cannot, the header still shows its
    // label, which falls back to the raw text. The leaf takes a date with a time, so midnight is
    // filled in.
    if (const std::optional<DateTimeText> written = readDateTimeText(date)) {
        row->addWidget(
            new DateLeaf(QDateTime(written->date, QTime(0, 0), Qt::LocalTime), true, true));
    }
    row->addWidget(new StyledText(upcomingDayLabel(card).toUpper(), {10.5, 700, 1}, &muted), 1);
    return header;
}

QWidget *cardRow(const DashboardCard &card, const DashboardOpen &open)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *icon = new QVBoxLayout;
    icon->setContentsMargins(0, 1, 0, 0);
    icon->addWidget(new IconGlyph(rowGlyph(card.kind), 16, &muted));
    // The stretch takes up the spare height, which keeps the icon beside the first line when the
    // title or detail wraps.
    icon->addStretch();
    row->addLayout(icon);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    auto *title = new StyledText(upcomingRowTitle(card), {13, 600}, &ink);
    title->setMaxLines(2);
    text->addWidget(title);
    // No label is created without a detail, so a row with only a title has no blank second line.
    if (const std::optional<QString> detail = upcomingRowDetail(card)) {
        auto *shown = new StyledText(*detail, {12, 400}, &muted);
        shown->setMaxLines(2);
        text->addWidget(shown);
    }
    row->addLayout(text, 1);

    // Stays empty for a card without a link, and the area below then receives no action to run.
    std::function<void()> onTap;
    // The callback holds its own copies of the opener and both links. The card is a reference into
    // a list that ends with the constructor, so capturing it by reference would leave a tap
    // reading freed memory.
    if (!card.link.isEmpty())
        onTap = [open, link = card.link, webUrl = card.webUrl] { openFromTap(open, link, webUrl); };
    return new DashboardInkArea(content, 6, QMargins(0, 6, 0, 6), std::move(onTap));
}

} // namespace

UpcomingRail::UpcomingRail(QList<DashboardCard> cards, DashboardOpen open, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (cards.isEmpty()) {
        column->addWidget(new StyledText(QStringLiteral("Nothing scheduled."), {13, 400}, &muted));
        return;
    }
    // The entry's index leads back to the card. A header is also built from a card, the one that
    // opened its day, because the date and the day count are read from that payload.
    for (const UpcomingRailEntry &entry : upcomingRailEntries(cards)) {
        const DashboardCard &card = cards[entry.card];
        QWidget *shown = entry.kind == UpcomingRailEntry::Kind::day ? dayHeader(card, entry.first)
                                                                    : cardRow(card, open);
        column->addWidget(withKey(shown, entry.key));
    }
}

} // namespace orvex

#include "moc_upcoming_rail.cpp"
