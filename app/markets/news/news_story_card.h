#pragma once

#include "app/app_export.h"
#include "app/markets/news/news_ticker_chip.h"
#include "app/markets/news_article.h"
#include "app/markets/news_quote.h"
#include "app/ui/styled_lines.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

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
// chips with their quotes, all painted by the card, its texts laid out once per width. Each chip
// is a button of its own to the keyboard, the mouse and a screen reader. Tells its owner when it
// is made and when it goes, with the story it was made for.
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
    // What hovering `point` shows: the whole of a text cut short, what the tag means, what a
    // chip opens.
    QString toolTipAt(const QPoint &point) const;

    qsizetype chipCount() const { return _chips.size(); }
    const QString &chipSymbol(qsizetype index) const { return _chips.at(index).symbol(); }
    // The part of a chip that shows, in the card's coordinates.
    QRect chipBox(qsizetype index) const;
    // The chip that has the keyboard while the card has focus, else -1.
    qsizetype focusedChip() const { return hasFocus() ? _focusedChip : -1; }
    void openChip(qsizetype index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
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
    qsizetype chipAt(const QPoint &point) const;
    // Gives the keyboard to a chip within the card, as a tab stop of its own.
    void focusChip(qsizetype index);
    void paintThumbnail(QPainter &painter, const QRect &box) const;

    NewsArticle _story;
    NewsStoryCardOptions _options;
    StyledLines _source;
    std::optional<StyledLines> _age;
    StyledLines _title;
    std::optional<StyledLines> _summary;
    QList<NewsTickerChip> _chips;
    qsizetype _focusedChip = 0;
    qsizetype _pressedChip = -1;
    bool _chipDown = false;
    NetworkImageWatch *_watch = nullptr;
    QImage _picture;
    mutable Parts _parts;
};

} // namespace orvex
