#pragma once

#include "app/app_export.h"
#include "app/markets/news_article.h"
#include "app/markets/news_quote.h"
#include "app/ui/styled_lines.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

class NetworkImageWatch;
class NewsTickerChip;

struct NewsStoryCardOptions {
    // Absent for a story without a link: the card does not react.
    std::function<void()> open;
    std::function<void(const QString &symbol)> openStock;
    std::function<void(const NewsArticle &story)> built;
    std::function<void(const NewsArticle &story)> gone;
};

// One story of a feed: thumbnail, source and age, headline, summary, law-firm tag and ticker
// chips with their quotes. Paints all but the chips itself, its texts laid out once per width.
// Tells its owner when it is made and when it goes, with the story it was made for.
class ORVEX_APP_EXPORT NewsStoryCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 520;

    NewsStoryCard(NewsArticle story, const NewsQuotes &quotes, const QDateTime &now,
        NewsStoryCardOptions options, QWidget *parent = nullptr);
    ~NewsStoryCard() override;

    const NewsArticle &story() const { return _story; }
    // New quotes for the chips, in place.
    void setQuotes(const NewsQuotes &quotes);
    // What hovering `point` shows: the whole of a text cut short, what the tag means.
    QString toolTipAt(const QPoint &point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Where each part goes at one card width.
    struct Parts {
        int width = -1;
        int height = 0;
        QRect thumbnail;
        QRect source;
        QRect age;
        QRect tag;
        QRect title;
        QRect summary;
        QList<QRect> chips;
        QRect chipArea;
    };
    const Parts &partsAt(int width) const;
    void placeChips();
    void paintThumbnail(QPainter &painter, const QRect &box) const;

    NewsArticle _story;
    NewsStoryCardOptions _options;
    StyledLines _source;
    std::optional<StyledLines> _age;
    StyledLines _title;
    std::optional<StyledLines> _summary;
    QList<NewsTickerChip *> _chips;
    NetworkImageWatch *_watch = nullptr;
    QImage _picture;
    mutable Parts _parts;
};

} // namespace orvex
