/*
 * Shows a fund as a column of cards built from the controller's current state. The constructor
 * makes one permanent box per section, and place() swaps the card inside a box, so the order on
 * the page stays fixed. refresh() is the entry point after a controller change: it compares the
 * holdings epoch and count with those last built and replaces only the cards that depend on what
 * changed. The holdings card works differently: its body is created once and moved from frame to
 * frame, while its contents are updated in place.
 */
#include "app/markets/funds/fund_card_column.h"

#include "app/markets/funds/fund_cards.h"
#include "app/markets/funds/fund_screen_controller.h"
#include "app/markets/tile_rows.h"
#include "app/models/number_format.h"
#include "app/stock/chart/stock_chart.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_header.h"
#include "app/stock/page/stock_overview_cards.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <cmath>

namespace orvex {

namespace {

constexpr int kFundSideBySideWidth = 996;
constexpr char32_t kFactsIcon = 0xE85C;
constexpr char32_t kAboutIcon = 0xE88E;
constexpr char32_t kHoldingsIcon = 0xE896;
constexpr char32_t kSectorsIcon = 0xE6C4;
constexpr char32_t kCountriesIcon = 0xE80B;
constexpr QMargins kFundCardPadding {10, 10, 10, 10};

StyledText *quietNote(const QString &text)
{
    auto *note = new StyledText(text, {13, 400, 0, 1.5}, &muted);
    note->setMaxLines(20);
    return note;
}

QWidget *factTile(const QString &label, const QString &value, const QString &caption)
{
    return new MetricTile(label, value, {.caption = caption});
}

} // namespace

// The controller is held by reference, also by the retry and paging callbacks, so it must outlive
// this widget. The order of the body matters: place() needs the boxes that holder() registers, and
// refresh() uses _chart as soon as an overview is present.
FundCardColumn::FundCardColumn(FundScreenController &controller, const StockCardContext &cards,
    std::function<void(const QString &)> onOpenSymbol, QWidget *parent)
    : QWidget(parent),
      _controller(controller),
      _onOpenSymbol(std::move(onOpenSymbol)),
      _openWebsite(cards.openWebsite)
{
    setObjectName(QStringLiteral("fund-card-column"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    // The panel starts without a message; refresh() swaps in one with the actual error before the
    // card is shown.
    _failure = new SectionCard(QStringLiteral("Fund"),
        new FailurePanel(QString(), [this] { _controller.load(); }), {.padding = kFundCardPadding});
    _failure->setObjectName(QStringLiteral("fund-failure"));
    _failure->hide();
    column->addWidget(_failure);
    for (const char *id : {"chart", "facts", "about", "holdings"})
        column->addWidget(holder(QString::fromLatin1(id)));
    _allocationRow = new QBoxLayout(QBoxLayout::TopToBottom);
    _allocationRow->setSpacing(8);
    for (const char *id : {"sectors", "countries"}) {
        QWidget *box = holder(QString::fromLatin1(id));
        // With the width hint ignored, the equal stretch factors alone divide the row, so long
        // labels in one card cannot take width from the other.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        _allocationRow->addWidget(box, 1, Qt::AlignTop);
    }
    column->addLayout(_allocationRow);
    auto *source = label(QStringLiteral("Fund data from the sponsor via Financial Modeling Prep"));
    source->setObjectName(QStringLiteral("fund-source"));
    source->setAlignment(Qt::AlignCenter);
    column->addWidget(source);
    column->addStretch(1);

    const Stock &stock = _controller.stock();
    // USD stands in until an overview is available; refresh() then sets the fund's own currency.
    _chart = new StockChart(cards, stock.symbol(), QStringLiteral("USD"), nullptr, std::nullopt);
    place(QStringLiteral("chart"), _chart);
    refresh();
}

// Registers the box under its id for place() and section(). The box has no parent yet; adding it
// to a layout of the column gives it one.
QWidget *FundCardColumn::holder(const QString &id)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("fund-section-") + id);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    _sections.insert(id, box);
    return box;
}

// Replaces whatever the section's box contains with the given card, which the box then owns. The
// id must be one that holder() registered, because the lookup result is used without a check.
void FundCardColumn::place(const QString &id, QWidget *card)
{
    QLayout *layout = _sections.value(id)->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        QWidget *old = item->widget();
        // Deleting the layout item leaves its widget alive, which is why the old card is deleted
        // separately below.
        delete item;
        // The holdings body outlives its frames; it waits hidden until the next one.
        if (_holdingsBody && old && old->isAncestorOf(_holdingsBody)) {
            // This matters when a loading or empty card replaces a frame that still contains the
            // body: deleting the frame would delete its children, and _holdingsBody, _table and
            // the other kept pointers would dangle.
            _holdingsBody->hide();
            _holdingsBody->setParent(this);
        }
        delete old;
    }
    layout->addWidget(card);
}

QWidget *FundCardColumn::placeholder(const QString &title, char32_t icon) const
{
    auto *spinner = new QWidget;
    auto *column = new QVBoxLayout(spinner);
    column->setContentsMargins(0, 24, 0, 24);
    column->addWidget(new ProgressRing(20, 2, &accent), 0, Qt::AlignCenter);
    return new SectionCard(title, spinner, {.icon = icon, .padding = kFundCardPadding});
}

// Switches the allocation cards between a row and a stack. The test uses the column's own width:
// 996 px puts them side by side, 995 px stacks them. The layout is touched only when that limit is
// crossed.
void FundCardColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool side = event->size().width() >= kFundSideBySideWidth;
    if (side == _sideBySide)
        return;
    _sideBySide = side;
    _allocationRow->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Brings the cards in line with the controller. Repeated calls are cheap while nothing has
// changed, because the static cards and the holdings frame are each guarded by what they were last
// built from.
void FundCardColumn::refresh()
{
    const FundScreenController &c = _controller;
    // An error counts as failure of the page only while there is no overview. Once one is present,
    // the cards stay visible despite the error.
    const bool failed = c.error() && !c.overview();
    if (failed) {
        // The message is changed by exchanging the whole panel. replaceWidget() hands back the old
        // layout item, which the caller must delete, and it leaves the old panel a child of its
        // parent, so that is deleted too, after its parent has been used to find the layout.
        auto *panel = _failure->findChild<FailurePanel *>();
        auto *fresh = new FailurePanel(*c.error(), [this] { _controller.load(); });
        delete panel->parentWidget()->layout()->replaceWidget(panel, fresh);
        delete panel;
    }
    _failure->setVisible(failed);
    // The boxes are hidden, not emptied, so cards built earlier reappear unchanged after a
    // successful retry unless the epoch or count has moved.
    for (QWidget *box : std::as_const(_sections))
        box->setVisible(!failed);
    if (failed)
        return;

    // -1 stands for "no overview yet". _builtEpoch starts at -2, so the first pass that gets here
    // differs even without an overview and fills the boxes with spinners.
    const int epoch = c.overview() ? c.holdingsEpoch() : -1;
    if (epoch != _builtEpoch || c.holdingsCount() != _builtCount) {
        const bool fresh = epoch != _builtEpoch;
        _builtEpoch = epoch;
        _builtCount = c.holdingsCount();
        // The facts card is rebuilt for a changed count alone because its Holdings tile can fall
        // back to that count. The chart, about and allocation cards depend only on the epoch.
        place(QStringLiteral("facts"), factsCard());
        if (fresh) {
            if (c.overview())
                _chart->setSymbol(
                    c.stock().symbol(), c.overview()->currency.value_or(QStringLiteral("USD")));
            place(QStringLiteral("about"), aboutCard());
            place(QStringLiteral("sectors"), allocationCard(true));
            place(QStringLiteral("countries"), allocationCard(false));
        }
    }
    refreshHoldings();
}

// Gives one of three cards: a spinner without an overview, a note when the overview has no fund
// profile, and otherwise the tiles.
QWidget *FundCardColumn::factsCard() const
{
    const QString title = QStringLiteral("Fund facts");
    if (!_controller.overview())
        return placeholder(title, kFactsIcon);
    const std::optional<FundInfo> &info = _controller.overview()->info;
    if (!info)
        return new SectionCard(title,
            quietNote(QStringLiteral("No fund profile on file yet. Expense ratio, net assets and "
                                     "NAV appear once the sponsor data has been loaded.")),
            {.icon = kFactsIcon, .padding = kFundCardPadding});
    const qint64 pageCount = _controller.holdingsCount();
    // The profile's own count wins, even when it is 0. Without it the controller's count is used
    // if positive, so a missing profile count and 40 from the controller show "40"; with neither,
    // a dash is shown.
    const QString count = info->holdingsCount ? QString::number(*info->holdingsCount)
        : pageCount > 0                       ? QString::number(pageCount)
                                              : QStringLiteral("—");
    const QString age = fundAge(info->inceptionDate, QDate::currentDate());
    // Blanks the caption of a missing figure, so that no unit stands under a value that is not
    // known.
    const auto when = [](bool known, const QString &text) { return known ? text : QString(); };
    QList<QWidget *> tiles {
        factTile(QStringLiteral("Expense ratio"), formatExpenseRatio(info->expenseRatio),
            when(info->expenseRatio.has_value(), QStringLiteral("per year"))),
        factTile(QStringLiteral("Net assets"), formatAum(info->assetsUnderManagement),
            when(info->assetsUnderManagement.has_value(), QStringLiteral("under management"))),
        factTile(QStringLiteral("NAV"), formatPrice(info->nav),
            when(info->nav.has_value(), info->navCurrency.value_or(QStringLiteral("per share")))),
        factTile(QStringLiteral("Holdings"), count, QStringLiteral("positions")),
        factTile(QStringLiteral("Average volume"), compact(info->avgVolume),
            when(info->avgVolume.has_value(), QStringLiteral("shares a day"))),
        factTile(QStringLiteral("Inception"), formatFundDate(info->inceptionDate), age),
    };
    // fundFactsColumns() gives 2, 3 or 6 columns. Each divides the six tiles evenly, so adding or
    // removing a tile would leave a row partly filled at some widths.
    auto *grid = new TileRows(tiles, fundFactsColumns, 12);
    grid->setObjectName(QStringLiteral("fund-facts"));
    return new SectionCard(title, grid,
        {.subtitle = QStringLiteral("What it costs, how big it is, how long it has traded"),
            .icon = kFactsIcon,
            .padding = kFundCardPadding});
}

QWidget *FundCardColumn::aboutCard() const
{
    const QString title = QStringLiteral("About the fund");
    if (!_controller.overview())
        return placeholder(title, kAboutIcon);
    const std::optional<FundInfo> &info = _controller.overview()->info;
    QList<CompanyFact> facts;
    // Facts without a value are left out, so the list has no blank rows for them.
    const auto fact = [&facts](const char *label, const std::optional<QString> &value) {
        if (value)
            facts.append({QString::fromLatin1(label), value});
    };
    QString description;
    if (info) {
        fact("Issuer", info->etfCompany);
        fact("Asset class", info->assetClass);
        fact("Domicile", info->domicile);
        fact("Website", info->website);
        // The check is needed because formatFundDate() yields text, which would always count as a
        // present value and add a row for an unknown date.
        if (info->updatedAt)
            fact("Data as of", formatFundDate(info->updatedAt));
        description = info->description.value_or(QString());
    }
    const SectionCardOptions options {.icon = kAboutIcon, .padding = kFundCardPadding};
    // Either a description or a single fact is enough for the real card. A missing profile leaves
    // both empty and so ends here as well.
    if (description.isEmpty() && facts.isEmpty())
        return new SectionCard(
            title, quietNote(QStringLiteral("No description on file for this fund yet.")), options);
    auto *about = new CompanyAbout(description, facts, std::nullopt, title, false, _openWebsite);
    about->setObjectName(QStringLiteral("fund-about"));
    return new SectionCard(title, about, options);
}

QWidget *FundCardColumn::allocationCard(bool sectors) const
{
    const QString title = sectors ? QStringLiteral("Sectors") : QStringLiteral("Countries");
    const char32_t icon = sectors ? kSectorsIcon : kCountriesIcon;
    if (!_controller.overview())
        return placeholder(title, icon);
    // Both branches name lists inside the controller's overview, so this refers to them without
    // copying. The reference is used only while the card is being built.
    const QList<FundAllocation> &entries
        = sectors ? _controller.overview()->sectors : _controller.overview()->countries;
    if (entries.isEmpty())
        return new SectionCard(title,
            quietNote(sectors ? QStringLiteral("No sector breakdown on file for this fund.")
                              : QStringLiteral("No country breakdown on file for this fund.")),
            {.icon = icon, .padding = kFundCardPadding});
    auto *list = new FundAllocationList(entries);
    list->setObjectName(
        sectors ? QStringLiteral("fund-sectors") : QStringLiteral("fund-countries"));
    return new SectionCard(title, list,
        {.subtitle = sectors ? QStringLiteral("Share of the fund by sector")
                             : QStringLiteral("Share of the fund by country"),
            .icon = icon,
            .padding = kFundCardPadding});
}

// Updates the body on each call but rebuilds the surrounding card only when _holdingsFrameKey
// changes, so loading another page need not recreate the table.
void FundCardColumn::refreshHoldings()
{
    const FundScreenController &c = _controller;
    const QString title = QStringLiteral("Holdings");
    if (!c.overview() || c.holdings().isEmpty()) {
        // These two keys cannot equal the key of a filled card, which contains a '|'.
        const QString key = c.overview() ? QStringLiteral("empty") : QStringLiteral("loading");
        if (key == _holdingsFrameKey)
            return;
        _holdingsFrameKey = key;
        // The lower-cased title doubles as the section id "holdings"; rewording the title would
        // break the lookup in place().
        place(title.toLower(),
            c.overview() ? new SectionCard(title,
                quietNote(QStringLiteral("No holdings on file for this fund yet. They appear "
                                         "once the sponsor has published a portfolio.")),
                {.icon = kHoldingsIcon, .padding = kFundCardPadding})
                         : placeholder(title, kHoldingsIcon));
        return;
    }
    // Built on the first non-empty list and then reused, so the button is connected only once.
    // Until then _table is null, and holdingsTable() returns null.
    if (!_holdingsBody) {
        _holdingsBody = new QWidget;
        _holdingsBody->setObjectName(QStringLiteral("fund-holdings-body"));
        auto *column = new QVBoxLayout(_holdingsBody);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        _strip = new FundCompositionStrip;
        auto *stripBox = new QVBoxLayout;
        stripBox->setContentsMargins(10, 10, 10, 6);
        stripBox->addWidget(_strip);
        column->addLayout(stripBox);
        _table = new FundHoldingsTable(_onOpenSymbol);
        column->addWidget(_table);
        _holdingsError = new StyledText({}, {12}, &negative);
        _holdingsError->setObjectName(QStringLiteral("fund-holdings-error"));
        _holdingsError->setMaxLines(4);
        _holdingsError->setContentsMargins(10, 12, 10, 0);
        column->addWidget(_holdingsError);
        _showMore = new KitButton(KitButton::Kind::outlined, QString());
        _showMore->setObjectName(QStringLiteral("fund-show-more"));
        _showMore->setBorderColor(&line);
        connect(
            _showMore, &QAbstractButton::clicked, this, [this] { _controller.loadMoreHoldings(); });
        auto *buttonBox = new QHBoxLayout;
        buttonBox->setContentsMargins(10, 10, 10, 10);
        buttonBox->addWidget(_showMore);
        buttonBox->addStretch(1);
        column->addLayout(buttonBox);
        column->addSpacing(8);
    }
    _strip->setHoldings(c.holdings());
    // The epoch lets the table tell a further page of the same list, which it appends, from a new
    // list, which replaces its rows.
    _table->setHoldings(c.holdings(), c.holdingsEpoch());
    _holdingsError->setVisible(c.holdingsError().has_value());
    _holdingsError->setText(
        QStringLiteral("Could not load more holdings. ") + c.holdingsError().value_or(QString()));
    // With 500 positions and 50 loaded, 450 remain. During a load the button stays visible but
    // disabled, which blocks a second request from a click.
    const qint64 remaining = c.holdingsCount() - c.holdings().size();
    _showMore->setVisible(remaining > 0 || c.loadingMore());
    _showMore->setEnabled(!c.loadingMore());
    _showMore->setBusy(c.loadingMore());
    _showMore->setText(c.loadingMore() ? QStringLiteral("Loading…") : fundShowMoreLabel(remaining));
    if (!c.loadingMore())
        _showMore->setGlyph(0xE5CF, 16);

    // The branches differ in type, so the conditional produces a temporary optional, and binding
    // it to this reference keeps it alive until the method ends.
    const std::optional<QDateTime> &asOf
        = c.overview()->info ? c.overview()->info->updatedAt : std::nullopt;
    const QString subtitle = fundHoldingsSubtitle(c.holdingsCount(), c.holdings());
    // The final digit records whether a date exists, so the "As of" label appears or goes even if
    // the formatted text alone would not differ.
    const QString key = subtitle + u'|' + formatFundDate(asOf) + (asOf ? u'1' : u'0');
    if (key == _holdingsFrameKey)
        return;
    _holdingsFrameKey = key;
    QWidget *trailing = asOf ? label(QStringLiteral("As of ") + formatFundDate(asOf)) : nullptr;
    // The argument is evaluated first: the new card receives the body before place() deletes the
    // old frame.
    place(title.toLower(),
        new SectionCard(title, _holdingsBody,
            {.subtitle = subtitle,
                .icon = kHoldingsIcon,
                .trailing = trailing,
                .padding = {0, 0, 0, 0}}));
    // place() may have hidden the body explicitly on an earlier change of card, and such a widget
    // does not reappear with its new parent.
    _holdingsBody->show();
}

} // namespace orvex

#include "moc_fund_card_column.cpp"
