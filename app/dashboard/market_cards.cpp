/*
 * Builds the market cards: the pulse band with its index tiles, the favourites strip, the big-move
 * card and the movers columns. Builders read the payload through view helpers and small layout
 * helpers and return a widget under `parent`. Taps are made by `cardLinkTap` and `stockTap`, which
 * copy what they need and hand it to `openFromTap`; an empty function stands for no target. Two
 * widgets do work after construction: the scroller handles the wheel, and the movers columns show
 * or hide names on resize.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/market_cards_view.h"
#include "app/shared/wall_cards.h"
#include "app/ui/mini_sparkline.h"
#include "app/ui/styled_text.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvex {

namespace {

// The tap for a card's own link. A card without a link gets an empty function, so callers can pass
// the result on without a test.
std::function<void()> cardLinkTap(const DashboardCard &card, const DashboardCardScope &scope)
{
    if (card.link.isEmpty())
        return {};
    return [open = scope.open, link = card.link, webUrl = card.webUrl] {
        openFromTap(open, link, webUrl);
    };
}

// The tap for a single stock inside a card. It passes no web address, because the card's own
// address belongs to the card's link and not to this stock.
std::function<void()> stockTap(const DashboardCardScope &scope, const QString &symbol)
{
    if (symbol.isEmpty())
        return {};
    return [open = scope.open, symbol] {
        openFromTap(open, QStringLiteral("/stock/") + symbol, std::nullopt);
    };
}

// `layout` on a holder inside an ink area.
DashboardInkArea *inkAround(QLayout *layout, std::function<void()> onTap, qreal radius,
    const QMargins &padding, QWidget *parent = nullptr)
{
    // The holder takes ownership of the layout, which must not belong to another widget or layout
    // yet. Widgets already added to it become the holder's children at this point.
    auto *holder = new QWidget;
    holder->setLayout(layout);
    return new DashboardInkArea(holder, radius, padding, std::move(onTap), parent);
}

// Shares of a row are equal whatever their content asks for.
QWidget *equalShare(QWidget *widget)
{
    // With the Ignored policy the layout disregards the width hint, so equal stretch factors give
    // equal widths. Three tiles with gaps of 16 in a width of 632 get 200 each. The vertical
    // policy is kept, so heights still follow the content.
    widget->setSizePolicy(QSizePolicy::Ignored, widget->sizePolicy().verticalPolicy());
    return widget;
}

QVBoxLayout *bareColumn(QWidget *holder)
{
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Unlike `bareColumn` the row is installed on nothing; the caller must give it to a widget or to
// another layout, or delete it.
QHBoxLayout *bareRow(int spacing = 0)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QWidget *marketStatus(bool open)
{
    auto *status = new QWidget;
    auto *row = bareRow();
    status->setLayout(row);
    row->addWidget(new IconGlyph(0xE163, 8, open ? &positive : &neutralGrey), 0, Qt::AlignVCenter);
    row->addSpacing(5);
    row->addWidget(new StyledText(open ? QStringLiteral("Open") : QStringLiteral("Closed"),
                       {12.5, 400}, &muted),
        0, Qt::AlignVCenter);
    return status;
}

// Numbers missing from the row are passed on as absent and not as zero, so the quote card can tell
// the two apart.
QWidget *indexTile(const json::Object &row, const QString &label)
{
    QuoteCardOptions options;
    options.title = label;
    options.subtitle = json::stringAt(row, "name").value_or(QString());
    options.price = json::number(row, "price");
    options.change = json::number(row, "change");
    options.changePercent = json::number(row, "change_percent");
    options.futurePoints = true;
    return new QuoteCard(std::move(options));
}

// A row that scrolls sideways, also under a plain mouse wheel.
class SidewaysScroller : public QScrollArea {
public:
    explicit SidewaysScroller(QWidget *content)
    {
        setFrameShape(QFrame::NoFrame);
        // Hiding the bars does not disable them: the horizontal one still holds the position that
        // `wheelEvent` moves.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setWidget(content);
        // The scroll area fills its content by default; the strip lies on the card instead.
        content->setAutoFillBackground(false);
        // The height is taken from the content once, here, so the content must be complete before
        // it is passed in. Chips added later would not change it.
        setFixedHeight(content->sizeHint().height());
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        // A sideways movement wins, and a plain wheel's vertical one is used in its place when
        // there is none.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        // Half the angle delta is used as the distance: one usual notch towards the user is -120
        // and moves the strip 60 to the right. The scroll bar clamps the value at both ends.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        // Accepting the event even at the end of the strip keeps the page from scrolling under the
        // pointer.
        event->accept();
    }
};

QWidget *favoriteChip(const json::Object &row, const DashboardCardScope &scope)
{
    const FavoriteChipView view = favoriteChipView(row);
    auto *line = bareRow();
    line->addWidget(new StyledText(view.symbol, {13, 600}, &ink), 0, Qt::AlignVCenter);
    line->addSpacing(6);
    line->addWidget(
        new StyledText(view.change, {12.5, 600}, view.changeColor), 0, Qt::AlignVCenter);
    // The gap comes with the sparkline, so a favourite without points ends right after its change
    // text.
    if (!view.sparkline.isEmpty()) {
        line->addSpacing(6);
        line->addWidget(
            new MiniSparkline(view.sparkline, std::nullopt, view.previousClose, QSize(48, 20)), 0,
            Qt::AlignVCenter);
    }
    auto *chip = inkAround(line, stockTap(scope, view.symbol), 6, QMargins(8, 4, 8, 4));
    chip->setObjectName(QStringLiteral("dashboard-favorite-") + view.symbol);
    return chip;
}

// A vertical rule in the line colour.
class ColumnRule : public QWidget {
public:
    ColumnRule() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), line()); }
};

// The three movers columns; names show only where the width leaves them room.
class MoversColumns : public QWidget {
public:
    MoversColumns(const json::Object &payload, const DashboardCardScope &scope)
    {
        auto *row = bareRow(12);
        setLayout(row);
        for (const MoverColumn &column : moverColumns()) {
            // The row is empty only before the first column, so the rules fall between columns: A,
            // rule, B, rule, C.
            if (row->count() > 0)
                row->addWidget(new ColumnRule);
            row->addWidget(equalShare(buildColumn(payload, column, scope)), 1);
        }
    }

protected:
    // Names start out empty and get their text here, from the width of the whole widget, so the
    // columns switch together.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const bool shown = moverNamesShown(width());
        for (const auto &[cell, name] : _names)
            cell->setText(shown ? name : QString());
    }

private:
    QWidget *buildColumn(
        const json::Object &payload, const MoverColumn &column, const DashboardCardScope &scope)
    {
        const QString key = QString::fromLatin1(column.key);
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("dashboard-movers-") + key);
        QVBoxLayout *rows = bareColumn(holder);
        rows->addWidget(stripLabel(column.title.toUpper(), false));
        rows->addSpacing(6);
        const std::vector<MoverRowView> movers = moverRows(payload, column.key);
        // An empty column keeps its heading and shows a dash, so the other columns keep their
        // place and width.
        if (movers.empty())
            rows->addWidget(new StyledText(QStringLiteral("\u2014"), {12.5, 400}, &muted));
        for (const MoverRowView &mover : movers)
            rows->addWidget(moverRow(mover, key, scope));
        // Pushes the rows to the top, so columns of different length start at the same height.
        rows->addStretch(1);
        return holder;
    }

    QWidget *moverRow(
        const MoverRowView &mover, const QString &columnKey, const DashboardCardScope &scope)
    {
        auto *symbol = new StyledText(mover.symbol, {13, 600}, &ink);
        // The fixed width makes the names of a column start at the same place whatever the
        // symbol's length.
        symbol->setFixedWidth(52);
        auto *name = new StyledText(QString(), {12, 400}, &muted);
        // The name takes what the row has left and asks for no width itself, so a long one cannot
        // widen its column.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The real text is kept beside the label because the label is cleared when names are
        // hidden.
        _names.push_back({name, mover.name});
        auto *line = bareRow();
        line->addWidget(symbol, 0, Qt::AlignVCenter);
        line->addWidget(name, 1, Qt::AlignVCenter);
        line->addSpacing(8);
        line->addWidget(
            new StyledText(mover.change, {12.5, 500}, mover.changeColor), 0, Qt::AlignVCenter);
        auto *row = inkAround(line, stockTap(scope, mover.symbol), 4, QMargins(0, 3, 0, 3));
        row->setObjectName(QStringLiteral("dashboard-mover-%1-%2").arg(columnKey, mover.symbol));
        return row;
    }

    // The labels are owned by the widget tree under this object; the list only points at them, so
    // a row must not be deleted without removing its entry.
    std::vector<std::pair<StyledText *, QString>> _names;
};

} // namespace

QWidget *buildMarketPulse(
    const DashboardCard &card, const DashboardCardScope &scope, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = bareRow();
    column->addLayout(header);
    header->addWidget(stripLabel(QStringLiteral("MARKET PULSE")), 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (const std::optional<QString> yield = tenYearYieldText(card.payload))
        header->addWidget(new StyledText(*yield, {13, 600}, &ink), 0, Qt::AlignVCenter);
    // An unknown state is left out and not shown as closed: the outer optional says whether the
    // state is known, the inner value which one it is.
    if (const std::optional<bool> open = marketIsOpen(card.payload)) {
        header->addSpacing(12);
        header->addWidget(marketStatus(*open), 0, Qt::AlignVCenter);
    }

    auto *tiles = bareRow(16);
    for (const json::Object &row : payloadRows(json::find(card.payload, "indices"))) {
        // Rows without a label are skipped, so the tiles that remain share the width among
        // themselves.
        if (const std::optional<QString> label = indexTileLabel(row))
            tiles->addWidget(equalShare(indexTile(row, *label)), 1);
    }
    if (tiles->count() > 0) {
        column->addSpacing(6);
        column->addLayout(tiles);
    } else {
        // The row was not added to any layout, so nothing owns it and it has to be deleted here.
        delete tiles;
    }
    // The whole band is one tap target for the card's link; the index tiles have no taps of their
    // own.
    auto *pulse = inkAround(column, cardLinkTap(card, scope), 6, QMargins(0, 4, 0, 4), parent);
    pulse->setObjectName(QStringLiteral("dashboard-market-pulse"));
    return pulse;
}

QWidget *buildFavoritesStrip(
    const DashboardCard &card, const DashboardCardScope &scope, QWidget *parent)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("dashboard-favorites-strip"));
    auto *row = bareRow();
    strip->setLayout(row);
    // The heading opens the card's link, while each chip opens its own stock.
    row->addWidget(new DashboardInkArea(stripLabel(QStringLiteral("YOUR FAVORITES")), 6,
                       QMargins(0, 6, 0, 6), cardLinkTap(card, scope)),
        0, Qt::AlignVCenter);
    row->addSpacing(14);

    auto *chips = new QWidget;
    auto *chipRow = bareRow();
    chips->setLayout(chipRow);
    for (const json::Object &item : payloadRows(json::find(card.payload, "items"))) {
        chipRow->addWidget(favoriteChip(item, scope), 0, Qt::AlignVCenter);
        chipRow->addSpacing(8);
    }
    // Keeps a few chips together at the left when the strip is wider than they need.
    chipRow->addStretch(1);
    // The scroller is made last because it fixes its height from the filled chip row.
    row->addWidget(new SidewaysScroller(chips), 1, Qt::AlignVCenter);
    return strip;
}

QWidget *buildFavoriteBigMove(
    const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    auto *move = new QWidget(parent);
    move->setObjectName(QStringLiteral("dashboard-big-move-") + card.id);
    QVBoxLayout *column = bareColumn(move);
    column->addWidget(cardTitle(card.title));
    // A symbol decides the form: with one the card shows the quote and leaves the body out, even
    // when there is a body. Without one the body is shown, and with neither the title stands
    // alone.
    if (card.symbol && !card.symbol->isEmpty()) {
        QuoteCardOptions options;
        options.title = *card.symbol;
        options.price = json::number(card.payload, "price");
        options.change = json::number(card.payload, "change");
        options.changePercent = json::number(card.payload, "change_percent");
        options.previousClose = json::number(card.payload, "previous_close");
        column->addSpacing(6);
        column->addWidget(new QuoteCard(std::move(options)));
    } else if (card.body && !card.body->isEmpty()) {
        auto *body = new StyledText(*card.body, {12.5, 400}, &muted);
        body->setMaxLines(6);
        column->addSpacing(3);
        column->addWidget(body);
    }
    return move;
}

QWidget *buildMarketMovers(
    const DashboardCard &card, const DashboardCardScope &scope, QWidget *parent)
{
    auto *movers = new QWidget(parent);
    QVBoxLayout *column = bareColumn(movers);
    column->addWidget(cardTitle(card.title));
    column->addSpacing(10);
    column->addWidget(new MoversColumns(card.payload, scope));
    return movers;
}

} // namespace orvex
