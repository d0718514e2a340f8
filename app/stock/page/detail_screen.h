#pragma once

#include "app/app_export.h"
#include "app/shared/detail_window_spec.h"
#include "app/shared/page_host.h"
#include "app/stock/page/detail_screen_controller.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_header.h"
#include "app/stock/page/stock_sections.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QScrollArea;

namespace orvex {

class QuoteStrip;
class SectionScroller;
class SectionTabBar;
class StockFocusFeed;
class StockHeaderBar;
class StyledText;
struct StockCardInfo;

// The page's own hand-offs to the rest of the application; absent ones hide their action.
struct DetailScreenActions {
    std::function<void()> onAsk;
    std::function<void()> onRunResearch;
    std::function<void()> onRunChecklist;
    std::function<void()> onAddToPanel;
    std::function<void()> onComparePeers;
    std::function<void()> onThesis;
    // Opens a card of the shown stock in its own window; without it cards offer no such button.
    std::function<void(DetailCardKind kind)> onOpenWindow;
    // Motion of jumps and keyboard scrolling; tests pass 0.
    int jumpMs = 320;
    int keyScrollMs = 100;
};

// The page of one company: the pinned header, action row, quote strip and section tabs over a
// scrolling grid of section cards, with scroll-spy, jumps, J / K and keyboard page scrolling.
class ORVEX_APP_EXPORT DetailScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFocusRetryMs = 100;
    static constexpr int kFocusAttempts = 40;

    // The cards are made with `cards`, to which the page adds its overview load and its jumps.
    DetailScreen(StockCardContext cards, DetailScreenInputs inputs, DetailScreenActions actions,
        std::optional<StockFocusRequest> focus = std::nullopt, QWidget *parent = nullptr);
    ~DetailScreen() override;

    DetailScreenController &controller() const { return *_controller; }
    // The sections in tab order, as the palette lists them.
    QList<StockSectionItem> sections() const;
    // The sections as palette commands that jump to them, the active one said to be current.
    QList<PagePaletteRow> paletteRows();
    const QString &activeSectionId() const;
    const std::optional<QString> &programmaticTarget() const;
    // Brings a section's card to the top and makes it active; nothing for an unknown id.
    void scrollToSection(const QString &id);
    // A request from the shell (a deep link to a section of the shown stock).
    // A new serial is a new request; the cards see it too.
    void applyFocus(const StockFocusRequest &focus);
    QScrollArea *scrollArea() const { return _scroll; }
    QWidget *card(const QString &id) const { return _cards.value(id); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPinnedBlock();
    QWidget *buildGrid();
    QWidget *makeCard(const StockCardInfo &card);
    QList<StockAction> actionButtons() const;
    void refresh();
    void tryScrollToFocus(int serial, const QString &section);
    void arrangeGrid();
    // A transient message over the bottom of the page.
    void showMessage(const QString &text, int milliseconds);

    DetailScreenController *_controller;
    StockCardContext _cardContext;
    DetailScreenActions _actions;
    StockHeaderBar *_header;
    QuoteStrip *_quoteStrip;
    SectionTabBar *_tabBar;
    QScrollArea *_scroll;
    QWidget *_grid;
    QList<QBoxLayout *> _rows;
    QHash<QString, QWidget *> _cards;
    StyledText *_footer;
    std::unique_ptr<SectionScroller> _scroller;
    bool _twoColumns = true;
    StockFocusFeed *_focusFeed;
    int _appliedFocusSerial = 0;
    int _focusAttempts = 0;
    std::unique_ptr<ClockTimer> _focusRetry;
    StyledText *_message = nullptr;
    std::unique_ptr<ClockTimer> _messageTimer;
};

} // namespace orvex
