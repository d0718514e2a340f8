#pragma once

#include "app/app_export.h"
#include "app/models/blog.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

class NetworkImageWatch;

// A blog picture scaled to cover its box; while there is none, or it fails, the card's stand-in
// (the blog's glyph and name) or nothing.
class ORVEX_APP_EXPORT BlogPicture : public QWidget {
    Q_OBJECT
public:
    BlogPicture(const std::optional<QString> &address, bool standIn, QWidget *parent = nullptr);

    const NetworkImageWatch &watch() const { return *_watch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NetworkImageWatch *_watch;
    bool _standIn;
};

// One article of the feed, keyed "blog-card-<slug>"; a row of picture and details from 620 px,
// a column below that.
ORVEX_APP_EXPORT QWidget *blogHeroCard(const BlogCard &card, const std::optional<QString> &image,
    const std::function<void(const QString &slug)> &open);

// The newsletter banner of the reader.
ORVEX_APP_EXPORT QWidget *blogSubscriptionBanner(
    bool subscribed, bool busy, const std::function<void(bool subscribe)> &change);

// One chip per ticker, keyed "blog-ticker-<symbol>".
ORVEX_APP_EXPORT QWidget *blogTickerWrap(
    const QStringList &tickers, const std::function<void(const QString &symbol)> &open);

// A row that becomes a column below `breakpoint` pixels of width.
class ORVEX_APP_EXPORT BreakingRow : public QWidget {
    Q_OBJECT
public:
    BreakingRow(int breakpoint, int rowSpacing, int columnSpacing, QWidget *parent = nullptr);
    // The part that takes the free width in a row.
    void add(QWidget *part, bool stretches = false);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);

    int _breakpoint;
    int _rowSpacing;
    int _columnSpacing;
    QList<std::pair<QWidget *, bool>> _parts;
    std::optional<bool> _wide;
};

} // namespace orvex
