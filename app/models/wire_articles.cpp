#include "app/models/wire_articles.h"

#include "app/models/reading_rules.h"
#include "app/models/record_readers.h"

#include <QRegularExpression>

namespace orvex {

namespace {

constexpr qsizetype kSummaryLength = 180;

qint64 whole(const json::Object &object, std::string_view key, qint64 fallback)
{
    return wholeNumber(json::find(object, key)).value_or(fallback);
}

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
    text.replace(tag, QStringLiteral(" ")).replace(space, QStringLiteral(" "));
    text = text.trimmed();
    if (text.size() <= kSummaryLength)
        return text;
    qsizetype cut = kSummaryLength;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace

OrvexWireArticle::OrvexWireArticle(Fields fields) : m_fields(std::move(fields))
{
}

OrvexWireArticle OrvexWireArticle::fromJson(const json::Object &object)
{
    Fields fields;
    fields.id = whole(object, "id", 0);
    fields.articleType = json::trimmedText(object, "article_type").value_or(fields.articleType);
    fields.title = json::text(object, "title");
    fields.status = json::trimmedText(object, "status").value_or(fields.status);
    const FoundValue tickers = firstPresentIn({&object}, {"tickers_referenced", "tickers"});
    if (tickers.value) {
        if (!tickers.value->is_array())
            throw json::JsonTypeError(tickers.key, "a list");
        fields.tickers = cleanedTexts(tickers.value->get_array(), true);
    }
    fields.generatedAt = parseDateTime(json::find(object, "generated_at"));
    fields.generatedAtDisplay = json::textOr(object, "generated_at_display");
    if (fields.generatedAtDisplay.isEmpty() && fields.generatedAt)
        fields.generatedAtDisplay
            = fields.generatedAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    fields.archivedAt = parseDateTime(json::find(object, "archived_at"));
    fields.readAt = parseDateTime(json::find(object, "read_at"));
    const json::Value *unread = json::find(object, "unread");
    fields.unread
        = unread && unread->is_bool() ? unread->get_bool() : !fields.readAt && !fields.archivedAt;
    fields.summary = firstText(object, {"summary", "snippet"});
    fields.contentHtml = firstText(object, {"content_html", "content"});
    return OrvexWireArticle(std::move(fields));
}

json::Object OrvexWireArticle::toJson() const
{
    json::Array tickers;
    for (const QString &ticker : m_fields.tickers)
        tickers.emplace_back(json::toStdString(ticker));
    return {
        {"id", m_fields.id},
        {"article_type", json::toStdString(m_fields.articleType)},
        {"title", textToJson(m_fields.title)},
        {"status", json::toStdString(m_fields.status)},
        {"tickers_referenced", std::move(tickers)},
        {"generated_at", timeToJson(m_fields.generatedAt)},
        {"generated_at_display", json::toStdString(m_fields.generatedAtDisplay)},
        {"archived_at", timeToJson(m_fields.archivedAt)},
        {"read_at", timeToJson(m_fields.readAt)},
        {"unread", m_fields.unread},
        {"summary", textToJson(m_fields.summary)},
        {"content_html", textToJson(m_fields.contentHtml)},
    };
}

QString OrvexWireArticle::displayTitle() const
{
    const QString title = m_fields.title.value_or(QString()).trimmed();
    if (!title.isEmpty())
        return title;
    return typeText(m_fields.articleType, "Morning Market Briefing", "Closing Market Summary",
        "Executive & Rating Changes", "Market Briefing");
}

QString OrvexWireArticle::displaySummary() const
{
    const QString summary = m_fields.summary.value_or(QString()).trimmed();
    if (!summary.isEmpty())
        return summary;
    const QString excerpt = bodyExcerpt(m_fields.contentHtml.value_or(QString()));
    if (!excerpt.isEmpty())
        return excerpt;
    return typeText(m_fields.articleType,
        "Macro overview, pre-market movers, earnings, and key technical levels for today.",
        "End-of-day market wrap covering index moves, sector performance, and top volume drivers.",
        "Curated breakdown of analyst revisions, rating updates, and portfolio shifts.",
        "Market briefing and company updates.");
}

bool OrvexWireArticle::isFailed() const
{
    return m_fields.status.toLower() == QLatin1String("failed");
}

bool OrvexWireArticle::isGenerating() const
{
    return m_fields.status.toLower() == QLatin1String("generating");
}

OrvexWireArticle OrvexWireArticle::copyWith(const QDateTime &archivedAt) const
{
    Fields fields = m_fields;
    fields.archivedAt = archivedAt;
    fields.unread = false;
    return OrvexWireArticle(std::move(fields));
}

OrvexWireArticleDetail::OrvexWireArticleDetail(
    OrvexWireArticle article, bool markedRead, QString backUrl)
    : m_article(std::move(article)), m_markedRead(markedRead), m_backUrl(std::move(backUrl))
{
}

OrvexWireArticleDetail OrvexWireArticleDetail::fromJson(const json::Object &answer)
{
    const json::Object *nested = json::objectAt(answer, "article");
    return OrvexWireArticleDetail(OrvexWireArticle::fromJson(nested ? *nested : answer),
        json::isTrue(answer, "marked_read"),
        json::textOr(answer, "back_url", QStringLiteral("/orvexwire")));
}

json::Object OrvexWireArticleDetail::toJson() const
{
    return {
        {"article", m_article.toJson()},
        {"marked_read", m_markedRead},
        {"back_url", json::toStdString(m_backUrl)},
    };
}

OrvexWireTabCounts OrvexWireTabCounts::fromJson(const json::Object &object)
{
    OrvexWireTabCounts counts;
    counts.m_unread = whole(object, "unread", 0);
    counts.m_morning = whole(object, "morning", 0);
    counts.m_closing = whole(object, "closing", 0);
    counts.m_changes = whole(object, "changes", 0);
    counts.m_all = whole(object, "all", 0);
    counts.m_archived = whole(object, "archived", 0);
    return counts;
}

json::Object OrvexWireTabCounts::toJson() const
{
    return {
        {"unread", m_unread},
        {"morning", m_morning},
        {"closing", m_closing},
        {"changes", m_changes},
        {"all", m_all},
        {"archived", m_archived},
    };
}

OrvexWireFeedPage OrvexWireFeedPage::fromJson(const json::Object &answer)
{
    OrvexWireFeedPage page;
    for (const json::Object *element : json::objects(answer, "articles"))
        page.m_articles.append(OrvexWireArticle::fromJson(*element));
    page.m_page = whole(answer, "page", page.m_page);
    page.m_perPage = whole(answer, "per_page", page.m_perPage);
    page.m_total = whole(answer, "total", page.m_articles.size());
    page.m_totalPages = whole(answer, "total_pages", page.m_totalPages);
    page.m_currentType = json::textOr(answer, "current_type");
    page.m_currentView = json::textOr(answer, "current_view");
    if (const json::Object *counts = json::objectAt(answer, "tab_counts"))
        page.m_tabCounts = OrvexWireTabCounts::fromJson(*counts);
    return page;
}

json::Object OrvexWireFeedPage::toJson() const
{
    json::Array articles;
    for (const OrvexWireArticle &article : m_articles)
        articles.emplace_back(article.toJson());
    return {
        {"articles", std::move(articles)},
        {"page", m_page},
        {"per_page", m_perPage},
        {"total", m_total},
        {"total_pages", m_totalPages},
        {"current_type", json::toStdString(m_currentType)},
        {"current_view", json::toStdString(m_currentView)},
        {"tab_counts", m_tabCounts.toJson()},
    };
}

} // namespace orvex
