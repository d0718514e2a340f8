#pragma once

#include "app/app_export.h"
#include "app/markets/news/news_reader.h"
#include "app/markets/news/news_screen_controller.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace orvex {

class KitIconButton;
class NewsFeedPane;

// The home news page: the stock and market feeds as tabs of story cards, the article reader
// over them with previous and next through the loaded stories, and a second reader for a single
// article other pages open in the app. Kept alive across page switches.
class ORVEX_APP_EXPORT NewsScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    // `timersAllowed` false keeps the quote poller from starting (tests poll by hand).
    NewsScreen(const PageContext &context, bool timersAllowed, QWidget *parent = nullptr);
    ~NewsScreen() override;

    NewsScreenController &controller() const { return *_controller; }
    NewsFeedPane *pane(NewsTab tab) const;
    NewsReader *listReader() const { return _listReader; }
    NewsReader *directReader() const { return _directReader; }

    QWidget *widget() override { return this; }
    void setActive(bool active) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void syncReaders();
    NewsReaderCallbacks readerCallbacks(bool direct);
    void tearOut(const QString &address, const QString &title);
    void openExternally(const QString &address);
    void showArticleRequest(
        const QString &link, const QString &title, const QString &source, int requestNumber);

    PageContext _context;
    NewsScreenController *_controller;
    QStackedLayout *_layers;
    QWidget *_feedView;
    QStackedLayout *_panes;
    NewsFeedPane *_stockPane;
    NewsFeedPane *_marketPane;
    QList<QWidget *> _tabChips;
    KitIconButton *_refresh;
    QPointer<NewsReader> _listReader;
    QPointer<NewsReader> _directReader;
};

// The page table's factory.
ORVEX_APP_EXPORT PageHost *makeNewsPage(const PageContext &context);

} // namespace orvex
