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

    qint64 id() const { return m_fields.id; }
    const QString &articleType() const { return m_fields.articleType; }
    const std::optional<QString> &title() const { return m_fields.title; }
    const QString &status() const { return m_fields.status; }
    const QStringList &tickers() const { return m_fields.tickers; }
    const std::optional<QDateTime> &generatedAt() const { return m_fields.generatedAt; }
    const QString &generatedAtDisplay() const { return m_fields.generatedAtDisplay; }
    const std::optional<QDateTime> &archivedAt() const { return m_fields.archivedAt; }
    const std::optional<QDateTime> &readAt() const { return m_fields.readAt; }
    bool unread() const { return m_fields.unread; }
    const std::optional<QString> &summary() const { return m_fields.summary; }
    const std::optional<QString> &contentHtml() const { return m_fields.contentHtml; }

    QString displayTitle() const;
    // The summary, else the start of the body as plain text, else the type's standing text.
    QString displaySummary() const;
    bool isFailed() const;
    bool isGenerating() const;
    // The same article archived at `archivedAt`, no longer unread.
    OrvexWireArticle copyWith(const QDateTime &archivedAt) const;

    bool operator==(const OrvexWireArticle &) const = default;

private:
    Fields m_fields;
};

class ORVEX_APP_EXPORT OrvexWireArticleDetail {
public:
    static OrvexWireArticleDetail fromJson(const json::Object &answer);
    json::Object toJson() const;

    const OrvexWireArticle &article() const { return m_article; }
    // The server marked the article read on this request.
    bool markedRead() const { return m_markedRead; }
    const QString &backUrl() const { return m_backUrl; }

    bool operator==(const OrvexWireArticleDetail &) const = default;

private:
    OrvexWireArticleDetail(OrvexWireArticle article, bool markedRead, QString backUrl);
    OrvexWireArticle m_article;
    bool m_markedRead;
    QString m_backUrl;
};

class ORVEX_APP_EXPORT OrvexWireTabCounts {
public:
    // All counts 0.
    OrvexWireTabCounts() = default;
    static OrvexWireTabCounts fromJson(const json::Object &object);
    json::Object toJson() const;

    qint64 unread() const { return m_unread; }
    qint64 morning() const { return m_morning; }
    qint64 closing() const { return m_closing; }
    qint64 changes() const { return m_changes; }
    qint64 all() const { return m_all; }
    qint64 archived() const { return m_archived; }

    bool operator==(const OrvexWireTabCounts &) const = default;

private:
    qint64 m_unread = 0;
    qint64 m_morning = 0;
    qint64 m_closing = 0;
    qint64 m_changes = 0;
    qint64 m_all = 0;
    qint64 m_archived = 0;
};

class ORVEX_APP_EXPORT OrvexWireFeedPage {
public:
    static OrvexWireFeedPage fromJson(const json::Object &answer);
    json::Object toJson() const;

    const QList<OrvexWireArticle> &articles() const { return m_articles; }
    qint64 page() const { return m_page; }
    qint64 perPage() const { return m_perPage; }
    qint64 total() const { return m_total; }
    qint64 totalPages() const { return m_totalPages; }
    const QString &currentType() const { return m_currentType; }
    const QString &currentView() const { return m_currentView; }
    const OrvexWireTabCounts &tabCounts() const { return m_tabCounts; }

    bool operator==(const OrvexWireFeedPage &) const = default;

private:
    OrvexWireFeedPage() = default;
    QList<OrvexWireArticle> m_articles;
    qint64 m_page = 1;
    qint64 m_perPage = 20;
    qint64 m_total = 0;
    qint64 m_totalPages = 1;
    QString m_currentType;
    QString m_currentView;
    OrvexWireTabCounts m_tabCounts;
};

} // namespace orvex
