/*
 * Builds the top of a stock view: a header bar with identity, price line and optional buttons, a
 * row of action buttons, and the helpers that turn company JSON into facts and a meta line.
 * StockHeaderBar makes its widgets in the constructor, setState fills them, and arrange regroups
 * the same widgets when a resize crosses kHeaderOneRowWidth. StockActionRow instead deletes and
 * recreates its buttons when it switches between labelled and icon-only form. Both start in their
 * wide form and correct themselves in resizeEvent.
 */
#include "app/stock/page/stock_header.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/stock/page/stock_icons.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace orvex {

namespace {

// Missing and null both give nullopt, while an empty string stays an empty string, so a caller
// that cares must test for it.
std::optional<QString> textValue(const json::Object &data, std::string_view key)
{
    const json::Value *value = json::find(data, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_string())
        return json::toQString(value->get_string());
    // Other kinds are written as JSON text: the number 1984 becomes "1984", true becomes "true".
    return QString::fromStdString(boost::json::serialize(*value));
}

QColor faintAccentBorder()
{
    QColor color = accent();
    color.setAlphaF(0.35f);
    return color;
}

QColor transparentColor()
{
    return Qt::transparent;
}

} // namespace

// A link needs the label "website", in either case and with spaces around it ignored, and a value
// that is neither absent, empty nor a lone dash.
bool CompanyFact::isLink() const
{
    return label.trimmed().toLower() == QLatin1String("website") && value && !value->isEmpty()
        && *value != QStringLiteral("—");
}

// The website row is left out when blank. The other rows are always added, in this order, even
// where the data has no value, so the list has five or six entries.
QList<CompanyFact> companyProfileFacts(const json::Object &data)
{
    QList<CompanyFact> facts;
    if (const auto website = textValue(data, "website"); website && !website->trimmed().isEmpty())
        facts.append({QStringLiteral("Website"), website->trimmed()});
    facts.append({QStringLiteral("Industry"), textValue(data, "industry")});
    facts.append({QStringLiteral("CEO"), textValue(data, "ceo")});
    QStringList place;
    // Only non-empty strings count, so gaps leave no stray commas: city "Austin" and country "US"
    // without a state give "Austin, US".
    for (const char *key : {"city", "state", "country"}) {
        const json::Value *value = json::find(data, key);
        if (value && value->is_string() && !value->get_string().empty())
            place.append(json::toQString(value->get_string()));
    }
    facts.append({QStringLiteral("Headquarters"), place.join(QStringLiteral(", "))});
    facts.append({QStringLiteral("Employees"), compact(json::find(data, "full_time_employees"))});
    facts.append({QStringLiteral("IPO date"), textValue(data, "ipo_date")});
    return facts;
}

// Fields that are missing, empty or not strings are skipped: sector "Energy" and currency "USD"
// alone give "Energy · USD". With no usable field the line is empty, and setState hides it.
QString stockMetaLine(const json::Object &overview)
{
    QStringList parts;
    for (const char *key : {"exchange", "sector", "industry", "currency"}) {
        const json::Value *value = json::find(overview, key);
        if (value && value->is_string() && !value->get_string().empty())
            parts.append(json::toQString(value->get_string()));
    }
    return parts.join(QStringLiteral(" · "));
}

namespace {
const TextStyle kVolumeStyle {10, 600, 0.4};
} // namespace

// "Vol 1.2M" on a small bordered pill; the tooltip gives the whole volume.
class VolumePill : public QWidget {
public:
    VolumePill()
    {
        setObjectName(QStringLiteral("stock-volume-pill"));
        setFixedHeight(16);
    }
    void setVolume(double volume)
    {
        _text = QStringLiteral("Vol ") + compact(std::optional<double>(volume));
        setToolTip(QStringLiteral("Volume: ") + formatVolume(volume));
        // The text width is rounded up and given 6 pixels on each side, as paintEvent centres the
        // text: 40.3 becomes 41 + 12 = 53. Both must use the same style, or the text would no
        // longer fit the pill.
        setFixedWidth(
            int(std::ceil(QFontMetricsF(textFont(kVolumeStyle)).horizontalAdvance(_text))) + 12);
        update();
    }
    const QString &text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), paper(), line(), 2);
        painter.setFont(textFont(kVolumeStyle));
        painter.setPen(muted());
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

// Zero counts as a gain and gets the plus sign; the sign of a negative number is left to
// fixedDecimal.
QString headlineChangeText(double change)
{
    return (change >= 0 ? QStringLiteral("+") : QString()) + fixedDecimal(change, 2);
}

// An empty hook makes no button, and with both empty _actions is not created, so later code tests
// these pointers before use. The widgets are made without a parent and get one when a layout
// installed on a widget takes them.
StockHeaderBar::StockHeaderBar(
    std::function<void()> onRefresh, std::function<void()> onToggleFavorite, QWidget *parent)
    : QWidget(parent)
{
    _mark = new StockMark(QString(), false, std::nullopt);
    _symbol = new StyledText({}, {15, 700, 0.2, 1.2}, &ink);
    _title = new StyledText({}, {12, 400, 0, 1.333}, &ink);
    _title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _meta = new StyledText({}, {11, 400}, &muted);
    _identity = new QWidget;
    auto *identityRow = new QHBoxLayout(_identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(8);
    identityRow->addWidget(_mark, 0, Qt::AlignVCenter);
    _textColumn = new QWidget;
    auto *column = new QVBoxLayout(_textColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    nameLine->addWidget(_symbol, 0, Qt::AlignBottom);
    nameLine->addWidget(_title, 1, Qt::AlignBottom);
    column->addLayout(nameLine);
    column->addWidget(_meta);
    identityRow->addWidget(_textColumn, 1);

    _priceRow = new QWidget;
    auto *priceLine = new QHBoxLayout(_priceRow);
    priceLine->setContentsMargins(0, 0, 0, 0);
    priceLine->setSpacing(8);
    _price = new StyledText({}, {26, 600, -0.4, 28.0 / 26}, &ink);
    _price->setObjectName(QStringLiteral("stock-headline-price"));
    _change = new StyledText({}, {12, 600}, &positive);
    _changePercent = new ChangeLabel(std::nullopt, 2);
    _notice = new StyledText({}, {10.5, 600}, &muted);
    _notice->setObjectName(QStringLiteral("stock-quote-notice"));
    priceLine->addWidget(_price, 0, Qt::AlignVCenter);
    priceLine->addWidget(_change, 0, Qt::AlignVCenter);
    priceLine->addWidget(_changePercent, 0, Qt::AlignVCenter);
    priceLine->addWidget(_notice, 0, Qt::AlignVCenter);
    _volume = new VolumePill;
    _volume->hide();
    priceLine->addWidget(_volume, 0, Qt::AlignVCenter);
    priceLine->addStretch(1);
    // A second name for the same widget; arrange places the price line through this one.
    _priceScroll = _priceRow;

    if (onRefresh || onToggleFavorite) {
        _actions = new QWidget;
        auto *row = new QHBoxLayout(_actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (onRefresh) {
            _refresh = new KitIconButton(stockIcon(0xF00E9), &ink);
            _refresh->setObjectName(QStringLiteral("stock-refresh"));
            connect(_refresh, &QAbstractButton::clicked, this, std::move(onRefresh));
            row->addWidget(_refresh);
        }
        if (onToggleFavorite) {
            _favorite = new KitButton(KitButton::Kind::outlined, QStringLiteral("Favorite"));
            _favorite->setObjectName(QStringLiteral("favorite-toggle"));
            _favorite->setAccessibleName(QStringLiteral("favorite-toggle"));
            connect(_favorite, &QAbstractButton::clicked, this, std::move(onToggleFavorite));
            row->addWidget(_favorite);
        }
    }
    arrange(true);
}

// Can be called again for another stock: parts that the new state lacks are hidden, so they do not
// keep showing the previous values.
void StockHeaderBar::setState(const State &state)
{
    const Stock &stock = state.stock;
    _mark->setSymbol(stock.symbol());
    _mark->setLogoUrl(stock.imageUrl() ? stock.imageUrl() : json::text(state.overview, "image"));
    _symbol->setText(stock.symbol());
    _title->setText(stock.name().isEmpty() ? stock.symbol() : stock.name());
    // A given metaLine wins even when it is empty, which hides the line; the overview's text is
    // used only if none is set.
    const QString meta = state.metaLine.value_or(stockMetaLine(state.overview));
    _meta->setText(meta);
    _meta->setVisible(!meta.isEmpty());
    _price->setText(money(stock.price()));
    // Pinned to the text's natural width so the layout does not squeeze it, and set again here
    // because a new price may differ in width.
    _price->setMinimumWidth(_price->naturalWidth());
    _change->setVisible(stock.change().has_value());
    if (stock.change()) {
        _change->setText(headlineChangeText(*stock.change()));
        _change->setMinimumWidth(_change->naturalWidth());
        _change->setColor(*stock.change() >= 0 ? &positive : &negative);
    }
    // The percent label gets its value at construction, so a new one takes the old one's place in
    // the row. replaceWidget returns the old layout item, which the caller owns, and leaves the
    // old widget alive, so both are deleted.
    auto *percent = new ChangeLabel(stock.changePercent(), 2);
    delete _priceRow->layout()->replaceWidget(_changePercent, percent);
    delete _changePercent;
    _changePercent = percent;
    _notice->setText(state.quoteNotice.value_or(QString()));
    _notice->setMinimumWidth(_notice->naturalWidth());
    _notice->setVisible(state.quoteNotice.has_value());
    const std::optional<double> volume = state.showVolume ? stock.volume() : std::nullopt;
    if (volume)
        _volume->setVolume(*volume);
    _volume->setVisible(volume.has_value());
    if (_refresh) {
        _refresh->setToolTip(state.quoteWarning
                ? QStringLiteral("Quote unavailable. Refresh to retry.")
                : QStringLiteral("Refresh quote"));
    }
    if (_favorite) {
        // While a save runs the button is disabled and its text changes, but the icon and colours
        // keep following state.favorite.
        _favorite->setEnabled(!state.favoriteSaving);
        _favorite->setText(state.favoriteSaving ? QStringLiteral("Saving…")
                : state.favorite                ? QStringLiteral("Favorited")
                                                : QStringLiteral("Favorite"));
        _favorite->setGlyph(stockIcon(state.favorite ? 0xF01D4 : 0xF01D1));
        _favorite->setForeground(state.favorite ? &accent : &muted);
        _favorite->setColors(
            state.favorite ? &faintTeal : &transparentColor, state.favorite ? &accent : &ink);
        _favorite->setBorderColor(state.favorite ? &faintAccentBorder : &line);
    }
    updateGeometry();
}

void StockHeaderBar::setTextKeys(const QString &name, const QString &price, const QString &meta)
{
    _title->setObjectName(name);
    _price->setObjectName(price);
    _meta->setObjectName(meta);
}

void StockHeaderBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kHeaderOneRowWidth;
    // Rearranges only when the width crosses the limit, not on each resize step. A width equal to
    // the limit counts as wide.
    if (wide != _oneRow)
        arrange(wide);
}

void StockHeaderBar::arrange(bool oneRow)
{
    _oneRow = oneRow;
    // Deleting a layout leaves the widgets it arranged with their parent; only the arrangement
    // goes.
    delete layout();
    // In one row the text is capped at 360 pixels to leave room for the price. Stacked, the cap
    // has to be lifted, as it would otherwise carry over.
    _textColumn->setMaximumWidth(oneRow ? 360 : QWIDGETSIZE_MAX);
    if (oneRow) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(_identity, 0, Qt::AlignVCenter);
        row->addWidget(_priceScroll, 1, Qt::AlignVCenter);
        if (_actions)
            row->addWidget(_actions, 0, Qt::AlignVCenter);
        return;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(_identity, 1, Qt::AlignVCenter);
    if (_actions)
        top->addWidget(_actions, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addWidget(_priceScroll);
}

StockActionRow::StockActionRow(QList<StockAction> actions, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("stock-action-row"));
    build(true);
}

// Width the row needs with labels on one line: 6 between buttons, and per button its text plus 36,
// plus 14 more with a menu. Labels of 40, 50 and 60, one with a menu, need 12 + 150 + 108 + 14 =
// 284. Keep these figures in step with the buttons that build makes.
int StockActionRow::labelledWidth() const
{
    const QFontMetricsF metrics(textFont({12, 600}));
    // The floor of 0 keeps an empty list from giving -6.
    double width = std::max<qsizetype>(0, _actions.size() - 1) * 6.0;
    for (const StockAction &action : _actions)
        width += metrics.horizontalAdvance(action.label) + 36 + (action.hasMenu ? 14 : 0);
    return int(std::ceil(width));
}

void StockActionRow::build(bool labelled)
{
    _labelled = labelled;
    _built = true;
    // Direct children only: a button deletes its own children, and listing those too would delete
    // them twice. On the first call there is nothing to remove.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The old layout must go first, as a widget that has one does not accept another.
    delete layout();
    auto *flow = new FlowLayout(this, labelled ? 6 : 4, 6);
    for (const StockAction &action : _actions) {
        QAbstractButton *button;
        if (labelled) {
            auto *labelledButton = new KitButton(KitButton::Kind::text,
                action.hasMenu ? action.label + QStringLiteral("  ▾") : action.label);
            labelledButton->setGlyph(stockIcon(action.icon), 14);
            button = labelledButton;
        } else {
            button = new KitIconButton(stockIcon(action.icon), &accent);
            button->setToolTip(action.label);
        }
        if (!action.key.isEmpty())
            button->setObjectName(action.key);
        // An action without a handler stays in the row but disabled, and is left unconnected
        // because calling an empty std::function throws.
        button->setEnabled(bool(action.onPressed));
        if (action.onPressed)
            connect(button, &QAbstractButton::clicked, this, action.onPressed);
        flow->addWidget(button);
    }
}

int StockActionRow::heightForWidth(int width) const
{
    return layout() ? layout()->heightForWidth(width) : 0;
}

// Asks for the labelled width even while only icons are shown, so a parent layout can give enough
// room for the labels to return.
QSize StockActionRow::sizeHint() const
{
    return {labelledWidth(), layout() ? layout()->heightForWidth(labelledWidth()) : 24};
}

void StockActionRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Tested against the labelled width in both forms, so labels come back once there is room:
    // with 284 needed, a width of 284 shows labels and 283 shows icons.
    const bool fits = labelledWidth() <= event->size().width();
    if (fits != _labelled)
        build(fits);
}

} // namespace orvex

#include "moc_stock_header.cpp"
