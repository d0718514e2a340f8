#pragma once

#include "app/app_export.h"
#include "app/markets/news/news_story_card.h"
#include "app/markets/news/news_view.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QScrollArea;
class QStackedLayout;

namespace orvex {

class Clock;
class NewsFeedController;

struct NewsFeedPaneOptions {
    std::function<void(qsizetype index)> openStory;
    std::function<void(const QString &symbol)> openStock;
    std::function<void(const NewsArticle &story)> cardBuilt;
    std::function<void(const NewsArticle &story)> cardGone;
};

// One tab of the news page: the feed's story cards in columns, built only near the viewport,
// with the loading, empty, failure, expired and end states, and the next page asked for before
// the reader reaches the end.
class ORVEX_APP_EXPORT NewsFeedPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPrefetchDistance = 700;

    NewsFeedPane(NewsTab tab, NewsFeedController &feed, Clock &clock, NewsFeedPaneOptions options,
        QWidget *parent = nullptr);
    ~NewsFeedPane() override;

    // The page is active, no reader is open and this is the current tab.
    void setVisibleInput(bool visible);
    QScrollArea *list() const { return _scroll; }
    int columns() const { return _columns; }
    // Rows of cards that exist now, by row.
    int builtRows() const { return int(_rows.size()); }
    void scrollToTop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void viewportResized();
    void showState();
    void rebuildNotes();
    NewsFooter footerKind() const;
    // Shows the footer the feed's state calls for.
    void rebuildFooter();
    QWidget *makeFooter(NewsFooter kind);
    void forgetRows();
    // Places notes, rows and footer for the scroll position; builds rows near the viewport and
    // drops those far from it.
    void layoutRows();
    QWidget *buildRow(int row);
    void prefetchCheck();
    void schedulePrefetchCheck();

    NewsTab _tab;
    QPointer<NewsFeedController> _feed;
    Clock &_clock;
    NewsFeedPaneOptions _options;
    QStackedLayout *_stack;
    QWidget *_blank;
    QWidget *_loading;
    QWidget *_state = nullptr;
    QScrollArea *_scroll;
    QWidget *_content;
    QWidget *_notes = nullptr;
    QWidget *_footer = nullptr;
    NewsFooter _footerKind = NewsFooter::none;
    std::map<NewsFooter, QWidget *> _keptFooters;
    std::map<int, QWidget *> _rows;
    std::vector<int> _rowHeights;
    quint64 _appliedQuotesVersion = 0;
    int _columns = 1;
    qsizetype _shownCount = 0;
    QString _firstKey;
    bool _visible = false;
    bool _checkScheduled = false;
    bool _laying = false;
};

} // namespace orvex
