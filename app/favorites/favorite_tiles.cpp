/*
 * Builds the two forms in which one favourite appears, a list row and a quote card, from the same
 * FavoriteTileInputs. Both give themselves and their star the same object names, so code that
 * looks a stock up by name works in either view. The values are read once while building, so a new
 * quote needs a new tile. The row handles its own click and draws its own lower line, while the
 * card passes its tap action on to QuoteCard.
 */
#include "app/favorites/favorite_tiles.h"

#include "app/models/number_format.h"
#include "app/shared/wall_cards.h"
#include "app/ui/kit_button.h"
#include "app/ui/mini_sparkline.h"
#include "app/ui/palette.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace orvex {

namespace {

constexpr char32_t kStarFilled = 0xE838;
constexpr char32_t kStarOutlined = 0xE83A;

// A stock without a kind equals neither value and gives false. Both tiles rely on this: they
// dereference kind() only after this test has passed.
bool isFundLike(const Stock &stock)
{
    return stock.kind() == StockKind::etf || stock.kind() == StockKind::fund;
}

MiniSparkline *sparklineOf(const Stock &stock, const SparkSeries &spark)
{
    auto *sparkline = new MiniSparkline(spark.values, spark.times, spark.previousClose, {60, 18});
    sparkline->setObjectName(QStringLiteral("fav-spark-") + stock.symbol());
    return sparkline;
}

StyledText *fixedText(const QString &text, const TextStyle &style, ColorGetter color, int width)
{
    // Each row has its own layout, so the columns of different rows line up only because these
    // widths are fixed. Right alignment then puts the ends of the figures under each other.
    auto *label = new StyledText(text, style, std::move(color));
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The change in money: muted "—" without a change, otherwise in the tone of the day's move.
StyledText *changeText(const Stock &stock)
{
    const std::optional<double> change = stock.change();
    ColorGetter color = &muted;
    // The percentage decides the colour when there is one, so this figure is judged by the same
    // value as the percentage next to it; the money change decides otherwise. Zero counts as
    // positive.
    if (change)
        color = stock.changePercent().value_or(*change) >= 0 ? &positive : &negative;
    return fixedText(change ? signedMoney(change) : QStringLiteral("—"), {11, 600}, color, 64);
}

} // namespace

KitIconButton *favoriteStarButton(
    const QString &symbol, bool starred, std::function<void()> onToggle)
{
    auto *star = new KitIconButton(starred ? kStarFilled : kStarOutlined,
        starred ? ColorGetter(&accent) : ColorGetter(&muted));
    star->setObjectName(QStringLiteral("fav-star-") + symbol);
    star->setFixedSize(24, 24);
    star->setToolTip(starred ? QStringLiteral("Remove %1 from Favorites").arg(symbol)
                             : QStringLiteral("Add %1 to Favorites").arg(symbol));
    // The star is also the receiver, so the connection ends when the button is destroyed. The
    // callback must be set, because calling an empty std::function throws.
    QObject::connect(star, &QAbstractButton::clicked, star, std::move(onToggle));
    return star;
}

// Only the open callback is moved out here. The body still reads the stock, the series and the
// star from the parameter.
FavoriteRow::FavoriteRow(FavoriteTileInputs inputs, QWidget *parent)
    : QWidget(parent), _onOpen(std::move(inputs.onOpen))
{
    const Stock &stock = inputs.stock;
    setObjectName(QStringLiteral("stock-") + stock.symbol());
    setAccessibleName(objectName());
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    // The bottom margin is one pixel deeper than the top, and that pixel is where paintEvent draws
    // the line.
    row->setContentsMargins(8, 6, 8, 7);
    row->setSpacing(0);
    row->addWidget(new StockMark(stock.symbol(), false, stock.imageUrl()));
    row->addSpacing(8);
    auto *symbol = new StyledText(stock.symbol(), {12, 700, 0.2}, &ink);
    symbol->setFixedWidth(56);
    row->addWidget(symbol);
    row->addSpacing(8);
    auto *name = new StyledText(stock.name(), {10.5, 400}, &muted);
    // The ignored size hint and zero minimum let a long company name give way. The name takes the
    // width left over by the other columns instead of pushing the row wider.
    name->setMinimumWidth(0);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    if (isFundLike(stock)) {
        row->addSpacing(6);
        row->addWidget(new ListingKindTag(*stock.kind()));
    }
    row->addSpacing(8);
    row->addWidget(sparklineOf(stock, inputs.spark));
    row->addSpacing(8);
    row->addWidget(fixedText(formatPrice(stock.price()), {12, 500}, &ink, 72));
    row->addSpacing(8);
    row->addWidget(changeText(stock));
    row->addSpacing(6);
    // The change label sits in a box of fixed width behind a stretch, which keeps it at the right
    // edge of its column whatever its length.
    auto *percentBox = new QWidget;
    percentBox->setFixedWidth(64);
    auto *percentRow = new QHBoxLayout(percentBox);
    percentRow->setContentsMargins(0, 0, 0, 0);
    percentRow->addStretch(1);
    percentRow->addWidget(new ChangeLabel(stock.changePercent(), 2));
    row->addWidget(percentBox);
    row->addSpacing(6);
    row->addWidget(
        favoriteStarButton(stock.symbol(), inputs.starred, std::move(inputs.onToggleStar)));
}

void FavoriteRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the last pixel row, so in a row 40 pixels high the line is at 39. It marks the lower
    // edge only; the list supplies the line above the first row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), line());
}

void FavoriteRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release has to happen inside the row, so dragging off before letting go cancels the
    // click. Other buttons do nothing. The open callback must be set, as it is called without a
    // check.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _onOpen();
}

QWidget *favoriteCard(const FavoriteTileInputs &inputs, double width)
{
    const Stock &stock = inputs.stock;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("stock-") + stock.symbol());
    box->setAccessibleName(box->objectName());
    // The fraction is cut off, so 180.7 becomes 180, and a width below one is raised to one pixel.
    box->setFixedWidth(qMax(1, int(width)));
    // Owned by the box until the card places it.
    auto *header = new QWidget(box);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(new StockMark(stock.symbol(), false, stock.imageUrl()));
    if (isFundLike(stock)) {
        headerRow->addSpacing(4);
        headerRow->addWidget(new ListingKindTag(*stock.kind()));
    }
    headerRow->addStretch(1);
    // The inputs are const here, so the callback is copied, where the row could move it.
    headerRow->addWidget(favoriteStarButton(stock.symbol(), inputs.starred, inputs.onToggleStar));

    QuoteCardOptions options;
    options.title = stock.symbol();
    options.subtitle = stock.name();
    options.price = stock.price();
    options.change = stock.change();
    options.changePercent = stock.changePercent();
    options.values = inputs.spark.values;
    options.times = inputs.spark.times;
    options.previousClose = inputs.spark.previousClose;
    options.onTap = inputs.onOpen;
    // The header carries the mark, the kind tag and the star, and is handed to the card as its
    // leading widget.
    options.leading = header;
    options.sparklineKey = QStringLiteral("fav-spark-") + stock.symbol();
    options.drawIn = inputs.drawIn;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QuoteCard(std::move(options)));
    return box;
}

} // namespace orvex

#include "moc_favorite_tiles.cpp"
