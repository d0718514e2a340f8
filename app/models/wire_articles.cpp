/*
 * Reads wire articles, their detail answer and the paged feed from JSON, and writes them back. The
 * feed and the detail both build their articles through the same article reader, which accepts
 * alternative keys and fills gaps; the writers use one fixed key for each field. Title and summary
 * for display are worked out on request, from the article's own text first and from a stock phrase
 * for its type last. Archiving produces a changed copy and leaves the original as it was.
 */
#include "app/models/wire_articles.h"

#include "app/models/reading_rules.h"

#include <QRegularExpression>

namespace orvex {

namespace {

// Counted in UTF-16 units; the ellipsis of a shortened text comes on top.
constexpr qsizetype kSummaryLength = 180;

qint64 whole(const json::Object &object, std::string_view key, qint64 fallback)
{
    return wholeNumber(json::find(object, key)).value_or(fallback);
}

// The type is compared without regard to case, and an unknown or empty one gets the `other` text.
QString typeText(const QString &articleType, const char *morning, const char *closing,
    const char *changes, const char *other)
{
    const QString type = articleType.toLower();
    if (type == QLatin1String("morning"))
        return QString::fromUtf8(morning);
    if (type == QLatin1String("closing"))
        return QString::fromUtf8(closing);
    if (type == QLatin1String("changes"))
        return QString::fromUtf8(changes);
    return QString::fromUtf8(other);
}

// The body as one line of plain text, cut to the summary length on a whole character.
QString bodyExcerpt(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression space(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = html;
    // Tags become blanks first so that words in neighbouring elements do not run together, then
    // runs of blanks shrink to one: "<p>Up</p><p>Down</p>" ends as "Up Down" after trimming.
    text.replace(tag, QStringLiteral(" ")).replace(space, QStringLiteral(" "));
    text = text.trimmed();
    if (text.size() <= kSummaryLength)
        return text;
    qsizetype cut = kSummaryLength;
    // If the last unit kept is the first half of a surrogate pair, its second half would be cut
    // off, so the text ends one unit earlier, at 179.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace

OrvexWireArticle::OrvexWireArticle(Fields fields) : _fields(std::move(fields))
{
}

OrvexWireArticle OrvexWireArticle::fromJson(const json::Object &object)
{
    Fields fields;
    fields.id = whole(object, "id", 0);
    // A missing type or status keeps the default that Fields starts with.
    fields.articleType = json::trimmedText(object, "article_type").value_or(fields.articleType);
    fields.title = json::text(object, "title");
    fields.status = json::trimmedText(object, "status").value_or(fields.status);
    const FoundValue tickers = firstPresentIn({&object}, {"tickers_referenced", "tickers"});
    if (tickers.value) {
        // Wrongly typed tickers fail under the key that was actually found, so the error names
        // what the server sent.
        if (!tickers.value->is_array())
            throw json::JsonTypeError(tickers.key, "a list");
        fields.tickers = cleanedTexts(tickers.value->get_array(), true);
    }
    fields.generatedAt = parseDateTime(json::find(object, "generated_at"));
    fields.generatedAtDisplay = json::textOr(object, "generated_at_display");
    // Only a missing or empty display text is filled in. The day is the local one: 23:30 UTC on 1
    // May shows as 2 May in a zone two hours ahead.
    if (fields.generatedAtDisplay.isEmpty() && fields.generatedAt)
        fields.generatedAtDisplay
            = fields.generatedAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    fields.archivedAt = parseDateTime(json::find(object, "archived_at"));
    fields.readAt = parseDateTime(json::find(object, "read_at"));
    const json::Value *unread = json::find(object, "unread");
    // A boolean from the server wins. Otherwise an article is unread when it was neither read nor
    // archived, so both times must be parsed before this line.
    fields.unread
        = unread && unread->is_bool() ? unread->get_bool() : !fields.readAt && !fields.archivedAt;
    fields.summary = firstText(object, {"summary", "snippet"});
    fields.contentHtml = firstText(object, {"content_html", "content"});
    return OrvexWireArticle(std::move(fields));
}

// Writes the keys that fromJson lists first, so a text that arrived as "snippet" or "content"
// leaves as "summary" or "content_html". The display date is written as filled in, not as
// received.
json::Object OrvexWireArticle::toJson() const
{
    json::Array tickers;
    for (const QString &ticker : _fields.tickers)
        tickers.emplace_back(json::toStdString(ticker));
    return {
        {"id", _fields.id},
        {"article_type", json::toStdString(_fields.articleType)},
        {"title", textToJson(_fields.title)},
        {"status", json::toStdString(_fields.status)},
        {"tickers_referenced", std::move(tickers)},
        {"generated_at", timeToJson(_fields.generatedAt)},
        {"generated_at_display", json::toStdString(_fields.generatedAtDisplay)},
        {"archived_at", timeToJson(_fields.archivedAt)},
        {"read_at", timeToJson(_fields.readAt)},
        {"unread", _fields.unread},
        {"summary", textToJson(_fields.summary)},
        {"content_html", textToJson(_fields.contentHtml)},
    };
}

QString OrvexWireArticle::displayTitle() const
{
    // A title of blanks only counts as missing.
    const QString title = _fields.title.value_or(QString()).trimmed();
    if (!title.isEmpty())
        return title;
    return typeText(_fields.articleType, "Morning Market Briefing", "Closing Market Summary",
        "Executive & Rating Changes", "Market Briefing");
}

QString OrvexWireArticle::displaySummary() const
{
    const QString summary = _fields.summary.value_or(QString()).trimmed();
    if (!summary.isEmpty())
        return summary;
    // The excerpt is built again on each call and only when there is no summary; a body of nothing
    // but tags gives an empty excerpt and leads on to the stock phrase.
    const QString excerpt = bodyExcerpt(_fields.contentHtml.value_or(QString()));
    if (!excerpt.isEmpty())
        return excerpt;
    return typeText(_fields.articleType,
        "Macro overview, pre-market movers, earnings, and key technical levels for today.",
        "End-of-day market wrap covering index moves, sector performance, and top volume drivers.",
        "Curated breakdown of analyst revisions, rating updates, and portfolio shifts.",
        "Market briefing and company updates.");
}

bool OrvexWireArticle::isFailed() const
{
    return _fields.status.toLower() == QLatin1String("failed");
}

bool OrvexWireArticle::isGenerating() const
{
    return _fields.status.toLower() == QLatin1String("generating");
}

OrvexWireArticle OrvexWireArticle::copyWith(const QDateTime &archivedAt) const
{
    Fields fields = _fields;
    fields.archivedAt = archivedAt;
    // Archived articles must not stay unread, which matches the rule fromJson uses when the flag
    // is missing. The read time is left alone.
    fields.unread = false;
    return OrvexWireArticle(std::move(fields));
}

OrvexWireArticleDetail::OrvexWireArticleDetail(
    OrvexWireArticle article, bool markedRead, QString backUrl)
    : _article(std::move(article)), _markedRead(markedRead), _backUrl(std::move(backUrl))
{
}

OrvexWireArticleDetail OrvexWireArticleDetail::fromJson(const json::Object &answer)
{
    // The article may be nested or be the answer itself, but the read mark and the back address
    // are taken from the outer object in both cases.
    const json::Object *nested = json::objectAt(answer, "article");
    return OrvexWireArticleDetail(OrvexWireArticle::fromJson(nested ? *nested : answer),
        json::isTrue(answer, "marked_read"),
        json::textOr(answer, "back_url", QStringLiteral("/orvexwire")));
}

json::Object OrvexWireArticleDetail::toJson() const
{
    return {
        {"article", _article.toJson()},
        {"marked_read", _markedRead},
        {"back_url", json::toStdString(_backUrl)},
    };
}

OrvexWireTabCounts OrvexWireTabCounts::fromJson(const json::Object &object)
{
    OrvexWireTabCounts counts;
    // A count that is missing or not a whole number reads as 0.
    counts._unread = whole(object, "unread", 0);
    counts._morning = whole(object, "morning", 0);
    counts._closing = whole(object, "closing", 0);
    counts._changes = whole(object, "changes", 0);
    counts._all = whole(object, "all", 0);
    counts._archived = whole(object, "archived", 0);
    return counts;
}

json::Object OrvexWireTabCounts::toJson() const
{
    return {
        {"unread", _unread},
        {"morning", _morning},
        {"closing", _closing},
        {"changes", _changes},
        {"all", _all},
        {"archived", _archived},
    };
}

OrvexWireFeedPage OrvexWireFeedPage::fromJson(const json::Object &answer)
{
    OrvexWireFeedPage page;
    for (const json::Object *element : json::objects(answer, "articles"))
        page._articles.append(OrvexWireArticle::fromJson(*element));
    // Missing paging values keep the defaults the page was created with.
    page._page = whole(answer, "page", page._page);
    page._perPage = whole(answer, "per_page", page._perPage);
    // Without a total, the number of articles on this page stands in, so the articles have to be
    // read first.
    page._total = whole(answer, "total", page._articles.size());
    page._totalPages = whole(answer, "total_pages", page._totalPages);
    page._currentType = json::textOr(answer, "current_type");
    page._currentView = json::textOr(answer, "current_view");
    if (const json::Object *counts = json::objectAt(answer, "tab_counts"))
        page._tabCounts = OrvexWireTabCounts::fromJson(*counts);
    return page;
}

json::Object OrvexWireFeedPage::toJson() const
{
    json::Array articles;
    for (const OrvexWireArticle &article : _articles)
        articles.emplace_back(article.toJson());
    // Uses the same keys as fromJson, and the tab counts are written even when the answer had
    // none.
    return {
        {"articles", std::move(articles)},
        {"page", _page},
        {"per_page", _perPage},
        {"total", _total},
        {"total_pages", _totalPages},
        {"current_type", json::toStdString(_currentType)},
        {"current_view", json::toStdString(_currentView)},
        {"tab_counts", _tabCounts.toJson()},
    };
}

} // namespace orvex
