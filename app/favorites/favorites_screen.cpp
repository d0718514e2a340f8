/*
 * Shows the favourites page and builds its whole content afresh when the controller reports a
 * change, when the view is switched and, for cards, when the width changes. The controller
 * supplies the stocks, sort order, sparklines, stars and status text, and the buttons call back
 * into it or into the page context. What has to outlast a rebuild lives in the screen: the chosen
 * view, the width last built for, and the symbols whose sparkline has been shown. The scroll
 * position is carried over by hand.
 */
#include "app/favorites/favorites_screen.h"

#include "app/core/orvex_api.h"
#include "app/favorites/favorite_tiles.h"
#include "app/favorites/favorites_screen_controller.h"
#include "app/shared/page_navigator.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kMiniViewIcon = 0xE8F3;
constexpr char32_t kSearchIcon = 0xE8B6;
constexpr char32_t kCardsIcon = 0xE8F0;
constexpr char32_t kListIcon = 0xE896;
constexpr char32_t kRefreshIcon = 0xE5D5;
constexpr char32_t kEmptyStarIcon = 0xE83A;

// A rounded box in the paper colour.
class PaperBox : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(path, paper());
    }
};

// A plain wrapper that adds space around a widget. The layout makes the child belong to the box,
// so deleting the box deletes both.
QWidget *padded(QWidget *child, int left, int top, int right, int bottom)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->addWidget(child);
    return box;
}

KitButton *outlinedButton(const QString &label, char32_t icon, std::function<void()> onClick)
{
    auto *button = new KitButton(KitButton::Kind::outlined, label);
    button->setGlyph(icon, 16);
    // The button is its own receiver, so the callback cannot run after the button is gone.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(onClick));
    return button;
}

QWidget *figure(const QString &caption, int count, ColorGetter color)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new StyledText(caption, {12, 500}, &muted));
    auto *value = new StyledText(QString::number(count), {15, 500}, color);
    // The object name is derived from the caption, "Following" giving "favorites-following", so
    // rewording a caption also renames the widget.
    value->setObjectName(QStringLiteral("favorites-") + caption.toLower());
    column->addWidget(value);
    return box;
}

} // namespace

PageHost *makeFavoritesPage(const PageContext &context)
{
    return new FavoritesScreen(context);
}

FavoritesScreen::FavoritesScreen(
    const PageContext &context, FavoritesScreenOptions options, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _options(options),
      _controller(new FavoritesScreenController(
          context.api, context.favorites, options.quoteRefreshInterval, this)),
      _listView(context.preferences.getFavoritesListView()),
      _scroll(new QScrollArea)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which together with the hidden horizontal bar
    // leaves vertical scrolling only.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_scroll);
    // A change in the controller leads to a full rebuild and no partial update, so the parts below
    // can read its state once and need no connections for updates.
    connect(_controller, &FavoritesScreenController::changed, this, &FavoritesScreen::rebuild);
    connect(_controller, &FavoritesScreenController::starFailed, this,
        [this](const QString &message) { SnackBar::show(this, message, _context.clock); });
    // Comes last because it fills the scroll area and reads the controller. It gives the page its
    // first content without waiting for a signal.
    rebuild();
}

FavoritesScreen::~FavoritesScreen() = default;

void FavoritesScreen::setActive(bool active)
{
    _controller->setActive(active);
}

void FavoritesScreen::setListView(bool listView)
{
    if (listView == _listView)
        return;
    // The field must change before rebuild(), which reads it to choose the layout and mark the
    // selected button. Storing the preference lets the next screen start in the same view.
    _listView = listView;
    _context.preferences.setFavoritesListView(listView);
    rebuild();
}

void FavoritesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Cards flow by the width; the list does not care.
    if (!_listView && event->size().width() != _builtWidth)
        rebuild();
}

void FavoritesScreen::rebuild()
{
    // Recorded so that resizeEvent can tell a new width from a change in height alone, which needs
    // no new grid.
    _builtWidth = width();
    // Read before the content is replaced and put back at the end, so that a quote update does not
    // throw the reader to the top.
    const int scrolled = _scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const FavoritesScreenController &state = *_controller;
    // Loading is tested first and hides an earlier error. Both states replace the whole page,
    // header and toolbar included.
    if (state.loading()) {
        column->addStretch(1);
        column->addWidget(new ProgressRing(24, 2.5, &accent), 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (state.error()) {
        auto *failure
            = new FailurePanel(*state.error(), [controller = _controller] { controller->load(); });
        failure->setObjectName(QStringLiteral("favorites-failure"));
        column->addWidget(failure, 1);
    } else {
        column->addWidget(header());
        // With nothing listed the strip would hold only zeros, so it is left out and body() shows
        // its invitation instead.
        if (!state.listed().isEmpty())
            column->addWidget(summary());
        column->addWidget(toolbar());
        column->addSpacing(7);
        column->addWidget(body());
        column->addWidget(footer());
        column->addStretch(1);
    }
    // The scroll area deletes the previous content here, with every widget in it. No pointer to a
    // label, button or tile may be kept from one rebuild to the next.
    _scroll->setWidget(content);
    // The bar limits the value to its range, so an old position beyond the end of a shorter page
    // is cut back.
    _scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *FavoritesScreen::header()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    titles->addWidget(new StyledText(QStringLiteral("Favorites"), {20, 600, -0.4}, &ink));
    titles->addWidget(
        new StyledText(QStringLiteral("Keep the companies you know in view."), {14, 500}, &muted));
    row->addLayout(titles, 1);
    auto *actions = new QWidget;
    auto *flow = new FlowLayout(actions, 10, 8, Qt::AlignRight);
    // The button exists only when the options offer the mini view. Its click emits a signal on the
    // shared commands, so this screen does not need to know who opens the window.
    if (_options.offersMiniView) {
        auto *mini = outlinedButton(QStringLiteral("Mini view"), kMiniViewIcon,
            [this] { Q_EMIT _context.commands.openMiniFavorites(); });
        mini->setObjectName(QStringLiteral("open-mini-favorites"));
        flow->addWidget(mini);
    }
    flow->addWidget(outlinedButton(QStringLiteral("Find a stock"), kSearchIcon,
        [this] { _context.navigator.navigate(AppPage::search); }));
    row->addWidget(actions, 1, Qt::AlignTop);
    return box;
}

QWidget *FavoritesScreen::summary()
{
    // The unstarred symbols go in as well, because a stock can still be listed after its star has
    // been taken away.
    const FavoritesSummary counts
        = favoritesSummary(_controller->listed(), _controller->unstarred());
    auto *strip = new PaperBox;
    strip->setObjectName(QStringLiteral("favorites-summary"));
    auto *flow = new FlowLayout(strip, 16, 14);
    flow->setContentsMargins(12, 12, 12, 12);
    flow->addWidget(figure(QStringLiteral("Following"), counts.following, &ink));
    flow->addWidget(figure(QStringLiteral("Advancing"), counts.advancing, &positive));
    flow->addWidget(figure(QStringLiteral("Declining"), counts.declining, &negative));
    // The session text is optional; without it the strip ends after the three figures.
    if (const auto &label = _controller->marketSessionLabel()) {
        auto *session = new StyledText(sessionLabelText(*label), {12, 400}, &muted);
        session->setObjectName(QStringLiteral("favorites-session-label"));
        flow->addWidget(session);
    }
    return padded(strip, 16, 0, 16, 16);
}

QWidget *FavoritesScreen::toolbar()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(new StyledText(QStringLiteral("Your watchlist"), {14, 600}, &ink));
    row->addStretch(1);
    QList<CompactDropdownItem> sorts;
    // The order in this list is the order in the menu. Each value travels as an int inside a
    // QVariant and is cast back when picked, so the menu must hold nothing but valid enum values.
    for (FavoritesSort sort :
        {FavoritesSort::symbol, FavoritesSort::gainersFirst, FavoritesSort::losersFirst})
        sorts.append({favoritesSortName(sort), QStringLiteral("Sort: ") + favoritesSortName(sort),
            QVariant::fromValue(int(sort))});
    auto *dropdown = new CompactDropdown(sorts, QVariant::fromValue(int(_controller->sort())),
        [controller = _controller](
            const QVariant &value) { controller->setSort(FavoritesSort(value.toInt())); },
        {.style = TextStyle {12, 400}});
    dropdown->setObjectName(QStringLiteral("favorites-sort"));
    row->addWidget(dropdown);
    auto *toggles = new QHBoxLayout;
    toggles->setSpacing(0);
    // Makes one of the two view buttons. The inner handler copies "list", since the parameter no
    // longer exists when the click arrives. The selected state is fixed at build time and follows
    // a switch because setListView rebuilds the toolbar.
    const auto viewButton = [this](bool list) {
        const bool selected = list == _listView;
        auto *button = new KitIconButton(
            list ? kListIcon : kCardsIcon, selected ? ColorGetter(&ink) : ColorGetter(&muted));
        button->setObjectName(
            list ? QStringLiteral("favorites-view-list") : QStringLiteral("favorites-view-grid"));
        button->setToolTip(
            list ? QStringLiteral("Show as a list") : QStringLiteral("Show as cards"));
        button->setCheckable(true);
        button->setChecked(selected);
        connect(button, &QAbstractButton::clicked, this, [this, list] { setListView(list); });
        return button;
    };
    toggles->addWidget(viewButton(false));
    toggles->addWidget(viewButton(true));
    row->addLayout(toggles);
    auto *refresh = new KitIconButton(kRefreshIcon, &muted);
    refresh->setObjectName(QStringLiteral("favorites-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh favorites and quotes"));
    refresh->setEnabled(!_controller->loading());
    // Refreshing runs the same load() as the retry on the failure panel.
    connect(refresh, &QAbstractButton::clicked, _controller, &FavoritesScreenController::load);
    row->addWidget(refresh);
    return box;
}

QWidget *FavoritesScreen::body()
{
    const QList<Stock> stocks = _controller->sortedStocks();
    // Tested before the view is chosen, so cards and list share one empty state.
    if (stocks.isEmpty()) {
        auto *search = new KitButton(KitButton::Kind::filled, QStringLiteral("Search stocks"));
        connect(search, &QAbstractButton::clicked, this,
            [this] { _context.navigator.navigate(AppPage::search); });
        auto *empty = new EmptyState(kEmptyStarIcon, QStringLiteral("Your watchlist starts here"),
            QStringLiteral("Find a company, open its detail page, and add it to Favorites."),
            search);
        empty->setObjectName(QStringLiteral("favorites-empty"));
        return padded(empty, 16, 12, 16, 12);
    }
    // Gathers what a tile needs for either view. The callbacks keep their own copy of the stock,
    // because the sorted list is local and ends when body() returns.
    const auto tileInputs = [this](const Stock &stock) {
        const QString symbol = stock.symbol();
        const SparkSeries spark = _controller->sparks().value(symbol);
        // Must be read before the insert below; the other way round a line would count as already
        // drawn on its very first showing.
        const bool drawn = _sparksDrawn.contains(symbol);
        // Fewer than two points make no line, so the symbol is not marked yet. If the first build
        // has no points and the second has 30, the second still draws in and the third does not.
        // The list view marks symbols too, so a later switch to cards shows those lines at once.
        if (spark.values.size() >= 2)
            _sparksDrawn.insert(symbol);
        // The star is asked for per symbol because being listed does not mean being starred. The
        // last value is the drawIn flag, true until a line has been shown.
        return FavoriteTileInputs {stock, spark, _controller->isStarred(symbol),
            [this, stock] { _context.navigator.openStock(stock, true); },
            [controller = _controller, stock] { controller->toggleStar(stock); }, !drawn};
    };
    if (_listView) {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("favorites-list"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // Supplies the line above the first row, since a FavoriteRow draws only its lower one. The
        // colour is set through the palette, which takes effect because the widget fills its own
        // background.
        auto *rule = new QWidget;
        rule->setFixedHeight(1);
        rule->setAutoFillBackground(true);
        QPalette colours = rule->palette();
        colours.setColor(QPalette::Window, line());
        rule->setPalette(colours);
        rows->addWidget(rule);
        for (const Stock &stock : stocks)
            rows->addWidget(new FavoriteRow(tileInputs(stock)));
        return padded(list, 16, 0, 16, 0);
    }
    // The 32 are the 16 pixel margins on both sides of the flow below, so a width of 800 leaves
    // 768 for cards. Change them together. The lower limit keeps the grid from receiving zero or
    // less when the page is very narrow.
    const int available = std::max(1, width() - 32);
    const FavoritesCardGrid grid = favoritesCardGrid(available);
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 10, 10);
    flow->setContentsMargins(16, 0, 16, 0);
    // Every card gets the one width the grid worked out, so the flow layout's wrapping gives even
    // columns.
    for (const Stock &stock : stocks)
        flow->addWidget(favoriteCard(tileInputs(stock), grid.cardWidth));
    return box;
}

QWidget *FavoritesScreen::footer()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 12);
    row->setSpacing(12);
    // The text is a snapshot from the time of the build and moves on with the next rebuild, not by
    // itself.
    auto *status = new StyledText(_controller->quoteStatus(), {11, 400}, &muted);
    status->setObjectName(QStringLiteral("favorites-quote-status"));
    row->addWidget(status);
    row->addStretch(1);
    row->addWidget(
        new StyledText(QStringLiteral("Synced with your OrvexTolvin account"), {11, 400}, &muted));
    return box;
}

} // namespace orvex

#include "moc_favorites_screen.cpp"
