/*
 * Lays out the search page and keeps it in step with a controller that holds the text, results,
 * history and error. Typing, suggestion chips and the clear button all change the field, whose
 * signal passes the text to the controller. When the controller reports a new state, the page
 * updates its small controls and replaces the whole body with one built for that state. Text set
 * by the controller travels the other way, into the field, with signals blocked so that it doesn't
 * come back as typing.
 */
#include "app/search/search_screen.h"

#include "app/search/search_screen_view.h"
#include "app/shared/page_context.h"
#include "app/shared/page_navigator.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/search_field.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// These code points lie in Unicode's private use area, so they appear as icons only with a font
// that draws them there.
constexpr char32_t kSearchIcon = 0xE8B6;
constexpr char32_t kHistoryIcon = 0xE889;
constexpr char32_t kCloseIcon = 0xE5CD;

// A whole row that reacts to a click.
class ClickableRow : public QWidget {
public:
    explicit ClickableRow(std::function<void()> onClick) : _onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Pressing on the row, dragging off it and releasing does nothing, which lets the user
        // back out of a click.
        if (rect().contains(event->position().toPoint()))
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

// A frameless scrolling column; rows go into the returned layout, above a closing stretch.
QVBoxLayout *scrollingColumn(QScrollArea *scroll)
{
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Because of this stretch, callers insert at count() - 1 instead of appending: the empty
    // column has a count of 1, so the first row goes to index 0 and the second to index 1. The
    // stretch keeps a short list at the top.
    rows->addStretch(1);
    // The layout must already be on the widget at this point, or the scroll area wouldn't show its
    // rows. The scroll area also takes ownership of the widget.
    scroll->setWidget(list);
    return rows;
}

// The key goes only into object names; an entry with no id and the query "AAPL" gives
// "recent-search-aapl". Selecting and removing use the item itself.
QString itemKey(const SearchHistoryItem &item)
{
    // Entries the server never numbered are told apart by their query.
    return item.id.isEmpty() ? item.query.toLower() : item.id;
}

} // namespace

// The page has no parent yet, so it belongs to the caller until it is placed in a widget tree.
PageHost *makeSearchPage(const PageContext &context)
{
    return new SearchScreen(context);
}

// The callback holds the navigator by reference and not the whole context, so the navigator must
// outlive the controller.
SearchScreen::SearchScreen(const PageContext &context, QWidget *parent)
    : QWidget(parent),
      _controller(new SearchScreenController(
          context.api, context.preferences, context.clock,
          [&navigator = context.navigator](
              const Stock &stock) { navigator.openStock(stock, false); },
          this))
{
    setObjectName(QStringLiteral("search-screen"));
    // The widgets below are created without a parent; adding them to this layout makes them
    // children of the page, which then deletes them.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(0);
    column->addWidget(
        new StyledText(QStringLiteral("Find your next company."), {15, 600, -0.8}, &ink));
    column->addSpacing(10);
    column->addWidget(
        new StyledText(QStringLiteral("Search by ticker or company name."), {14, 400}, &muted));
    column->addSpacing(16);

    auto *frame = new SearchField;
    frame->setObjectName(QStringLiteral("search-field"));
    frame->setAccessibleName(QStringLiteral("search-field"));
    _field = frame->edit();
    _field->setObjectName(QStringLiteral("search-field-input"));
    _field->setPlaceholderText(QStringLiteral("AAPL, QQQ, Berkshire Hathaway…"));
    // The limit cuts longer text to 100 characters, whether it is typed, pasted or set by the
    // code.
    _field->setMaxLength(kMaxQueryLength);
    _clear = new KitIconButton(kCloseIcon, &muted);
    _clear->setObjectName(QStringLiteral("search-clear"));
    _clear->setToolTip(QStringLiteral("Clear search"));
    frame->addTrailing(_clear);
    column->addWidget(frame);

    _chips = new QWidget;
    auto *chips = new FlowLayout(_chips, 8, 8);
    chips->setContentsMargins(0, 12, 0, 0);
    for (const char *symbol : {"AAPL", "MSFT", "NVDA", "BRK-B"}) {
        auto *chip = new KitButton(KitButton::Kind::outlined, QString::fromLatin1(symbol));
        chip->setObjectName(QStringLiteral("search-chip-") + QString::fromLatin1(symbol));
        // Filling the field raises the same signal as typing, so a chip needs no search path of
        // its own. The captured pointer stays valid because it refers to a string literal.
        connect(chip, &QAbstractButton::clicked, this,
            [this, symbol] { _field->setText(QString::fromLatin1(symbol)); });
        chips->addWidget(chip);
    }
    column->addWidget(_chips);
    column->addSpacing(12);

    _count = new StyledText({}, {12, 400}, &muted);
    _count->setObjectName(QStringLiteral("search-result-count"));
    // The label sits in a row of its own so that hiding the row also removes the 12 pixels of
    // space beneath it.
    _countRow = new QWidget;
    auto *countRow = new QVBoxLayout(_countRow);
    countRow->setContentsMargins(0, 0, 0, 12);
    countRow->addWidget(_count);
    column->addWidget(_countRow);

    _bodySlot = new QVBoxLayout;
    _bodySlot->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the body all the spare height, which holds the note below it at the bottom
    // of the page.
    column->addLayout(_bodySlot, 1);
    column->addSpacing(12);
    column->addWidget(
        new StyledText(QStringLiteral("Searches your local OrvexTolvin data"), {11, 400}, &muted));

    connect(_field, &QLineEdit::textChanged, _controller, &SearchScreenController::changed);
    connect(
        _field, &QLineEdit::returnPressed, _controller, &SearchScreenController::openFirstResult);
    // Clearing the field also informs the controller through the text signal. Focus returns to the
    // field because this button is hidden once the text is empty.
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        _field->clear();
        _field->setFocus();
    });
    connect(_controller, &SearchScreenController::textSet, this, [this](const QString &text) {
        // Without the blocker, setting the text would raise textChanged and hand the controller
        // its own text back as a new edit.
        const QSignalBlocker quiet(_field);
        _field->setText(text);
    });
    connect(_controller, &SearchScreenController::stateChanged, this, &SearchScreen::refresh);
    // The first call gives the page a body before any state change arrives. The history is
    // requested last, when the connections that show its result are in place.
    refresh();
    _controller->loadHistory();
}

bool SearchScreen::takeFocus()
{
    // With this focus reason QLineEdit selects its whole text, so typing replaces the previous
    // query.
    _field->setFocus(Qt::ShortcutFocusReason);
    return true;
}

// Runs once at construction and again on each state change. The body is rebuilt instead of
// updated, so a list starts at the top again after every refresh.
void SearchScreen::refresh()
{
    // The text isn't trimmed here, unlike in the body: a single space shows the clear button and
    // hides the chips, while the body still treats the search as blank.
    const bool empty = _controller->text().isEmpty();
    _clear->setVisible(!empty);
    _chips->setVisible(empty);
    const qsizetype count = _controller->results().size();
    _count->setText(count ? searchResultCountText(count) : QString());
    _countRow->setVisible(count > 0);
    QWidget *body = buildBody();
    if (_body) {
        // Taking a widget out of a layout neither hides nor deletes it, so it is hidden at once to
        // avoid overlapping the new body. Deletion is deferred because a refresh can be triggered
        // by a click inside the old body, whose handler must still be able to return.
        _bodySlot->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
    }
    _body = body;
    _bodySlot->addWidget(_body);
}

// The order of the checks sets the priority: loading hides an error, an error hides the blank-text
// views, and results come last. The caller places the returned widget in the page.
QWidget *SearchScreen::buildBody()
{
    if (_controller->loading()) {
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("search-loading"));
        auto *centre = new QVBoxLayout(holder);
        centre->addWidget(new ProgressRing(28, 3, &accent), 0, Qt::AlignCenter);
        return holder;
    }
    if (const auto &error = _controller->error()) {
        // Retrying sends what the field holds at the time of the click, which is the same call
        // that an edit makes.
        return new FailurePanel(*error, [this] { _controller->changed(_field->text()); });
    }
    // Text made only of spaces counts as no search, so it leads to the recent searches or, without
    // any history, to the starting hint.
    if (_controller->text().trimmed().isEmpty()) {
        if (!_controller->history().isEmpty())
            return buildRecentSearches();
        return new EmptyState(kSearchIcon, QStringLiteral("Start with a company you know"),
            QStringLiteral("Look up a ticker to explore its business and price history. Press "
                           "Enter to open the first result."));
    }
    // Loading, errors and blank text are ruled out by now, so an empty list can be reported as no
    // match.
    if (_controller->results().isEmpty())
        return new EmptyState(kSearchIcon, QStringLiteral("No matching stocks or funds"),
            QStringLiteral("Check the ticker or try the company’s or fund’s full name."));
    return buildResults();
}

QWidget *SearchScreen::buildResults()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("search-results"));
    QVBoxLayout *rows = scrollingColumn(scroll);
    for (const Stock &stock : _controller->results()) {
        // The callback keeps its own copy of the stock, since the controller's result list can
        // change while the row exists.
        rows->insertWidget(rows->count() - 1,
            new StockRow(stock, [this, stock] { _controller->openResult(stock); }));
    }
    return scroll;
}

QWidget *SearchScreen::buildRecentSearches()
{
    auto *recent = new QWidget;
    recent->setObjectName(QStringLiteral("recent-searches"));
    auto *column = new QVBoxLayout(recent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header stays outside the scroll area, so the button for clearing the history remains in
    // view however long the list is.
    auto *header = new QHBoxLayout;
    auto *title = new StyledText(QStringLiteral("Recent Searches"), {14, 600}, &ink);
    header->addWidget(title, 1);
    auto *clear = new KitButton(KitButton::Kind::text, QStringLiteral("Clear history"));
    clear->setObjectName(QStringLiteral("clear-search-history"));
    connect(clear, &QAbstractButton::clicked, _controller, &SearchScreenController::clearHistory);
    header->addWidget(clear);
    column->addLayout(header);
    column->addSpacing(12);

    auto *scroll = new QScrollArea;
    QVBoxLayout *rows = scrollingColumn(scroll);
    const QList<SearchHistoryItem> &history = _controller->history();
    for (qsizetype i = 0; i < history.size(); ++i) {
        // A copy, because both callbacks below outlive this loop and the controller's list can
        // change, for instance when an entry is removed.
        const SearchHistoryItem item = history[i];
        // A line goes before each row except the first, so three entries get two lines and none
        // follows the last.
        if (i > 0)
            rows->insertWidget(rows->count() - 1, new Hairline);
        auto *row = new ClickableRow([this, item] { _controller->selectHistory(item); });
        row->setObjectName(QStringLiteral("recent-search-") + itemKey(item));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 10, 4, 10);
        line->setSpacing(0);
        line->addWidget(new IconGlyph(kHistoryIcon, 16, &muted), 0, Qt::AlignVCenter);
        line->addSpacing(14);
        const SearchHistoryRowText text = searchHistoryRowText(item);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StyledText(text.title, {15, 600}, &ink));
        // The number of secondary lines varies by entry; with none, the row shows just its title.
        for (const QString &secondary : text.lines)
            texts->addWidget(new StyledText(secondary, {12, 400}, &muted));
        line->addLayout(texts, 1);
        auto *remove = new KitIconButton(kCloseIcon, &muted);
        remove->setObjectName(QStringLiteral("remove-history-") + itemKey(item));
        remove->setToolTip(QStringLiteral("Remove"));
        // The button handles a click completed on it, so the click doesn't reach the row and
        // removing an entry doesn't also select it.
        connect(remove, &QAbstractButton::clicked, this,
            [this, item] { _controller->removeItem(item); });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        rows->insertWidget(rows->count() - 1, row);
    }
    column->addWidget(scroll, 1);
    return recent;
}

} // namespace orvex

#include "moc_search_screen.cpp"
