/*
 * Reads blog answers into cards, index pages, articles and job states, and writes a card back to
 * JSON. The readers pass lists of objects and key spellings to shared lookups, and the order of
 * those lists sets which value wins. BlogArticleDetail::fromJson reuses the card reader on the
 * nested article and the answer around it, then fills its own fields, some preferring one object
 * and some the other. Missing numbers and flags fall back to defaults.
 */
#include "app/models/blog.h"

#include "app/models/reading_rules.h"

#include <QHash>

namespace orvex {

namespace {

// A flag that any of `keys` in any of `objects` sets with the JSON value true.
bool anyTrue(std::initializer_list<const json::Object *> objects,
    std::initializer_list<std::string_view> keys)
{
    // This is an OR over all spellings, not a first-present lookup: "liked" false next to
    // "is_liked" true gives true. The objects are dereferenced unchecked, so callers must pass
    // non-null pointers.
    for (const json::Object *object : objects) {
        for (std::string_view key : keys) {
            if (json::isTrue(*object, key))
                return true;
        }
    }
    return false;
}

// The text forms of the first present value when it is a list; anything else gives none.
QStringList textList(std::initializer_list<const json::Object *> objects,
    std::initializer_list<std::string_view> keys, bool upperCase)
{
    const FoundValue found = firstPresentIn(objects, keys);
    // The first present value decides even when it has the wrong shape: a plain text under
    // "source_urls" gives an empty list, although "sourceUrls" may hold a real one.
    if (!found.value || !found.value->is_array())
        return {};
    return cleanedTexts(found.value->get_array(), upperCase);
}

size_t hashOptional(const std::optional<QString> &text, size_t seed)
{
    // The extra flag feeds presence into the hash, so an absent text and an empty one, which
    // compare unequal, are hashed from different input.
    return text ? qHashMulti(seed, true, *text) : qHashMulti(seed, false);
}

} // namespace

BlogCard::BlogCard(Fields fields) : _card(std::move(fields))
{
}

BlogCard::Fields BlogCard::readFields(std::initializer_list<const json::Object *> objects)
{
    Fields card;
    card.slug = firstTextIn(objects, {"slug"}).value_or(QString());
    // The slug must already be read here, since it stands in for a missing title. With neither
    // present, both are empty.
    card.title = firstTextIn(objects, {"title"}).value_or(card.slug);
    card.dek = firstTextIn(objects, {"dek"});
    card.imageFilename = firstTextIn(objects, {"image_filename", "imageFilename"});
    card.audioFilename = firstTextIn(objects, {"audio_filename", "audioFilename"});
    card.audioDurationSeconds = strictWholeNumber(
        firstPresentIn(objects, {"audio_duration_seconds", "audioDurationSeconds"}));
    // A first time that does not parse leaves the time absent; the twin is not consulted.
    card.publishedAt
        = parseDateTime(firstPresentIn(objects, {"published_at", "publishedAt"}).value);
    card.publishedDisplay = firstTextIn(objects, {"published_display", "publishedDisplay"});
    return card;
}

BlogCard BlogCard::fromJson(const json::Object &object)
{
    return BlogCard(readFields({&object}));
}

// Keys are written in snake case, the spelling readFields tries first. An absent duration is
// written as null and not left out.
json::Object BlogCard::toJson() const
{
    return {
        {"slug", json::toStdString(_card.slug)},
        {"title", json::toStdString(_card.title)},
        {"dek", textToJson(_card.dek)},
        {"image_filename", textToJson(_card.imageFilename)},
        {"audio_filename", textToJson(_card.audioFilename)},
        {"audio_duration_seconds",
            _card.audioDurationSeconds ? json::Value(*_card.audioDurationSeconds)
                                       : json::Value(nullptr)},
        {"published_at", timeToJson(_card.publishedAt)},
        {"published_display", textToJson(_card.publishedDisplay)},
    };
}

QString BlogCard::readingTimeDisplay() const
{
    const qint64 seconds = _card.audioDurationSeconds.value_or(0);
    if (seconds <= 0)
        return QStringLiteral("3 min read");
    // Rounds up to whole minutes: 60 seconds give 1, 61 give 2. Adding the remainder's minute
    // after the division avoids the overflow that adding 59 to a huge duration could cause. A zero
    // or negative length was already treated like a missing one.
    const qint64 minutes = seconds / 60 + (seconds % 60 != 0 ? 1 : 0);
    return QStringLiteral("%1 min listen").arg(minutes);
}

bool BlogCard::hasAudio() const
{
    return _card.audioFilename && !_card.audioFilename->isEmpty();
}

BlogIndexPayload::BlogIndexPayload(Fields fields) : _fields(std::move(fields))
{
}

BlogIndexPayload BlogIndexPayload::fromJson(const json::Object &answer)
{
    Fields fields;
    for (const json::Object *element : json::objects(answer, "articles"))
        fields.articles.append(BlogCard::fromJson(*element));
    // The struct's own initial value is the fallback, so a missing page stays 1.
    fields.page = strictWholeNumber(answer, "page").value_or(fields.page);
    // Without a total, the number of cards just read is used, so the articles must be filled
    // first. That covers this answer only: 20 cards give a total of 20, whatever the page count.
    fields.total = strictWholeNumber(firstPresentIn({&answer}, {"total", "total_articles"}))
                       .value_or(fields.articles.size());
    fields.totalPages = strictWholeNumber(firstPresentIn({&answer}, {"total_pages", "totalPages"}))
                            .value_or(fields.totalPages);
    fields.canonicalUrl = firstText(answer, {"canonical_url", "canonicalUrl"});
    fields.isAuthenticated = anyTrue({&answer}, {"is_authenticated", "isAuthenticated"});
    fields.isSubscribed = anyTrue({&answer}, {"is_subscribed", "isSubscribed"});
    return BlogIndexPayload(std::move(fields));
}

BlogArticleDetail::BlogArticleDetail(BlogCard card, DetailFields fields)
    : BlogCard(std::move(card)), _detail(std::move(fields))
{
}

BlogArticleDetail BlogArticleDetail::fromJson(const json::Object &answer)
{
    const json::Object *nested = json::objectAt(answer, "article");
    // Without a nested object, `article` and `answer` are the same object, and the two-object
    // lookups below just search it twice.
    const json::Object &article = nested ? *nested : answer;
    // The article comes first for the card's own keys, and the answer around it only fills gaps.
    BlogCard card(readFields({&article, &answer}));
    DetailFields detail;
    detail.contentHtml
        = firstTextIn({&answer, &article}, {"rendered_html", "content_html", "contentHtml"});
    detail.contentMarkdown
        = firstTextIn({&answer, &article}, {"content_markdown", "content_md", "contentMarkdown"});
    // Tickers, update time and sources prefer the article, the reverse of the body lookups above.
    // The last argument asks for upper case.
    detail.tickersReferenced
        = textList({&article, &answer}, {"tickers_referenced", "tickersReferenced"}, true);
    detail.isLiked = anyTrue({&answer, &article}, {"liked", "is_liked", "isLiked"});
    detail.likeCount
        = strictWholeNumber(firstPresentIn({&answer, &article}, {"like_count", "likeCount"}))
              .value_or(0);
    detail.isSubscribed = anyTrue({&answer, &article}, {"is_subscribed", "isSubscribed"});
    detail.canonicalUrl = firstTextIn({&answer, &article}, {"canonical_url", "canonicalUrl"});
    detail.updatedAt
        = parseDateTime(firstPresentIn({&article, &answer}, {"updated_at", "updatedAt"}).value);
    // Upper-casing is off here because the path of a URL can be case-sensitive.
    detail.sourceUrls = textList({&article, &answer}, {"source_urls", "sourceUrls"}, false);
    return BlogArticleDetail(std::move(card), std::move(detail));
}

BlogArticleDetail BlogArticleDetail::copyWith(const Changes &changes) const
{
    DetailFields detail = _detail;
    detail.isLiked = changes.isLiked.value_or(detail.isLiked);
    detail.likeCount = changes.likeCount.value_or(detail.likeCount);
    detail.isSubscribed = changes.isSubscribed.value_or(detail.isSubscribed);
    // Passing *this copies only its BlogCard part, so the card is carried over unchanged next to
    // the edited details. An unset change keeps the current value, and this object is not
    // modified.
    return BlogArticleDetail(*this, std::move(detail));
}

BlogJobStatus BlogJobStatus::fromJson(const json::Object &object)
{
    BlogJobStatus job;
    job._jobId = strictWholeNumber(object, "job_id").value_or(0);
    job._kind = json::textOr(object, "kind");
    job._status = json::textOr(object, "status");
    job._attempts = strictWholeNumber(object, "attempts").value_or(0);
    job._maxAttempts = strictWholeNumber(object, "max_attempts").value_or(0);
    // A missing flag reads as false, so a "failed" job without "retryable" counts as settled.
    job._retryable = json::isTrue(object, "retryable");
    job._lastError = json::text(object, "last_error");
    job._articleSlug = json::text(object, "article_slug");
    return job;
}

size_t qHash(const BlogJobStatus &status, size_t seed)
{
    // Covers the same fields operator== compares, so equal states get equal hashes. Keep to that
    // when adding a field: one left out of the comparison must not be hashed.
    seed = qHashMulti(seed, status.jobId(), status.kind(), status.status(), status.attempts(),
        status.maxAttempts(), status.retryable());
    return hashOptional(status.articleSlug(), hashOptional(status.lastError(), seed));
}

} // namespace orvex
