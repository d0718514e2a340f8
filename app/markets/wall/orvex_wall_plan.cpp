/*
 * Turns a wall snapshot into the ordered list of panels, each a list of stacks of cards, without
 * touching a widget. Rows, articles, reports and events first become cards with a key and a
 * signature; the group builders then wrap them in stacks, and orvexWallPanels puts the stacks
 * under panel titles. One StackMaker runs through the whole build, so the order in which panels
 * are built also sets the stagger numbers. The snapshot is only read, while the caller's extras
 * are both read and pruned as the earnings days are laid out.
 */
#include "app/markets/wall/orvex_wall_plan.h"

#include "app/markets/wall/orvex_wall_view.h"
#include "app/models/decimal_text.h"

namespace orvex {

namespace {

// Passed to orvexWallDeal as the number of stacks that the quote rows of a panel are dealt into.
constexpr int kQuoteStacks = 4;
constexpr int kNewsStacks = 2;

// Seventeen significant digits tell any two different doubles apart, so the smallest price move
// changes a signature. A missing value becomes "-", which no number prints as, so it stays
// distinct from 0.
QString numberMark(std::optional<double> value)
{
    return value ? QString::number(*value, 'g', 17) : QStringLiteral("-");
}

// The control character stands for a missing text, so that a card without a summary and a card
// with an empty one get different signatures.
QString textMark(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("\x01");
}

// Hands out the stagger of each stack in the order the stacks are made.
class StackMaker {
public:
    // Every call uses up a stagger number, even if the stack is then thrown away. Callers
    // therefore check for empty cards before calling, which keeps the numbers of the stacks on
    // screen consecutive from 0.
    OrvexWallStack make(const QString &key, QList<OrvexWallCard> cards, bool framed = true)
    {
        return {.key = key, .stagger = _next++, .framed = framed, .cards = std::move(cards)};
    }

private:
    int _next = 0;
};

// A row that opens a stock is titled by its symbol with the name beneath; other rows are titled by
// name with the symbol beneath.
OrvexWallCard quoteCard(const OrvexWallRow &row)
{
    const bool opens = row.opensStock();
    const bool future = row.kind == QLatin1String("future");
    // The absolute change is passed on only for stocks and futures. For other rows it is left out
    // here, and since the signature is built from the options, a change that is not shown cannot
    // alter it.
    QuoteCardOptions options {.title = opens ? row.symbol : row.name,
        .subtitle = opens ? row.name : row.symbol,
        .price = row.price,
        .change = opens || future ? row.change : std::nullopt,
        .changePercent = row.changePercent,
        .previousClose = orvexWallPreviousClose(row),
        .futurePoints = future};
    QString values;
    // Prices and times are appended in step, so index i in one belongs to index i in the other.
    // Without intraday data the times stay unset and the signature ends in an empty part.
    if (row.intraday) {
        QList<QDateTime> times;
        for (const OrvexWallIntradayPoint &point : *row.intraday) {
            options.values.append(point.p);
            times.append(point.t);
            values += QString::number(point.p, 'g', 17) + QLatin1Char(',');
        }
        options.times = times;
    }
    // The key holds only the kind and symbol, so it stays the same from poll to poll while the
    // signature follows the numbers. Putting a price in here would make every quote look like a
    // different card.
    const QString key = QStringLiteral("r-") + row.kind + QLatin1Char('-') + row.symbol;
    const QString signature = QStringList {options.title, options.subtitle, numberMark(row.price),
        numberMark(options.change), numberMark(row.changePercent), values}
                                  .join(QLatin1Char('|'));
    // The price is in the signature and is also handed over by itself as flashPrice, so a price
    // move can be told from other changes to the card.
    return {.key = key,
        .options = options,
        .openSymbol = opens ? row.symbol : QString(),
        .signature = signature,
        .flashPrice = row.price};
}

QList<OrvexWallCard> quoteCards(const QList<OrvexWallRow> &rows)
{
    QList<OrvexWallCard> cards;
    for (const OrvexWallRow &row : rows)
        cards.append(quoteCard(row));
    return cards;
}

// The slot index is part of the stack key: with the prefix "indexes" the first stacks are
// "rot-indexes-0" and "rot-indexes-1". A row dealt to another slot on a later poll keeps its card
// key but appears under another stack key.
QList<OrvexWallStack> quoteSlots(
    StackMaker &stacks, const QList<OrvexWallRow> &rows, const QString &prefix)
{
    QList<OrvexWallStack> made;
    const auto dealt = orvexWallDeal(rows, kQuoteStacks);
    for (qsizetype i = 0; i < dealt.size(); ++i)
        made.append(
            stacks.make(QStringLiteral("rot-%1-%2").arg(prefix).arg(i), quoteCards(dealt[i])));
    return made;
}

QList<OrvexWallStack> moverGroups(StackMaker &stacks, const OrvexWallMovers &movers)
{
    QList<OrvexWallStack> groups;
    // The tuples hold references into movers, so no rows are copied. The order here is the order
    // on screen, and the second entry goes into the stack key while the third is the visible
    // heading.
    const std::tuple<const QList<OrvexWallRow> &, const char *, const char *> lists[] {
        {movers.gainers, "gainers", "Gainers"}, {movers.highVolume, "volume", "High volume"},
        {movers.losers, "losers", "Losers"}};
    for (const auto &[rows, keyWord, label] : lists) {
        // An empty list gets no stack, so no heading stands over nothing and no stagger number is
        // used.
        if (rows.isEmpty())
            continue;
        OrvexWallStack stack
            = stacks.make(QStringLiteral("rot-movers-") + QLatin1String(keyWord), quoteCards(rows));
        stack.label = QString::fromLatin1(label);
        groups.append(stack);
    }
    return groups;
}

// Besides its own content the card carries the image address of the article that follows it in the
// same stack. That address is part of the signature too, so a card counts as changed when only its
// neighbour's image does.
OrvexWallCard newsCard(const OrvexWallArticle &article, const OrvexWallArticle &next,
    const QString &prefix, const QDateTime &now)
{
    // An article without an address gets no "Open article" label, and its openUrl stays empty.
    const bool opens = !article.url.isEmpty();
    NewsCardOptions options {.title = article.title,
        .summary = article.summary,
        .source = article.publisher,
        .symbol = article.symbol,
        .published = article.published,
        .imageUrl = article.image,
        .openLabel = opens ? std::optional(QStringLiteral("Open article")) : std::nullopt,
        .variant = NewsCardVariant::full,
        .now = now,
        .nextImageUrl = next.image};
    const QString signature = QStringList {article.title, textMark(article.summary),
        article.publisher, textMark(article.symbol),
        article.published ? article.published->toString(Qt::ISODate) : QString(),
        textMark(article.image), textMark(next.image), article.url}
                                  .join(QLatin1Char('|'));
    return {.key = prefix + QLatin1Char('-') + article.url,
        .options = options,
        .openUrl = article.url,
        .signature = signature};
}

QList<OrvexWallStack> newsSlots(StackMaker &stacks, const QList<OrvexWallArticle> &articles,
    const QString &prefix, const QDateTime &now)
{
    QList<OrvexWallStack> made;
    const auto dealt = orvexWallDeal(articles, kNewsStacks);
    for (qsizetype i = 0; i < dealt.size(); ++i) {
        QList<OrvexWallCard> cards;
        // The modulo wraps the last article round to the first: with three articles the successors
        // are 1, 2 and 0. A lone article is its own successor, since (0 + 1) % 1 is 0.
        for (qsizetype j = 0; j < dealt[i].size(); ++j)
            cards.append(newsCard(dealt[i][j], dealt[i][(j + 1) % dealt[i].size()], prefix, now));
        // The false makes these stacks unframed, unlike the others here, which take the default.
        made.append(stacks.make(QStringLiteral("rot-%1-%2").arg(prefix).arg(i), cards, false));
    }
    return made;
}

// Shared by earnings and events, so both build their signatures alike. The key is left to the
// caller, because the two are identified by different fields.
OrvexWallCard dateCard(const QString &key, DateCardOptions options, const QString &openSymbol)
{
    const QString signature = QStringList {options.date.toString(Qt::ISODate), options.title,
        textMark(options.subtitle), textMark(options.label), textMark(options.detail),
        textMark(options.badge)}
                                  .join(QLatin1Char('|'));
    return {.key = key, .options = options, .openSymbol = openSymbol, .signature = signature};
}

// Gives nothing when the date cannot be read, and cardsOf then leaves the entry out. A time other
// than "bmo" or "amc" still makes a card, only without a label.
std::optional<OrvexWallCard> earningCard(const OrvexWallEarning &earning, const QDateTime &now)
{
    const std::optional<QDate> day = orvexWallDate(earning.date);
    if (!day)
        return std::nullopt;
    std::optional<QString> label;
    if (earning.time == QLatin1String("bmo"))
        label = QStringLiteral("Before open");
    else if (earning.time == QLatin1String("amc"))
        label = QStringLiteral("After close");
    return dateCard(QStringLiteral("e-%1-%2").arg(earning.symbol, earning.date),
        {.date = day->startOfDay(),
            .title = earning.symbol,
            .kind = DateCardKind::earnings,
            .subtitle = earning.name,
            .label = label,
            .detail = orvexWallEarningDetail(earning),
            .now = now},
        earning.symbol);
}

// Starts from the values that suit an event tied to a symbol, then adjusts them by kind. An
// unreadable date gives no card.
std::optional<OrvexWallCard> eventCard(const OrvexWallEvent &event, const QDateTime &now)
{
    const std::optional<QDate> day = orvexWallDate(event.date);
    if (!day)
        return std::nullopt;
    DateCardOptions options {.date = day->startOfDay(),
        .title = event.symbol,
        .kind = DateCardKind::event,
        .subtitle = event.name,
        .detail = orvexWallEventDetail(event),
        .now = now};
    QString key = QStringLiteral("ev-%1-%2-%3").arg(event.kind, event.symbol, event.date);
    QString opens = event.symbol;
    if (event.isDividend()) {
        options.badge = QStringLiteral("Ex-dividend");
    } else if (event.isSplit()) {
        options.badge = QStringLiteral("Stock split");
        // An empty name would otherwise be passed on as a subtitle that is present but blank.
        if (event.name.isEmpty())
            options.subtitle = std::nullopt;
    } else if (event.isIpo()) {
        options.badge = QStringLiteral("IPO");
        // Clearing the symbol leaves the card without a stock to open; the symbol still shows as
        // its title.
        opens.clear();
    } else {
        // Whatever is not a dividend, split or IPO is treated as an economic release. It is
        // identified by date, time and title, so the key built from the symbol above is replaced,
        // which keeps two releases on the same day apart.
        const QString time = orvexWallEventTime(event.time);
        key = QStringLiteral("ev-economic-%1-%2-%3").arg(event.date, event.time, event.title);
        options.title = event.title;
        options.subtitle = std::nullopt;
        options.label = time.isEmpty() ? std::nullopt : std::optional(time);
        options.badge = QStringLiteral("Economic");
        opens.clear();
    }
    return dateCard(key, options, opens);
}

// Make must return an optional card. Entries for which it returns nothing are dropped and the rest
// keep their order, so the result can be shorter than the input or empty.
template<typename T, typename Make>
QList<OrvexWallCard> cardsOf(const QList<T> &entries, Make make)
{
    QList<OrvexWallCard> cards;
    for (const T &entry : entries)
        if (std::optional<OrvexWallCard> card = make(entry))
            cards.append(*card);
    return cards;
}

// Builds the favorites group, then one group for each day that has cards. It may erase from
// extras, so an entry found there earlier by the caller may be gone afterwards.
QList<OrvexWallStack> earningsGroups(StackMaker &stacks, const OrvexWallEarnings &earnings,
    OrvexWallExtras &extras, const QDateTime &now)
{
    const auto earningOn
        = [&now](const OrvexWallEarning &entry) { return earningCard(entry, now); };
    QList<OrvexWallStack> groups;
    const QList<OrvexWallCard> favorites = cardsOf(earnings.favorites, earningOn);
    if (!favorites.isEmpty()) {
        OrvexWallStack stack = stacks.make(QStringLiteral("rot-earnings-favorites"), favorites);
        stack.groupLabel = QStringLiteral("Your favorites, next 5 days");
        groups.append(stack);
    }
    for (const OrvexWallEarningsDay &day : earnings.days) {
        QStringList symbols;
        for (const OrvexWallEarning &entry : day.entries)
            symbols.append(entry.symbol);
        // The day's own symbols in order, for example "AAA,BBB". Fetched extras are not counted
        // in, otherwise the signature would change as soon as a page arrived and the extras would
        // be dropped on the next build.
        const QString signature = symbols.join(QLatin1Char(','));
        auto extra = extras.find(day.date);
        if (extra != extras.end() && extra->signature != signature) {
            extras.erase(extra);
            // The erased iterator must not be used again; setting it to the end makes the day
            // count as not extended below.
            extra = extras.end();
        }
        const bool extended = extra != extras.end();
        // Extras follow the day's own entries, so a fetched page extends the stack at its end.
        const QList<OrvexWallCard> cards = cardsOf(
            day.entries + (extended ? extra->entries : QList<OrvexWallEarning>()), earningOn);
        if (cards.isEmpty())
            continue;
        OrvexWallStack stack = stacks.make(QStringLiteral("rot-earnings-") + day.date, cards);
        stack.groupLabel = orvexWallDayLabel(day.date);
        // The count from the extras wins once there is one. With 25 left in the snapshot and 5 in
        // the extras, 5 is shown; while the extras have no count yet, it stays at 25. At 0 the
        // stack gets no "Show more".
        const qint64 remaining = extended && extra->remaining ? *extra->remaining : day.remaining;
        if (remaining > 0)
            stack.more = OrvexWallShowMore {day.date, signature, remaining,
                extended && extra->loading, extended && extra->failed};
        groups.append(stack);
    }
    return groups;
}

QList<OrvexWallStack> eventGroups(
    StackMaker &stacks, const OrvexWallEvents &events, const QDateTime &now)
{
    QList<OrvexWallStack> groups;
    for (const OrvexWallEventsDay &day : events.days) {
        const QList<OrvexWallCard> cards = cardsOf(
            day.entries, [&now](const OrvexWallEvent &event) { return eventCard(event, now); });
        // Reached also when a day has entries but none has a readable date.
        if (cards.isEmpty())
            continue;
        OrvexWallStack stack = stacks.make(QStringLiteral("rot-events-") + day.date, cards);
        stack.groupLabel = orvexWallDayLabel(day.date);
        groups.append(stack);
    }
    return groups;
}

// The literals for keyWord must be plain Latin-1, while emptyText is read as UTF-8.
OrvexWallPanel panel(const char *keyWord, const QString &title, bool stale, bool empty,
    const char *emptyText, QList<OrvexWallStack> stacks)
{
    return {.keyWord = QString::fromLatin1(keyWord),
        .title = title,
        .stale = stale,
        .empty = empty,
        .emptyText = QString::fromUtf8(emptyText),
        .stacks = std::move(stacks)};
}

} // namespace

// Rebuilds everything on each call and keeps no state of its own apart from what it drops from
// extras. Moving a panel changes its place and the stagger of the stacks built after it.
QList<OrvexWallPanel> orvexWallPanels(
    const OrvexWallSnapshot &snapshot, OrvexWallExtras &extras, const QDateTime &now)
{
    StackMaker stacks;
    const OrvexWallFavorites &favorites = snapshot.favorites;
    QList<OrvexWallPanel> panels;
    panels << panel("indexes", QStringLiteral("Indexes"), snapshot.indexes.stale,
        snapshot.indexes.rows.isEmpty(), "No index quotes yet.",
        quoteSlots(stacks, snapshot.indexes.rows, QStringLiteral("indexes")));
    panels << panel("commodities", QStringLiteral("Commodities"), snapshot.commodities.stale,
        snapshot.commodities.rows.isEmpty(), "No commodity quotes yet.",
        quoteSlots(stacks, snapshot.commodities.rows, QStringLiteral("commodities")));
    panels << panel("movers", QStringLiteral("Movers"), snapshot.movers.stale,
        snapshot.movers.isEmpty(), "No movers yet today.", moverGroups(stacks, snapshot.movers));
    // Held in a variable because the footnote is added afterwards. The title comes from the
    // snapshot, and both the empty text and the footnote depend on whether the favorites are
    // personal.
    OrvexWallPanel favoritesPanel
        = panel("favorites", favorites.title, favorites.stale, favorites.rows.isEmpty(),
            favorites.personalized ? "Favorite a stock and it shows up here." : "No quotes yet.",
            quoteSlots(stacks, favorites.rows, QStringLiteral("favorites")));
    if (!favorites.personalized)
        favoritesPanel.footnote = QStringLiteral("Sign in to see your own favorites here.");
    panels << favoritesPanel;
    panels << panel("market-news", QStringLiteral("Market news"), snapshot.marketNews.stale,
        snapshot.marketNews.articles.isEmpty(), "No headlines yet.",
        newsSlots(stacks, snapshot.marketNews.articles, QStringLiteral("mn"), now));
    panels << panel("stock-news", QStringLiteral("Stock news"), snapshot.stockNews.stale,
        snapshot.stockNews.articles.isEmpty(), "No stock headlines yet.",
        newsSlots(stacks, snapshot.stockNews.articles, QStringLiteral("sn"), now));
    panels << panel("earnings", QStringLiteral("Earnings"), snapshot.earnings.stale,
        snapshot.earnings.isEmpty(), "No earnings reports in the next 8 days.",
        earningsGroups(stacks, snapshot.earnings, extras, now));
    panels << panel("events", QStringLiteral("Events"), snapshot.events.stale,
        snapshot.events.isEmpty(), "No releases, IPOs, splits or dividends in the next 8 days.",
        eventGroups(stacks, snapshot.events, now));
    return panels;
}

QString orvexWallShowMoreText(const OrvexWallShowMore &more)
{
    // Loading is tested before failed, so a retry under way reads as loading even if the earlier
    // failure is still marked.
    if (more.loading)
        return QStringLiteral("Loading\u2026");
    if (more.failed)
        return QStringLiteral("Couldn\u2019t load more. Try again (%1 left)").arg(more.remaining);
    return QStringLiteral("Show more (%1 left)").arg(more.remaining);
}

} // namespace orvex
