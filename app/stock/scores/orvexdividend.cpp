/*
 * Loads the dividend grade of a company and shows it in a card that is rebuilt whole when
 * something changes. The controller holds the symbol, the load state and the pillar switch, and
 * emits changed(); the card answers with refresh(), which reads that state, builds header and body
 * anew and swaps them in. State that has to outlive a rebuild therefore belongs in the controller.
 * The free functions turn values into labels, captions and row counts, and the tile row counts
 * also help decide when a resize needs a rebuild.
 */
#include "app/stock/scores/orvexdividend.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_icons.h"
#include "app/ui/kit_button.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QResizeEvent>

namespace orvex {

namespace dividend {

namespace {

QColor positiveEdge()
{
    return withAlpha(positive(), 0.35);
}

QColor accentEdge()
{
    return withAlpha(accent(), 0.35);
}

QColor negativeEdge()
{
    return withAlpha(negative(), 0.35);
}

} // namespace

TierBadge tierBadge(const QString &tierKey)
{
    const QString key = tierKey.toLower();
    if (key == QLatin1String("fortress"))
        return {QStringLiteral("FORTRESS"), {&positive, &positiveSurface, &positiveEdge}};
    if (key == QLatin1String("reliable"))
        return {QStringLiteral("RELIABLE"), {&accent, &faintTeal, &accentEdge}};
    if (key == QLatin1String("steady"))
        return {QStringLiteral("STEADY"), {&toneBlueText, &toneBlueBackground, &toneBlueBorder}};
    if (key == QLatin1String("adequate"))
        return {QStringLiteral("ADEQUATE"), {&toneAmberText, &warningSurface, &warningBorder}};
    if (key == QLatin1String("fragile"))
        return {
            QStringLiteral("FRAGILE"), {&toneOrangeText, &toneOrangeBackground, &toneOrangeBorder}};
    if (key == QLatin1String("at_risk"))
        return {QStringLiteral("AT RISK"), {&negative, &negativeSurface, &negativeEdge}};
    return {QStringLiteral("NOT GRADED"), {&toneNeutralText, &paper, &toneNeutralBorder}};
}

QString staleNote(const QString &generatedAt)
{
    // A full date-time is tried first, then a bare date, which counts from the start of that local
    // day.
    QDateTime at = QDateTime::fromString(generatedAt.trimmed(), Qt::ISODateWithMs);
    if (!at.isValid()) {
        const QDate day = QDate::fromString(generatedAt.trimmed(), Qt::ISODate);
        if (day.isValid())
            at = day.startOfDay();
    }
    if (!at.isValid())
        return QStringLiteral("This analysis is out of date; a refresh is pending.");
    // The date shown is that of the local time zone: 2024-05-03T23:30:00Z reads as 2024-05-04 two
    // hours east of UTC.
    return QStringLiteral("This analysis is from %1 and is being refreshed.")
        .arg(at.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
}

int filledStars(qint64 count)
{
    // Clamping before the cast keeps a huge count from being cut to a wrong int; -3 gives 0 and 7
    // gives 5.
    return int(std::clamp<qint64>(count, 0, 5));
}

// The trailing yield gets the caption only when it differs from the forward figure the tile
// already shows: forward "3.1%" and trailing "3.4%" give "TTM 3.4%". This test comes before the
// ungradable one, so such data can show a trailing yield too.
QString yieldCaption(const DividendData &data)
{
    const QString forward = data.summary.effectiveYieldDisplay();
    const QString trailing = data.summary.yieldTtmDisplay;
    if (!trailing.isEmpty() && trailing != QLatin1String("—") && trailing != forward)
        return QStringLiteral("TTM ") + trailing;
    return data.isUngradable ? QStringLiteral("No dividend yield")
                             : QStringLiteral("Forward yield");
}

// Each list has to add up to 5, as tiles() takes that many widgets from its list by a running
// index. The lengths 1, 2 and 5 must also stay distinct, because layoutClass() tells the layouts
// apart by them.
QList<int> tileRows(int width)
{
    if (width >= 840)
        return {5};
    if (width >= 540)
        return {3, 2};
    return {1, 1, 1, 1, 1};
}

} // namespace dividend

OrvexDividendController::OrvexDividendController(OrvexApi &api, QString symbol, bool startExpanded,
    std::function<void(const DividendData &)> onLoaded, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _load(*this, [this] { Q_EMIT changed(); }, {.landed = std::move(onLoaded)}),
      _showAllPillars(startExpanded)
{
}

void OrvexDividendController::fetch()
{
    load(LoadMode::keep);
}

void OrvexDividendController::setSymbol(const QString &symbol)
{
    // Setting the same symbol again starts no request; fetch() is the way to reload it.
    if (symbol == _symbol)
        return;
    // The request reads _symbol when it runs, so the new symbol has to be in place before load().
    _symbol = symbol;
    load(LoadMode::clear);
}

void OrvexDividendController::togglePillars()
{
    _showAllPillars = !_showAllPillars;
    Q_EMIT changed();
}

void OrvexDividendController::load(LoadMode mode)
{
    _load.load(
        [this] {
            return readAnswer(endpoints::getDividends(*_api, _symbol), &DividendData::fromJson);
        },
        mode);
}

OrvexDividendCard::OrvexDividendCard(
    const StockCardContext &context, const QString &symbol, Options options, QWidget *parent)
    : QWidget(parent),
      _dividends(new OrvexDividendController(
          context.api, symbol, options.startExpanded, context.onDividend, this)),
      _onOpenWindow(std::move(options.onOpenWindow))
{
    setObjectName(QStringLiteral("orvexdividend-card"));
    // Connecting and drawing once before the fetch means a card is there from the start and no
    // change is missed.
    connect(_dividends, &OrvexDividendController::changed, this, &OrvexDividendCard::refresh);
    refresh();
    _dividends->fetch();
}

int OrvexDividendCard::bodyWidth() const
{
    // The 22 is the 10 pixels of padding on each side that refresh() sets, plus 2. A very narrow
    // card gives 0 rather than a negative width.
    return std::max(0, width() - 22);
}

// The breakpoints of the tiles (540, 840) and of the pillar table (420).
int OrvexDividendCard::layoutClass(int width) const
{
    // Doubling the row count leaves the lowest bit for the pillar table: 900 gives 3, 600 gives 5,
    // 450 gives 11 and 400 gives 10.
    return int(dividend::tileRows(width).size()) * 2 + (width >= 420 ? 1 : 0);
}

void OrvexDividendCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilding only on a new class spares recreating the widgets at each pixel of a drag.
    // _builtClass starts at -1, which no width yields.
    if (layoutClass(bodyWidth()) != _builtClass)
        refresh();
}

QWidget *OrvexDividendCard::headerTrailing()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const std::optional<DividendData> &data = _dividends->data();
    if (data && data->hasUsableData()) {
        const dividend::TierBadge tier = dividend::tierBadge(data->grade.tierKey);
        auto *badge = new ToneBadge(tier.label, tier.tone);
        badge->setObjectName(QStringLiteral("dividend-tier-badge"));
        layout->addWidget(badge);
        layout->addWidget(dividend::starRating(data->grade.starsCount, data->isUngradable));
    }
    if (_onOpenWindow) {
        auto *open = new KitIconButton(0xE89E, &muted);
        open->setObjectName(QStringLiteral("dividend-open-window"));
        open->setToolTip(QStringLiteral("Open in window"));
        connect(open, &QAbstractButton::clicked, this, [this] { _onOpenWindow(); });
        layout->addWidget(open);
    }
    if (layout->count() == 0) {
        // The row has no parent yet, so nothing else would delete it.
        delete row;
        return nullptr;
    }
    return row;
}

QWidget *OrvexDividendCard::body(int width)
{
    const OrvexDividendController &c = *_dividends;
    const std::optional<DividendData> &data = c.data();
    const auto centred = [](int padding) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, padding, 0, padding);
        column->setSpacing(8);
        column->setAlignment(Qt::AlignCenter);
        return box;
    };
    // The checks run from loading to failure to empty, and the first that holds wins: data still
    // held is not drawn here while loading or after an error.
    if (c.loading()) {
        QWidget *box = centred(24);
        box->layout()->addWidget(new ProgressRing(22, 2, &accent));
        return box;
    }
    // An answer marked unavailable is treated as a failure, with a Retry button, unless it brings
    // usable data all the same.
    const bool unavailable
        = data && data->status == QLatin1String("unavailable") && !data->hasUsableData();
    if (c.error() || unavailable) {
        QWidget *box = centred(12);
        box->setObjectName(QStringLiteral("dividend-error"));
        auto *message = new StyledText(
            QStringLiteral("Unable to load dividend analysis."), {13, 400}, &muted);
        message->setAlignment(Qt::AlignCenter);
        box->layout()->addWidget(message);
        auto *retry = new KitButton(KitButton::Kind::text, QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("dividend-retry"));
        connect(retry, &QAbstractButton::clicked, _dividends, &OrvexDividendController::fetch);
        box->layout()->addWidget(retry);
        box->layout()->setAlignment(retry, Qt::AlignHCenter);
        return box;
    }
    if (!data || !data->hasUsableData()) {
        auto *message = new StyledText(
            QStringLiteral("No dividend analysis available for %1.").arg(c.symbol()), {13, 400},
            &muted);
        message->setObjectName(QStringLiteral("dividend-empty"));
        message->setAlignment(Qt::AlignCenter);
        message->setMaxLines(3);
        message->setContentsMargins(0, 12, 0, 12);
        return message;
    }
    return content(*data, width);
}

void OrvexDividendCard::refresh()
{
    const std::optional<DividendData> &data = _dividends->data();
    const bool named = data && !data->companyName.isEmpty();
    SectionCardOptions options {
        .subtitle = named
            ? data->companyName + QStringLiteral(" · Safety, Consistency & Track Record")
            : QStringLiteral("Dividend Safety, Consistency & Track Record"),
        .icon = stockIcon(984737),
        .trailing = headerTrailing(),
        .padding = {10, 10, 10, 10},
    };
    // Body and class come from one width, so _builtClass describes the layout that was built.
    const int width = bodyWidth();
    _builtClass = layoutClass(width);
    swapCard(this, _card, new SectionCard(QStringLiteral("OrvexDividend"), body(width), options));
}

} // namespace orvex

#include "moc_orvexdividend.cpp"
