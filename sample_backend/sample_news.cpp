/*
 * Writes the news of a sample day from that day's quotes and company records, and holds the small
 * date, number and JSON helpers used for it. The two make functions build stories in a fixed order
 * through story(), and dated() then stamps them backwards from the evening. marketStories and
 * stockStories pass these functions to writtenOn, which runs each one once per day and hands out
 * the kept list afterwards. The wording depends on the day's figures and a running index, not on
 * chance, so a day reads the same after a restart.
 */
#include "sample_backend/sample_news.h"

#include "sample_backend/sample_fundamentals.h"

#include <QMap>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

constexpr int kStoryGapMinutes = 37;
const QStringList kPublishers {QStringLiteral("Ledger Daily"), QStringLiteral("Market Courier"),
    QStringLiteral("Bellwether Review"), QStringLiteral("The Quarterly Wire")};

QString slugOf(const QString &title)
{
    // Lower-casing comes first because the pattern treats capitals as separators. A run of
    // separators becomes one hyphen, so at most one is left to strip at each end: "Slate climbs
    // 1.25% to $71.30" becomes "slate-climbs-1-25-to-71-30".
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    return title.toLower()
        .replace(separators, QStringLiteral("-"))
        .remove(QRegularExpression(QStringLiteral("^-|-$")));
}

// The running index picks the publisher and decides on the image, so neighbouring stories differ
// without any random draw. The publish time is left unset for dated() to fill in, and the law firm
// mark stays false unless the caller sets it.
SampleStory story(
    QDate day, const QString &title, const QString &text, QStringList tickers, int index)
{
    const QString publisher = kPublishers.at(index % kPublishers.size());
    const QString host = publisher.toLower().remove(QLatin1Char(' '));
    const QString slug = slugOf(title);
    SampleStory result;
    result.title = title;
    result.url = QStringLiteral("https://www.%1.example/markets/%2/%3")
                     .arg(host, day.toString(QStringLiteral("yyyy/MM/dd")), slug);
    result.text = text;
    result.site = publisher;
    // Every third story goes without an image (index 2, 5, 8 and so on), so readers of the feeds
    // also meet the empty case.
    if (index % 3 != 2)
        result.image = QStringLiteral("https://images.%1.example/%2.jpg").arg(host, slug);
    result.tickers = std::move(tickers);
    return result;
}

// Newest first, one story every few minutes back from the evening of `day`.
std::vector<SampleStory> dated(QDate day, std::vector<SampleStory> stories)
{
    const QDateTime newest = easternTime(day, 18, 30);
    // The index is made signed before it is negated, since negating an unsigned size would wrap.
    // The stories fall at 18:30, 17:53, 17:16 and so on; a list of 50 reaches back about 30 hours,
    // into the previous day.
    for (std::size_t i = 0; i < stories.size(); ++i)
        stories[i].published = newest.addSecs(-qint64(i) * kStoryGapMinutes * 60);
    return stories;
}

QString moveWord(double change, const char *up, const char *down)
{
    // An unchanged price counts as a rise.
    return QString::fromLatin1(change >= 0 ? up : down);
}

std::vector<SampleStory> makeStockStories(QDate day)
{
    std::vector<SampleStory> stories;
    int index = 0;
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        const SampleQuote quote = dayQuote(company.symbol, day);
        const double revenue = financialsOf(company, {lastFiscalYear(day), 0}).income.revenue;
        // The values go into one arg() call, which fills all placeholders in a single pass.
        // Chained calls would search the inserted text again and could take a percent sign
        // followed by a digit for a placeholder. percentText puts a plus before the absolute
        // value, and mid(1) cuts it off because the verb already tells the direction: "+1.25%"
        // becomes "1.25%".
        stories.push_back(story(day,
            QStringLiteral("%1 shares %2 %3 to %4")
                .arg(company.name, moveWord(quote.change, "climb", "slide"),
                    percentText(std::abs(quote.changePercent)).mid(1), moneyText(quote.price)),
            QStringLiteral("%1 (%2) closed at %3, %4 %5 from the previous close of %6, on "
                           "volume of %7 million shares. It trades on the %8 with a beta of %9.")
                .arg(company.name, company.symbol, moneyText(quote.price),
                    moveWord(quote.change, "up", "down"), moneyText(std::abs(quote.change)),
                    moneyText(quote.previousClose), QString::number(quote.volume / 1e6, 'f', 1),
                    company.exchange, QString::number(company.beta, 'f', 2)),
            {company.symbol}, index++));
        stories.push_back(story(day,
            QStringLiteral("%1 chief %2 sets out priorities for the year ahead")
                .arg(company.name, company.ceo),
            QStringLiteral("%1, who leads %2, told investors that revenue of %3 billion, growing "
                           "about %4% a year, leaves room to invest while keeping a net margin "
                           "near %5%.")
                .arg(company.ceo, company.name, moneyText(revenue / 1e9),
                    QString::number(company.revenueGrowth * 100, 'f', 1),
                    QString::number(company.netMargin * 100, 'f', 1)),
            {company.symbol}, index++));
        // Each company adds two stories, so the index here runs 2, 4, then 5 after the notice, 7,
        // 9, 10: every second company gets a notice. Adding another story per company would change
        // this rhythm.
        if (index % 5 == 4) {
            SampleStory notice = story(day,
                QStringLiteral("Shareholder notice: Marrow & Quill LLP reviews claims for %1 "
                               "investors")
                    .arg(company.name),
                QStringLiteral("Marrow & Quill LLP invites shareholders of %1 (%2) to contact "
                               "the firm about a possible class action.")
                    .arg(company.name, company.symbol),
                {company.symbol}, index++);
            // The site is replaced after story() has built the addresses, so those still carry the
            // publisher the index chose.
            notice.site = QStringLiteral("Wire Notices");
            notice.lawFirm = true;
            stories.push_back(std::move(notice));
        }
    }
    return dated(day, std::move(stories));
}

std::vector<SampleStory> makeMarketStories(QDate day)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    std::vector<SampleStory> stories;
    int index = 0;
    for (const SampleInstrument &instrument : universe.indices()) {
        const SampleQuote quote = dayQuote(instrument.symbol, day);
        stories.push_back(story(day,
            QStringLiteral("%1 %2 %3 to %4")
                .arg(instrument.name, moveWord(quote.change, "rises", "falls"),
                    percentText(std::abs(quote.changePercent)).mid(1),
                    QString::number(quote.price, 'f', 2)),
            QStringLiteral("The %1 ended the session at %2, a move of %3 points, after trading "
                           "between %4 and %5.")
                .arg(instrument.name, QString::number(quote.price, 'f', 2),
                    QString::number(quote.change, 'f', 2), QString::number(quote.dayLow, 'f', 2),
                    QString::number(quote.dayHigh, 'f', 2)),
            {}, index++));
    }
    for (const SampleInstrument &instrument : universe.commodities()) {
        const SampleQuote quote = dayQuote(instrument.symbol, day);
        stories.push_back(story(day,
            QStringLiteral("%1 %2 %3 to %4 per %5")
                .arg(instrument.name, moveWord(quote.change, "gains", "eases"),
                    percentText(std::abs(quote.changePercent)).mid(1), moneyText(quote.price),
                    instrument.unit),
            QStringLiteral("%1 settled at %2 per %3, against %4 the session before.")
                .arg(instrument.name, moneyText(quote.price), instrument.unit,
                    moneyText(quote.previousClose)),
            {}, index++));
    }
    // The map is ordered by sector name, which keeps the story order, and with it publishers,
    // images and times, the same on each run.
    QMap<QString, std::vector<const SampleCompany *>> sectors;
    for (const SampleCompany &company : universe.companies())
        sectors[company.sector].push_back(&company);
    for (auto it = sectors.cbegin(); it != sectors.cend(); ++it) {
        const auto &members = it.value();
        // A sector enters the map with its first company, so there is always a member to
        // dereference. The largest move in either direction leads, and the earlier company wins a
        // tie; the story then shows the move with its sign.
        const SampleCompany *leader = *std::max_element(
            members.begin(), members.end(), [day](const SampleCompany *a, const SampleCompany *b) {
                return std::abs(dayQuote(a->symbol, day).changePercent)
                    < std::abs(dayQuote(b->symbol, day).changePercent);
            });
        const double move = dayQuote(leader->symbol, day).changePercent;
        stories.push_back(story(day,
            QStringLiteral("%1 stocks in focus as %2 moves %3")
                .arg(it.key(), leader->name, percentText(move)),
            QStringLiteral("%1 (%2) led the %3 group with a move of %4 on the day.")
                .arg(leader->name, leader->symbol, it.key().toLower(), percentText(move)),
            {leader->symbol}, index++));
    }
    return dated(day, std::move(stories));
}

} // namespace

QDateTime easternTime(QDate day, int hour, int minute)
{
    // The zone applies daylight saving by date: 18:30 in New York is 23:30 UTC in January and
    // 22:30 UTC in July.
    static const QTimeZone eastern("America/New_York");
    return QDateTime(day, QTime(hour, minute), eastern).toUTC();
}

std::string isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate).toStdString();
}

std::vector<QDate> recentTradingDays(QDate day, int count)
{
    std::vector<QDate> days;
    // Walks back from the day, skips weekends and inserts at the front to keep the oldest first. A
    // Monday with a count of 2 gives Friday and Monday. Public holidays count as trading days, as
    // they do in the generated series. A count of zero or less gives an empty list.
    for (; int(days.size()) < count; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5)
            days.insert(days.begin(), day);
    }
    return days;
}

SampleQuote dayQuote(const QString &symbol, QDate day)
{
    // A symbol without a quote yields a default SampleQuote instead of an error, so callers pass
    // symbols taken from the universe.
    return SampleUniverse::instance().quote(symbol, day).value_or(SampleQuote {});
}

boost::json::object quoteJson(const SampleQuote &quote)
{
    return {{"price", cents(quote.price)}, {"change", cents(quote.change)},
        {"change_percent", cents(quote.changePercent)}};
}

double cents(double value)
{
    return std::round(value * 100) / 100;
}

std::string jsonString(const QString &text)
{
    return text.toStdString();
}

boost::json::value textOrNull(const QString &text)
{
    return text.isEmpty() ? boost::json::value(nullptr) : boost::json::value(jsonString(text));
}

QString percentText(double percent)
{
    // Only the plus is added by hand, as the number brings its own minus.
    return (percent >= 0 ? QStringLiteral("+") : QString()) + QString::number(percent, 'f', 2)
        + QLatin1Char('%');
}

QString moneyText(double amount)
{
    return QLatin1Char('$') + QString::number(amount, 'f', 2);
}

boost::json::object SampleStory::toJson() const
{
    boost::json::array symbols;
    for (const QString &ticker : tickers)
        symbols.emplace_back(ticker.toStdString());
    boost::json::object json {{"title", title.toStdString()}, {"url", url.toStdString()},
        {"text", text.toStdString()}, {"site", site.toStdString()},
        {"published_date", isoUtc(published)}, {"tickers", std::move(symbols)},
        {"is_law_firm_news", lawFirm}};
    json["image"] = textOrNull(image);
    return json;
}

boost::json::object SampleStory::toWallJson() const
{
    // value(0) gives an empty string for a story without tickers, where at(0) would assert, and
    // textOrNull turns that into null. Index, commodity and other untagged stories depend on this.
    return {{"title", title.toStdString()}, {"publisher", site.toStdString()},
        {"url", url.toStdString()}, {"symbol", textOrNull(tickers.value(0))},
        {"published", isoUtc(published)}, {"image", textOrNull(image)},
        {"summary", text.toStdString()}};
}

// The reference stays good for the life of the program: the kept map never erases a day, and
// adding days does not move existing entries. The make function runs while the lock of its own
// writtenOn is held, so it must not ask for its own list again.
const std::vector<SampleStory> &marketStories(QDate day)
{
    return writtenOn<makeMarketStories>(day);
}

const std::vector<SampleStory> &stockStories(QDate day)
{
    return writtenOn<makeStockStories>(day);
}

} // namespace orvex::sample
