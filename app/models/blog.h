#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

// The blog: the paged index of article cards, one article with its body, likes and sources,
// and the status of a background job of the blog administration. Card and article keys may be
// sent in snake case or camel case; the snake-case key is tried first.
namespace orvex {

class ORVEX_APP_EXPORT BlogCard {
public:
    struct Fields {
        QString slug;
        QString title;
        std::optional<QString> dek;
        std::optional<QString> imageFilename;
        std::optional<QString> audioFilename;
        std::optional<qint64> audioDurationSeconds;
        std::optional<QDateTime> publishedAt;
        std::optional<QString> publishedDisplay;
        bool operator==(const Fields &) const = default;
    };

    explicit BlogCard(Fields fields);
    // Throws json::JsonTypeError when a text or number key holds another JSON type.
    static BlogCard fromJson(const json::Object &object);
    json::Object toJson() const;

    const QString &slug() const { return _card.slug; }
    const QString &title() const { return _card.title; }
    const std::optional<QString> &dek() const { return _card.dek; }
    const std::optional<QString> &imageFilename() const { return _card.imageFilename; }
    const std::optional<QString> &audioFilename() const { return _card.audioFilename; }
    const std::optional<qint64> &audioDurationSeconds() const { return _card.audioDurationSeconds; }
    const std::optional<QDateTime> &publishedAt() const { return _card.publishedAt; }
    const std::optional<QString> &publishedDisplay() const { return _card.publishedDisplay; }

    // "2 min listen" from the narration's length, else "3 min read".
    QString readingTimeDisplay() const;
    bool hasAudio() const;

    bool operator==(const BlogCard &) const = default;

protected:
    // The card's keys, each tried in `objects` in turn.
    static Fields readFields(std::initializer_list<const json::Object *> objects);

private:
    Fields _card;
};

class ORVEX_APP_EXPORT BlogIndexPayload {
public:
    struct Fields {
        QList<BlogCard> articles;
        qint64 page = 1;
        qint64 total = 0;
        qint64 totalPages = 1;
        std::optional<QString> canonicalUrl;
        bool isAuthenticated = false;
        bool isSubscribed = false;
    };

    explicit BlogIndexPayload(Fields fields);
    // Throws json::JsonTypeError when a text, number or list key holds another JSON type.
    static BlogIndexPayload fromJson(const json::Object &answer);

    const QList<BlogCard> &articles() const { return _fields.articles; }
    qint64 page() const { return _fields.page; }
    qint64 total() const { return _fields.total; }
    qint64 totalPages() const { return _fields.totalPages; }
    const std::optional<QString> &canonicalUrl() const { return _fields.canonicalUrl; }
    bool isAuthenticated() const { return _fields.isAuthenticated; }
    bool isSubscribed() const { return _fields.isSubscribed; }

private:
    Fields _fields;
};

// A card with the article's body, tickers, likes, subscription and sources.
class ORVEX_APP_EXPORT BlogArticleDetail : public BlogCard {
public:
    struct DetailFields {
        std::optional<QString> contentHtml;
        std::optional<QString> contentMarkdown;
        QStringList tickersReferenced;
        bool isLiked = false;
        qint64 likeCount = 0;
        bool isSubscribed = false;
        std::optional<QString> canonicalUrl;
        std::optional<QDateTime> updatedAt;
        QStringList sourceUrls;
    };
    struct Changes {
        std::optional<bool> isLiked;
        std::optional<qint64> likeCount;
        std::optional<bool> isSubscribed;
    };

    BlogArticleDetail(BlogCard card, DetailFields fields);
    // The article is the answer's "article" object when there is one, else the answer; the
    // body, likes and subscription are looked up in the answer first. Throws
    // json::JsonTypeError when a text or number key holds another JSON type.
    static BlogArticleDetail fromJson(const json::Object &answer);

    const std::optional<QString> &contentHtml() const { return _detail.contentHtml; }
    const std::optional<QString> &contentMarkdown() const { return _detail.contentMarkdown; }
    const QStringList &tickersReferenced() const { return _detail.tickersReferenced; }
    bool isLiked() const { return _detail.isLiked; }
    qint64 likeCount() const { return _detail.likeCount; }
    bool isSubscribed() const { return _detail.isSubscribed; }
    const std::optional<QString> &canonicalUrl() const { return _detail.canonicalUrl; }
    const std::optional<QDateTime> &updatedAt() const { return _detail.updatedAt; }
    const QStringList &sourceUrls() const { return _detail.sourceUrls; }

    BlogArticleDetail copyWith(const Changes &changes) const;

private:
    DetailFields _detail;
};

class ORVEX_APP_EXPORT BlogJobStatus {
public:
    // Throws json::JsonTypeError when a text or number key holds another JSON type.
    static BlogJobStatus fromJson(const json::Object &object);

    qint64 jobId() const { return _jobId; }
    const QString &kind() const { return _kind; }
    const QString &status() const { return _status; }
    qint64 attempts() const { return _attempts; }
    qint64 maxAttempts() const { return _maxAttempts; }
    bool retryable() const { return _retryable; }
    const std::optional<QString> &lastError() const { return _lastError; }
    const std::optional<QString> &articleSlug() const { return _articleSlug; }

    bool isSuccess() const { return _status == QLatin1String("success"); }
    bool isFailed() const { return _status == QLatin1String("failed"); }
    // Finished for good: a success, or a failure the server will not retry.
    bool isSettled() const { return isSuccess() || (isFailed() && !_retryable); }

    bool operator==(const BlogJobStatus &) const = default;

private:
    BlogJobStatus() = default;
    qint64 _jobId = 0;
    QString _kind;
    QString _status;
    qint64 _attempts = 0;
    qint64 _maxAttempts = 0;
    bool _retryable = false;
    std::optional<QString> _lastError;
    std::optional<QString> _articleSlug;
};

ORVEX_APP_EXPORT size_t qHash(const BlogJobStatus &status, size_t seed = 0);

} // namespace orvex
