#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/date_text.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One story of the home news feed. Reading never fails: a value of the wrong JSON type counts as
// absent.
namespace orvex {

class ORVEX_APP_EXPORT NewsArticle {
public:
    struct Fields {
        QString title;
        QString url;
        QString text;
        std::optional<QString> image;
        std::optional<QString> site;
        // As written; placed in time only when asked for.
        std::optional<DateTimeText> published;
        QStringList tickers;
        bool isLawFirmNews = false;
        bool operator==(const Fields &) const = default;
    };

    explicit NewsArticle(Fields fields);
    static NewsArticle fromJson(const json::Object &object);
    // A story that is only a link: titled by the link itself when no title is given.
    static NewsArticle fromLink(const QString &link, const std::optional<QString> &title = {},
        const std::optional<QString> &site = {});

    const QString &title() const { return _fields.title; }
    const QString &url() const { return _fields.url; }
    const QString &text() const { return _fields.text; }
    const std::optional<QString> &image() const { return _fields.image; }
    const std::optional<QString> &site() const { return _fields.site; }
    std::optional<QDateTime> publishedAt() const;
    const QStringList &tickers() const { return _fields.tickers; }
    bool isLawFirmNews() const { return _fields.isLawFirmNews; }

    // The link when it is a web address (http or https with a host).
    std::optional<QUrl> uri() const;
    // Only secure links open in the reader; others go to the browser.
    bool opensInApp() const;
    // The publisher, else the link's host without "www.".
    QString source() const;
    // The text on one line.
    QString summary() const;
    std::optional<QUrl> imageUri() const;

    bool operator==(const NewsArticle &) const = default;

private:
    Fields _fields;
};

} // namespace orvex

// A feed grows by pages: its list of stories moves them by their bytes.
Q_DECLARE_TYPEINFO(orvex::NewsArticle, Q_RELOCATABLE_TYPE);
