/*
 * Paints the parts of a stock list row and assembles them. StockRow lays out a StockMark, the
 * symbol and name, a ListingKindTag for some kinds, and price and ChangeLabel when there is a
 * price; it calls its callback on a click. StockMark switches between a logo and letters: its
 * image watch reports changes to takeLogo, which sets the picture that showsMonogram and
 * paintEvent go by. ChangeLabel keeps its text shaped, and takes both its width and its colour
 * from that text.
 */
#include "app/ui/stock_row.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kChangeStyle {11, 600};
const TextStyle kKindStyle {10, 700, 0.4, 1.2};

// Rounded up to whole pixels, so that a widget sized by it does not cut off a fraction of the last
// letter.
int textWidth(const TextStyle &style, const QString &text)
{
    return int(std::ceil(QFontMetricsF(textFont(style)).horizontalAdvance(text)));
}

} // namespace

// `_shaped` is built from `_text`, so `_text` must stay declared ahead of it in the class.
// Infinite and NaN values count as no value, as in textFor.
ChangeLabel::ChangeLabel(std::optional<double> percent, int decimals, QWidget *parent)
    : QWidget(parent),
      _percent(percent && std::isfinite(*percent) ? percent : std::nullopt),
      _text(textFor(percent, decimals)),
      _shaped(_text, textFont(kChangeStyle))
{
    setFixedHeight(16);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChangeLabel::setPercent(std::optional<double> percent, int decimals)
{
    QString text = textFor(percent, decimals);
    // Equal text means an equal look: the dash stands for no value and the sign picks the colour.
    // `_percent` then keeps its earlier number, which serves only to tell whether there is a
    // value.
    if (text == _text)
        return;
    const QSize before = sizeHint();
    _percent = percent && std::isfinite(*percent) ? percent : std::nullopt;
    _text = std::move(text);
    _shaped = ShapedLine(_text, textFont(kChangeStyle));
    // The layout around the label is disturbed only when its width really changes.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QString ChangeLabel::textFor(std::optional<double> percent, int decimals)
{
    if (!percent || !std::isfinite(*percent))
        return QStringLiteral("—");
    const QString number = fixedDecimal(*percent, decimals);
    // Negative zero passes the `>= 0` test, so the text is checked as well to avoid a plus in
    // front of a minus. A value of 1.5 formatted as 1.50 becomes +1.50%.
    return (*percent >= 0 && !number.startsWith(QLatin1Char('-')) ? QStringLiteral("+") : QString())
        + number + QStringLiteral("%");
}

QSize ChangeLabel::sizeHint() const
{
    // The extra 8 leaves 4 on either side of the centred text.
    return {int(std::ceil(_shaped.advance())) + 8, 16};
}

void ChangeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool none = !_percent;
    // Gain is read from the shown text rather than the number, so colour and sign agree even after
    // rounding.
    const bool gain = _percent && !_text.startsWith(QLatin1Char('-'));
    paintBox(painter, QRectF(rect()),
        none       ? paper()
            : gain ? positiveSurface()
                   : negativeSurface(),
        Qt::transparent, 2);
    painter.setPen(none ? muted() : gain ? positive() : negative());
    _shaped.draw(painter, QRectF(rect()), Qt::AlignCenter);
}

QString listingKindLabel(StockKind kind)
{
    switch (kind) {
    case StockKind::etf:
        return QStringLiteral("ETF");
    case StockKind::fund:
        return QStringLiteral("Fund");
    case StockKind::commodity:
        return QStringLiteral("Commodity");
    case StockKind::stock:
        break;
    }
    // Plain stocks end up here, as would a value outside the enumerators.
    return QStringLiteral("Stock");
}

ListingKindTag::ListingKindTag(StockKind kind, QWidget *parent)
    : QWidget(parent), _text(listingKindLabel(kind))
{
    setAccessibleName(_text);
    setFixedSize(sizeHint());
}

QSize ListingKindTag::sizeHint() const
{
    // Measured in upper case because paintEvent draws it that way; the accessible name keeps the
    // mixed case.
    return {textWidth(kKindStyle, _text.toUpper()) + 8, 16};
}

void ListingKindTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), faintTeal(), Qt::transparent, 2);
    painter.setFont(textFont(kKindStyle));
    painter.setPen(accent());
    painter.drawText(rect(), Qt::AlignCenter, _text.toUpper());
}

// Tells whether a logo would vanish on a pale ground, by counting its nearly white pixels among
// those opaque enough to see. A null image gives false, while one with nothing visible gives true.
bool logoInvisibleOnPale(const QImage &image)
{
    if (image.isNull())
        return false;
    // The conversion fixes the byte order to red, green, blue, alpha, whatever format the picture
    // came in.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    qint64 visible = 0;
    qint64 pale = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *pixel = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x, pixel += 4) {
            if (pixel[3] < 24)
                continue;
            ++visible;
            if (pixel[0] > 235 && pixel[1] > 235 && pixel[2] > 235)
                ++pale;
        }
    }
    // Integer arithmetic for 95 percent: of 1000 visible pixels, 950 pale ones are enough and 949
    // are not.
    return visible == 0 || pale * 100 >= visible * 95;
}

QString monogramText(const QString &symbol)
{
    return symbol.left(2);
}

namespace {

// Treats a blank address as none, so callers need to test only one case.
std::optional<QString> trimmedLogoUrl(const std::optional<QString> &logoUrl)
{
    if (!logoUrl || logoUrl->trimmed().isEmpty())
        return std::nullopt;
    return logoUrl->trimmed();
}

} // namespace

StockMark::StockMark(
    const QString &symbol, bool large, const std::optional<QString> &logoUrl, QWidget *parent)
    : QWidget(parent),
      _symbol(symbol),
      _large(large),
      _logoUrl(trimmedLogoUrl(logoUrl)),
      _watch(new NetworkImageWatch(this))
{
    // The large and small sizes recur in paintEvent, which picks font size and inset by the same
    // flag.
    const int side = large ? 32 : 20;
    setFixedSize(side, side);
    connect(_watch, &NetworkImageWatch::changed, this, &StockMark::takeLogo);
}

void StockMark::setSymbol(const QString &symbol)
{
    if (symbol == _symbol)
        return;
    _symbol = symbol;
    update();
}

void StockMark::setLogoUrl(const std::optional<QString> &logoUrl)
{
    const std::optional<QString> trimmed = trimmedLogoUrl(logoUrl);
    // Compared after trimming, so a difference in outer white space does not drop a loaded logo.
    if (trimmed == _logoUrl)
        return;
    _logoUrl = trimmed;
    // Must be cleared for a new address, since takeLogo ignores every change while it is set. The
    // reset comes before watch(), so that a change reported from within that call is not wiped
    // out.
    _invisible = false;
    _logo = {};
    // A mark that is neither watching nor visible only remembers the address; showEvent starts the
    // loading later.
    if (_watch->watched() || isVisible())
        _watch->watch(_logoUrl ? std::optional(CachedNetworkImage(*_logoUrl)) : std::nullopt);
    update();
}

void StockMark::showEvent(QShowEvent *event)
{
    // Loaded once shown, when the mark sits among its engine's widgets and shares their pictures.
    if (_logoUrl && !_watch->watched())
        _watch->watch(CachedNetworkImage(*_logoUrl));
    QWidget::showEvent(event);
}

// Runs on each change the watch reports. Any stage but loaded drops the picture, which brings the
// letters back. A logo found invisible is not examined again until setLogoUrl brings another
// address.
void StockMark::takeLogo()
{
    if (_invisible)
        return;
    if (_watch->stage() != NetworkImageWatch::Stage::loaded) {
        _logo = {};
    } else if (logoInvisibleOnPale(_watch->picture())) {
        _invisible = true;
        _logo = {};
    } else {
        _logo = QPixmap::fromImage(_watch->picture());
    }
    update();
}

bool StockMark::showsMonogram() const
{
    // This also holds while a logo is loading, because `_logo` is still null then.
    return !_logoUrl || _invisible || _logo.isNull();
}

void StockMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (showsMonogram()) {
        paintBox(painter, box, faintTeal(), Qt::transparent, 3);
        painter.setFont(textFont({qreal(_large ? 13 : 9), 700}));
        painter.setPen(accent());
        painter.drawText(rect(), Qt::AlignCenter, monogramText(_symbol));
        return;
    }
    paintBox(painter, box, pick(Qt::white, QColor(0xEEEDE8)), line(), 3);
    const qreal inset = _large ? 4 : 2;
    const QRectF area = box.adjusted(inset, inset, -inset, -inset);
    // In the large mark the area is 24 by 24, so a 100 by 50 logo becomes 24 by 12 and is drawn
    // from (4, 10).
    QSizeF fitted = QSizeF(_logo.size()).scaled(area.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(area.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted),
        _logo, QRectF(_logo.rect()));
}

// A missing or blank image address is replaced by the default logo address for the symbol, so the
// mark has something to try before it settles for letters.
StockRow::StockRow(const Stock &stock, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent),
      _onTap(std::move(onTap)),
      _mark(new StockMark(stock.symbol(), false,
          stock.imageUrl() && !stock.imageUrl()->trimmed().isEmpty()
              ? stock.imageUrl()
              : std::optional<QString>(defaultCompanyLogoUrl(stock.symbol()))))
{
    setObjectName(QStringLiteral("stock-") + stock.symbol());
    setAccessibleName(objectName());
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the contents off the divider that paintEvent draws there.
    row->setContentsMargins(10, 0, 10, 1);
    row->setSpacing(0);
    row->addWidget(_mark);
    row->addSpacing(8);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(0);
    auto *symbol = new StyledText(stock.symbol(), {12, 700, 0.2}, &ink);
    symbol->setObjectName(QStringLiteral("stock-row-symbol"));
    // The symbol keeps its full width in a narrow row; the name, with the stretch, gives way
    // instead.
    symbol->setMinimumWidth(symbol->naturalWidth());
    identity->addWidget(symbol);
    // An absent kind equals neither value, so the dereference below is reached only with a kind
    // present.
    if (stock.kind() == StockKind::etf || stock.kind() == StockKind::fund) {
        identity->addSpacing(4);
        identity->addWidget(new ListingKindTag(*stock.kind()));
    }
    identity->addSpacing(6);
    auto *name = new StyledText(stock.name(), {11, 400}, &muted);
    name->setObjectName(QStringLiteral("stock-row-name"));
    identity->addWidget(name, 1);
    row->addLayout(identity, 5);

    // Without a price the change is left out too, and the identity takes the freed width.
    // Otherwise the two share spare width by their factors of 5 and 2.
    if (stock.price()) {
        auto *price = new StyledText(money(stock.price()), {12, 500}, &ink);
        price->setObjectName(QStringLiteral("stock-row-price"));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(price, 2);
        row->addSpacing(8);
        auto *changeBox = new QWidget;
        // The fixed width keeps prices aligned from row to row however long the change is; the
        // stretch pushes the label to the right edge.
        changeBox->setFixedWidth(64);
        auto *changeLayout = new QHBoxLayout(changeBox);
        changeLayout->setContentsMargins(0, 0, 0, 0);
        changeLayout->addStretch(1);
        changeLayout->addWidget(new ChangeLabel(stock.changePercent(), 2));
        row->addWidget(changeBox);
    }
    row->addSpacing(6);
    row->addWidget(new IconGlyph(0xF63B, 14, &muted));
}

void StockRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), underMouse() ? faintTeal() : surface());
    painter.fillRect(QRect(0, height() - 1, width(), 1), line());
}

void StockRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release, and only inside the row, so dragging off before letting go cancels the tap.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        _onTap();
}

} // namespace orvex

#include "moc_stock_row.cpp"
