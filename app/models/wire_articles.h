#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The briefings feed: articles with their status, tickers, body and the user's read and archive
// state, and the pages of the feed with their tab counts. Each record writes itself back to the
// JSON form it is read from.
namespace orvex {

class ORVEX_APP_EXPORT OrvexWireArticle {
public:
    struct Fields {
        qint64 id = 0;
        QString articleType = QStringLiteral("morning");
        std::optional<QString> title;
        QString status = QStringLiteral("completed");
        QStringList tickers;
        std::optional<QDateTime> generatedAt;
        QString generatedAtDisplay;
        std::optional<QDateTime> archivedAt;
        std::optional<QDateTime> readAt;
        bool unread = true;
        std::optional<QString> summary;
        std::optional<QString> contentHtml;
        bool operator==(const Fields &) const = default;
    };

    explicit OrvexWireArticle(Fields fields);
    // Throws json::JsonTypeError when a text or list key holds another JSON type.
    static OrvexWireArticle fromJson(const json::Object &object);
    json::Object toJson() const;

    qint64 id() const { return _fields.id; }
    const QString &articleType() const { return _fields.articleType; }
    const std::optional<QString> &title() const { return _fields.title; }
    const QString &status() const { return _fields.status; }
    const QStringList &tickers() const { return _fields.tickers; }
    const std::optional<QDateTime> &generatedAt() const { return _fields.generatedAt; }
    const QString &generatedAtDisplay() const { return _fields.generatedAtDisplay; }
    const std::optional<QDateTime> &archivedAt() const { return _fields.archivedAt; }
    const std::optional<QDateTime> &readAt() const { return _fields.readAt; }
    bool unread() const { return _fields.unread; }
    const std::optional<QString> &summary() const { return _fields.summary; }
    const std::optional<QString> &contentHtml() const { return _fields.contentHtml; }

    QString displayTitle() const;
    // The summary, else the start of the body as plain text, else the type's standing text.
    QString displaySummary() const;
    bool isFailed() const;
    bool isGenerating() const;
    // The same article archived at `archivedAt`, no longer unread.
    OrvexWireArticle copyWith(const QDateTime &archivedAt) const;

    bool operator==(const OrvexWireArticle &) const = default;

private:
    Fields _fields;
};

class ORVEX_APP_EXPORT OrvexWireArticleDetail {
public:
    static OrvexWireArticleDetail fromJson(const json::Object &answer);
    json::Object toJson() const;

    const OrvexWireArticle &article() const { return _article; }
    // The server marked the article read on this request.
    bool markedRead() const { return _markedRead; }
    const QString &backUrl() const { return _backUrl; }

    bool operator==(const OrvexWireArticleDetail &) const = default;

private:
    OrvexWireArticleDetail(OrvexWireArticle article, bool markedRead, QString backUrl);
    OrvexWireArticle _article;
    bool _markedRead;
    QString _backUrl;
};

class ORVEX_APP_EXPORT OrvexWireTabCounts {
public:
    // All counts 0.
    OrvexWireTabCounts() = default;
    static OrvexWireTabCounts fromJson(const json::Object &object);
    json::Object toJson() const;

    qint64 unread() const { return _unread; }
    qint64 morning() const { return _morning; }
    qint64 closing() const { return _closing; }
    qint64 changes() const { return _changes; }
    qint64 all() const { return _all; }
    qint64 archived() const { return _archived; }

    bool operator==(const OrvexWireTabCounts &) const = default;

private:
    qint64 _unread = 0;
    qint64 _morning = 0;
    qint64 _closing = 0;
    qint64 _changes = 0;
    qint64 _all = 0;
    qint64 _archived = 0;
};

class ORVEX_APP_EXPORT OrvexWireFeedPage {
public:
    static OrvexWireFeedPage fromJson(const json::Object &answer);
    json::Object toJson() const;

    const QList<OrvexWireArticle> &articles() const { return _articles; }
    qint64 page() const { return _page; }
    qint64 perPage() const { return _perPage; }
    qint64 total() const { return _total; }
    qint64 totalPages() const { return _totalPages; }
    const QString &currentType() const { return _currentType; }
    const QString &currentView() const { return _currentView; }
    const OrvexWireTabCounts &tabCounts() const { return _tabCounts; }

    bool operator==(const OrvexWireFeedPage &) const = default;

private:
    OrvexWireFeedPage() = default;
    QList<OrvexWireArticle> _articles;
    qint64 _page = 1;
    qint64 _perPage = 20;
    qint64 _total = 0;
    qint64 _totalPages = 1;
    QString _currentType;
    QString _currentView;
    OrvexWireTabCounts _tabCounts;
};

} // namespace orvex
