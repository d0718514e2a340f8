#pragma once

#include "app/app_export.h"
#include "app/markets/news_article.h"
#include "app/markets/news_quote.h"

#include <QWidget>

#include <functional>

namespace orvex {

class NetworkImageWatch;

struct NewsStoryCardOptions {
    // Absent for a story without a link: the card does not react.
    std::function<void()> open;
    std::function<void(const QString &symbol)> openStock;
    std::function<void(const NewsArticle &story)> built;
    std::function<void(const NewsArticle &story)> gone;
};

// One story of a feed: thumbnail, source and age, headline, summary, law-firm tag and ticker
// chips with their quotes. Tells its owner when it is made and when it goes, with the story it
// was made for.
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

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    NewsArticle _story;
    NewsStoryCardOptions _options;
    QWidget *_thumbnail;
    QWidget *_details;
    bool _wide = false;
};

} // namespace orvex
