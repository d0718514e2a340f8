/*
 * Reads a story from JSON or from a bare link and answers questions about it. Reading copies the
 * texts as they came and drops only values of the wrong type; making sense of them waits for the
 * accessors. A malformed link therefore stays in the fields and shows only later as an empty
 * result. The link, the image, the publisher's name and the choice of reader all rest on one
 * shared test of what a web address is.
 */
#include "app/markets/news_article.h"

#include "app/models/reading_rules.h"

#include <QRegularExpression>

namespace orvex {

namespace {

// A JSON string, else nothing: news stories read a wrong type as absent.
std::optional<QString> stringOrAbsent(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return json::toQString(value->get_string());
}

// Symbols keep the order received, and repeated ones stay. Elements that are no strings, or only
// white space, are passed over: "aapl ", 5 and "" together give just AAPL.
QStringList tickersOf(const json::Object &object)
{
    QStringList tickers;
    const json::Value *value = json::find(object, "tickers");
    if (!value || !value->is_array())
        return tickers;
    for (const json::Value &element : value->get_array()) {
        if (!element.is_string())
            continue;
        const QString symbol = json::toQString(element.get_string()).trimmed();
        if (!symbol.isEmpty())
            tickers.append(symbol.toUpper());
    }
    return tickers;
}

// Strict mode refuses malformed text instead of repairing it. A relative path fails for want of a
// host, and a mail link fails on its scheme. QUrl lower-cases the scheme while parsing, so a link
// written with HTTPS still matches.
std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return std::nullopt;
    return url;
}

} // namespace

NewsArticle::NewsArticle(Fields fields) : _fields(std::move(fields))
{
}

NewsArticle NewsArticle::fromJson(const json::Object &object)
{
    Fields fields;
    fields.title = stringOrAbsent(object, "title").value_or(QString());
    fields.url = stringOrAbsent(object, "url").value_or(QString());
    fields.text = stringOrAbsent(object, "text").value_or(QString());
    fields.image = stringOrAbsent(object, "image");
    fields.site = stringOrAbsent(object, "site");
    if (const json::Value *published = json::find(object, "published_date");
        published && published->is_string())
        fields.published = readDateTimeText(json::toQString(published->get_string()));
    fields.tickers = tickersOf(object);
    fields.isLawFirmNews = json::isTrue(object, "is_law_firm_news");
    return NewsArticle(std::move(fields));
}

// Empty in two cases: no date was read, or the one read cannot be placed in time.
std::optional<QDateTime> NewsArticle::publishedAt() const
{
    return _fields.published ? placedInTime(*_fields.published) : std::nullopt;
}

NewsArticle NewsArticle::fromLink(
    const QString &link, const std::optional<QString> &title, const std::optional<QString> &site)
{
    Fields fields;
    fields.title = title.value_or(link);
    fields.url = link;
    fields.site = site;
    return NewsArticle(std::move(fields));
}

std::optional<QUrl> NewsArticle::uri() const
{
    return webAddress(_fields.url);
}

bool NewsArticle::opensInApp() const
{
    const std::optional<QUrl> link = uri();
    return link && link->scheme() == QLatin1String("https");
}

QString NewsArticle::source() const
{
    // A site of nothing but white space counts as absent. With no usable link either, the result
    // is an empty string.
    const QString site = _fields.site.value_or(QString()).trimmed();
    if (!site.isEmpty())
        return site;
    const std::optional<QUrl> link = uri();
    QString host = link ? link->host() : QString();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

QString NewsArticle::summary() const
{
    // The white space the rewrite collapses; most texts hold single plain spaces only, which it
    // leaves as they are.
    const auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const QString &text = _fields.text;
    bool plain = true;
    // Stops at the first blank that is not a lone space: "a b" is plain, while a double space or a
    // tab is not. A single space at the very end still passes, because trimming removes it anyway.
    for (qsizetype i = 0; plain && i < text.size(); ++i)
        plain
            = !blank(text[i]) || (text[i] == u' ' && (i + 1 == text.size() || !blank(text[i + 1])));
    if (plain)
        return text.trimmed();
    // Static, so the pattern is built once and not for each story.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString(text).replace(space, QStringLiteral(" ")).trimmed();
}

std::optional<QUrl> NewsArticle::imageUri() const
{
    if (!_fields.image || _fields.image->trimmed().isEmpty())
        return std::nullopt;
    return webAddress(*_fields.image);
}

} // namespace orvex
