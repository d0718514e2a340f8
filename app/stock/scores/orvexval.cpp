/*
 * Builds the valuation card's widgets from the controller's state and rebuilds them on each change
 * signal. The constructor connects that signal and then starts the first fetch; refresh makes a
 * new card around whatever body returns and swaps it for the old one. The body is a loading,
 * error, unavailable or available view, and the available one stacks a section for each part of
 * the valuation that is present. Buttons never alter widgets themselves: they call the controller,
 * whose signal leads back to refresh. Anything that must survive a rebuild therefore belongs in
 * the controller, not in a section.
 */
#include "app/stock/scores/orvexval.h"

#include "app/core/orvex_api.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/shared/card_tone.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_icons.h"
#include "app/stock/scores/orvexval_widgets.h"
#include "app/ui/compact_table.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>

#include <cmath>

namespace orvex {

using namespace orvexval;

namespace {

// Returns the palette function itself, not a colour, because the text widgets and table cells here
// take a getter. Muted leaves the switch by break, so the return below it serves both that tone
// and any value outside the enumerators.
ColorGetter toneColor(Tone tone)
{
    switch (tone) {
    case Tone::positive:
        return &positive;
    case Tone::negative:
        return &negative;
    case Tone::warning:
        return &warningAmber;
    case Tone::muted:
        break;
    }
    return &muted;
}

// Secondary text of the card. The limit of six lines bounds how far a long server message or
// warning can stretch the card; callers that want centred text set the alignment on the returned
// label.
StyledText *small(const QString &text, ColorGetter color = &muted, int weight = 400)
{
    auto *label = new StyledText(text, {12, weight}, color);
    label->setMaxLines(6);
    return label;
}

StyledText *sectionTitle(const QString &text)
{
    return new StyledText(text, {12, 600, 0, 16.0 / 12}, &ink);
}

// Puts a child in a tone box. The box's own padding is left empty and one pixel of margin is set
// instead, so the child comes close to the edge without covering it. With an empty key the box
// gets no object name.
QWidget *framed(QWidget *child, const QString &key = {})
{
    auto *box = new ToneBox({.padding = {}});
    if (!key.isEmpty())
        box->setObjectName(key);
    box->column()->setContentsMargins(1, 1, 1, 1);
    box->column()->addWidget(child);
    return box;
}

// A column of widgets, each after `gaps[i]` pixels.
QVBoxLayout *plainColumn(QWidget *host, int top = 0, int bottom = 0)
{
    // Passing the host to the layout installs it there, so widgets added to the column become the
    // host's children. Spacing is zero because callers add each gap themselves with addSpacing.
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, top, 0, bottom);
    column->setSpacing(0);
    return column;
}

} // namespace

// The card keeps a reference to the context's api, which must outlive it. The controller is
// created as a child of the card and is destroyed with it.
OrvexValCard::OrvexValCard(const StockCardContext &context, const QString &symbol, QWidget *parent)
    : QWidget(parent),
      _api(context.api),
      _valuation(new OrvexValController(context.api, symbol, context.onValuation, this))
{
    setObjectName(QStringLiteral("orvexval-card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No card is built here directly: the first one comes with the first changed signal. The
    // connection must therefore stand before fetch, or a signal sent during that call would be
    // lost.
    connect(_valuation, &OrvexValController::changed, this, &OrvexValCard::refresh);
    _valuation->fetch();
}

// Builds a whole new card each time instead of updating the old one. This keeps the sections free
// of update logic, at the price that a widget pointer from an earlier refresh must not be kept.
void OrvexValCard::refresh()
{
    const auto &data = _valuation->data();
    // The regime and date are read only when a valuation is held and says it is available; in the
    // loading, error and unavailable states the fixed description stands in their place.
    SectionCardOptions options {
        .subtitle = data && data->isAvailable()
            ? titled(data->regime) + QStringLiteral(" regime · as of ") + data->asOf
            : QStringLiteral("Intrinsic value, expectations and scenarios"),
        .icon = stockIcon(61200),
        .padding = {10, 10, 10, 10},
    };
    auto *card = new SectionCard(QStringLiteral("OrvexVal"), body(), options);
    // Wrapped lines of a narrow card need more height than its hint at the preferred width.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The new card is complete before it takes the old one's place. On the first refresh _card is
    // still null, so there is nothing to replace.
    swapCard(this, _card, card);
}

// Chooses the view, and the order of the tests is the order of priority: loading hides an error,
// and an error hides a valuation that may still be held.
QWidget *OrvexValCard::body()
{
    const OrvexValController &c = *_valuation;
    if (c.loading()) {
        auto *box = new QWidget;
        auto *column = plainColumn(box, 24, 24);
        column->addWidget(new ProgressRing(24, 2, &accent), 0, Qt::AlignCenter);
        return box;
    }
    if (c.error())
        return errorBody(*c.error());
    // Two cases share this view: no valuation at all, and an answer that reports itself as not
    // available. Past this test the data can be dereferenced.
    if (!c.data() || !c.data()->isAvailable())
        return unavailableBody();
    return availableBody(*c.data());
}

// Shows a fixed title and, when the server gave one, its message below. A failure without a
// message leaves the title and the retry button.
QWidget *OrvexValCard::errorBody(const OrvexValFailure &failure)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orvexval-error"));
    auto *column = plainColumn(box, 12, 12);
    auto *title = new StyledText(QStringLiteral("Unable to load OrvexVal."), {13, 400}, &muted);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (failure.apiMessage) {
        auto *message = small(*failure.apiMessage);
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
    }
    column->addSpacing(8);
    auto *retry = new KitButton(KitButton::Kind::text, QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("orvexval-retry"));
    // Fetches with reset, which loads in clear mode instead of behind a held valuation. The
    // overrides are kept, so the same request is made again.
    connect(retry, &QAbstractButton::clicked, this, [this] { _valuation->fetch(true); });
    column->addWidget(retry, 0, Qt::AlignCenter);
    return box;
}

// Offers the way out that fits the cause. It must cope with a controller that holds no data,
// because body also comes here in that case.
QWidget *OrvexValCard::unavailableBody()
{
    const OrvexValController &c = *_valuation;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orvexval-unavailable"));
    auto *column = plainColumn(box, 12, 12);
    // Trims and upper-cases the symbol for display, so \" abc \" reads as ABC; the controller's
    // own symbol stays as it was given.
    auto *title = new StyledText(QStringLiteral("No OrvexVal valuation is available for ")
            + c.symbol().trimmed().toUpper() + QStringLiteral(" right now."),
        {13, 400}, &muted);
    title->setMaxLines(3);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (c.data() && !c.data()->error.isEmpty()) {
        column->addSpacing(4);
        auto *reason = small(c.data()->error);
        reason->setAlignment(Qt::AlignCenter);
        column->addWidget(reason);
    }
    column->addSpacing(8);
    // A plain retry would send the same overrides again, and this view has no sliders to change
    // them with. When there are any, the button clears them instead, and resetDrivers fetches by
    // itself.
    const bool reset = !c.overrides().isEmpty();
    auto *action = new KitButton(
        KitButton::Kind::text, reset ? QStringLiteral("Reset drivers") : QStringLiteral("Retry"));
    action->setObjectName(
        reset ? QStringLiteral("orvexval-reset-drivers") : QStringLiteral("orvexval-retry"));
    // The flag is captured by value, so the click does what the button's label says even if the
    // overrides have changed since it was built.
    connect(action, &QAbstractButton::clicked, this, [this, reset] {
        if (reset)
            _valuation->resetDrivers();
        else
            _valuation->fetch(true);
    });
    column->addWidget(action, 0, Qt::AlignCenter);
    return box;
}

// Collects the sections first and lays them out afterwards, so that optional ones can be left out
// without leaving a double gap. The data belongs to the controller and a later load may replace
// it, so a section's click or slider handler must not hold a reference to it.
QWidget *OrvexValCard::availableBody(const OrvexValData &data)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orvexval-available"));
    auto *column = plainColumn(box);
    QList<QWidget *> sections {scenarios(data)};
    if (data.lookThrough)
        sections.append(lookThrough(data, *data.lookThrough));
    if (data.expectations)
        sections.append(expectations(*data.expectations));
    // The AI panel depends on what the api allows this user, not on the valuation, so it can be
    // missing while every other section is there.
    if (_api.canUsePanels())
        sections.append(aiCheckPanel());
    if (!data.schedule.isEmpty())
        sections.append(breakdown(data));
    if (!data.controls.isEmpty())
        sections.append(drivers(data));
    for (QWidget *section : sections) {
        // The gap goes before a section and is skipped for the first: three sections get two gaps
        // of 12, with none at the top or bottom.
        if (column->count() > 0)
            column->addSpacing(12);
        column->addWidget(section);
    }
    for (const QString &warning : data.warnings) {
        column->addSpacing(6);
        column->addWidget(small(warning));
    }
    return box;
}

// Shows the three fair values twice, as a bar when a range can be formed and as a table in any
// case. The table passes missing values on as empty optionals, so its rows stay the same whatever
// the valuation lacks.
QWidget *OrvexValCard::scenarios(const OrvexValData &data)
{
    auto *box = new QWidget;
    auto *column = plainColumn(box);
    // Bear and bull are dereferenced inside this branch, here and in rangeLegend, so it relies on
    // RangeBar::of giving a range only when both are present.
    if (const auto range = RangeBar::of(data.bear, data.bull, data.currentPrice)) {
        column->addWidget(
            new ScenarioRangeBar(*range, *data.bear, *data.bull, data.base, data.currentPrice));
        column->addSpacing(4);
        column->addWidget(rangeLegend(data));
    }
    column->addSpacing(8);
    const QList<CompactColumn> columns {{QStringLiteral("Scenario"), std::nullopt, 1},
        {QStringLiteral("Fair value"), 96, 1, true}, {QStringLiteral("Vs price"), 72, 1, true}};
    QList<CompactTableRow> rows;
    // Adds one row. The label does three jobs: it is the first cell, it makes the Base row strong,
    // and in lower case it ends the row's key, so \"Bear\" gives orvexval-scenario-bear. Changing
    // a label changes that key too.
    const auto scenario = [&](const QString &label, std::optional<double> value) {
        rows.append(
            {{CompactTable::text(label, {.strong = label == QLatin1String("Base")}),
                 CompactTable::text(money(value), {.numeric = true, .strong = true}),
                 CompactTable::text(vsPrice(value, data.currentPrice),
                     {.color = toneColor(vsTone(value, data.currentPrice)), .numeric = true})},
                QStringLiteral("orvexval-scenario-") + label.toLower()});
    };
    scenario(QStringLiteral("Bear"), data.bear);
    scenario(QStringLiteral("Base"), data.base);
    scenario(QStringLiteral("Bull"), data.bull);
    // The margin row uses the three columns in its own way: a caption where the scenario name
    // stands, the words \"Margin of Safety\" under fair value, and the percentage under the price
    // comparison.
    rows.append({{CompactTable::text(marginCaption(data), {.color = &muted}),
                     CompactTable::text(
                         QStringLiteral("Margin of Safety"), {.color = &muted, .numeric = true}),
                     CompactTable::text(signedPct(data.marginOfSafety),
                         {.color = toneColor(marginTone(data.marginOfSafety)),
                             .numeric = true,
                             .strong = true})},
        QStringLiteral("orvexval-margin-of-safety")});
    column->addWidget(
        framed(new CompactTable(columns, rows), QStringLiteral("orvexval-scenarios")));
    if (!data.scaleUpNote.isEmpty()) {
        column->addSpacing(6);
        auto *note = new ToneBox({});
        note->setObjectName(QStringLiteral("orvexval-scale-up-note"));
        note->column()->addWidget(
            small(QStringLiteral("Value depends on reaching scale margins"), &ink, 600));
        note->column()->addSpacing(4);
        note->column()->addWidget(small(data.scaleUpNote));
        column->addWidget(note);
    }
    column->addSpacing(6);
    column->addWidget(
        small(QStringLiteral("Bear and Bull are the stress envelope of the base, "
                             "down and up risk states; they are not probabilities.")));
    return box;
}

// Explains the marks on the range bar. Call it only when bear and bull are both present, as
// scenarios does, because the price entry dereferences them.
QWidget *OrvexValCard::rangeLegend(const OrvexValData &data)
{
    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("orvexval-range-legend"));
    auto *flow = new FlowLayout(legend, 8, 2);
    // Wraps a swatch and its text in one widget, so the flow layout breaks lines between entries
    // and never parts a mark from its words. The key names the entry when one is given.
    const auto item
        = [&](Swatch *swatch, const QString &text, ColorGetter color, const QString &key = {}) {
              auto *entry = new QWidget;
              if (!key.isEmpty())
                  entry->setObjectName(key);
              auto *row = new QHBoxLayout(entry);
              row->setContentsMargins(0, 0, 0, 0);
              row->setSpacing(2);
              row->addWidget(swatch);
              row->addWidget(new StyledText(text, {12, 400, 0, 16.0 / 12}, color));
              flow->addWidget(entry);
          };
    item(new Swatch({6, 4}, &accent, 0.35),
        QStringLiteral("Bear ") + money(data.bear) + QStringLiteral(" – Bull ") + money(data.bull),
        &muted);
    if (data.base)
        item(new Swatch({2, 6}, &accent), QStringLiteral("Base ") + money(data.base), &muted);
    if (data.currentPrice)
        item(new Swatch({2, 6}, &ink), priceLegend(*data.currentPrice, *data.bear, *data.bull),
            &ink, QStringLiteral("orvexval-range-legend-price"));
    return legend;
}

// Spells out a value derived from a holding in another company as a sum the reader can follow,
// then names the price and the filing it rests on.
QWidget *OrvexValCard::lookThrough(const OrvexValData &data, const OrvexValLookThrough &look)
{
    auto *box = new ToneBox({});
    box->setObjectName(QStringLiteral("orvexval-look-through"));
    box->column()->addWidget(
        small(QStringLiteral("Valued through ") + look.subsidiarySymbol, &ink, 600));
    box->column()->addSpacing(4);
    // Cash less debt, per share of the parent: cash of 500, debt of 200 and 100 shares give 3. It
    // turns negative when debt exceeds cash, and the line below adds it with its sign.
    const double netCash = (look.parentCash - look.parentDebt) / look.parentShares;
    // Units per share times value per unit, less the tax haircut, plus net cash. With 0.5 units at
    // 40, a haircut of 0.25 and net cash of 3 that is 0.5 × 40 × 0.75 + 3 = 18. The haircut is
    // rounded to a whole percent, so 0.217 shows as 22%. The result is the valuation's own base
    // figure, not a product of the rounded numbers shown, so the two can differ slightly.
    box->column()->addWidget(small(fixedDecimal(look.unitsPerShare, 4) + QStringLiteral(" × ")
            + money(look.subsidiaryValuePerUnit) + QStringLiteral(" × (1 − ")
            + QString::number(std::lround(look.taxHaircutRate * 100)) + QStringLiteral("%) + ")
            + money(netCash) + QStringLiteral(" = ") + money(data.base),
        &ink));
    box->column()->addSpacing(4);
    auto *source = small(look.subsidiarySymbol + QStringLiteral(" price ")
        + money(look.subsidiaryPrice) + QStringLiteral(" · ") + data.symbol
        + QStringLiteral(" 10-K balance sheet ") + look.filingDate);
    source->setObjectName(QStringLiteral("orvexval-look-through-source"));
    box->column()->addWidget(source);
    return box;
}

QWidget *OrvexValCard::expectations(const OrvexValExpectations &e)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orvexval-expectations"));
    auto *column = plainColumn(box);
    column->addWidget(sectionTitle(QStringLiteral("What You Have to Believe")));
    column->addSpacing(6);
    const QList<CompactColumn> columns {{QStringLiteral("Driver"), std::nullopt, 3},
        {QStringLiteral("Price implies"), std::nullopt, 2, true},
        {QStringLiteral("v3 base"), std::nullopt, 2, true}};
    // One driver per row, with the value implied by the price in strong type and the model's base
    // value muted beside it. Either may be absent and is passed on to pct as an empty optional.
    const auto row
        = [](const QString &label, std::optional<double> implied, std::optional<double> base) {
              return CompactTableRow {{CompactTable::text(label),
                  CompactTable::text(pct(implied), {.numeric = true, .strong = true}),
                  CompactTable::text(pct(base), {.color = &muted, .numeric = true})}};
          };
    column->addWidget(framed(new CompactTable(columns,
        {row(QStringLiteral("Growth"), e.marketImpliedGrowth, e.baseGrowth),
            row(QStringLiteral("Profitability"), e.marketImpliedMargin, e.baseProfitability)})));
    // The percentage and the basis points are separate fields. The sentence depends on the first;
    // the second is rounded to a whole number, so 182.4 shows as 182, and counts as 0 when absent.
    if (e.expectationsGap) {
        column->addSpacing(6);
        column->addWidget(small(QStringLiteral("Expectations gap ") + signedPct(e.expectationsGap)
                + QStringLiteral(" (")
                + QString::number(e.expectationsGapBps ? std::lround(*e.expectationsGapBps) : 0)
                + QStringLiteral(" bps) of growth versus the base case."),
            &ink));
    }
    if (!e.summary.isEmpty()) {
        column->addSpacing(4);
        column->addWidget(small(e.summary));
    }
    return box;
}

// Shows the yearly schedule in the shape its kind calls for. Operating and financial are matched
// exactly; any other kind falls through to the single column per share.
QWidget *OrvexValCard::breakdown(const OrvexValData &data)
{
    const bool operating = data.scheduleKind == QLatin1String("operating");
    const bool financial = data.scheduleKind == QLatin1String("financial");
    QList<CompactColumn> columns {{QStringLiteral("Year"), 48}};
    // These headings and the cells built for each year below must agree in number and order: five
    // for operating, two for financial, one otherwise. A column added here needs its cell there.
    const QStringList labels = operating
        ? QStringList {QStringLiteral("NOPAT"), QStringLiteral("Reinvestment"),
            QStringLiteral("Invested capital"), QStringLiteral("ROIC"), QStringLiteral("EVA")}
        : financial ? QStringList {QStringLiteral("ROTCE"), QStringLiteral("Residual income")}
                    : QStringList {QStringLiteral("AFFO / share")};
    for (const QString &label : labels)
        columns.append({label, std::nullopt, 1, true});
    QList<CompactTableRow> rows;
    for (const OrvexValScheduleRow &year : data.schedule) {
        QStringList cells;
        if (operating)
            cells = {compact(year.nopat), compact(year.reinvestment),
                compact(year.closingInvestedCapital), pct(year.roic), compact(year.eva)};
        else if (financial)
            cells = {pct(year.rotce),
                year.residualIncome ? fixedDecimal(*year.residualIncome, 2) : missingFigure()};
        else
            cells = {money(year.affoPerShare)};
        // The year is the first cell, matching the Year column put in before the labels, so a row
        // always has one widget more than there are labels.
        QList<QWidget *> widgets {
            CompactTable::text(QString::number(year.year), {.color = &muted})};
        for (const QString &cell : cells)
            widgets.append(CompactTable::text(cell, {.color = &ink, .numeric = true}));
        rows.append({widgets});
    }
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orvexval-breakdown"));
    auto *column = plainColumn(box);
    column->addWidget(
        sectionTitle(operating ? QStringLiteral("Economic profit and reinvestment (DCF = EVA)")
                               : QStringLiteral("Residual income schedule")));
    column->addSpacing(6);
    column->addWidget(framed(
        new CompactTable(columns, rows, operating ? std::optional<int>(520) : std::nullopt)));
    // Each note appears only when its figure is present, and the enterprise value note needs both
    // figures. With none of them the footnote row and its gap are left out.
    QStringList notes;
    if (data.roicWaccSpread)
        notes.append(QStringLiteral("Year-1 ROIC less WACC ") + signedPct(data.roicWaccSpread));
    if (data.moatDurationYears)
        notes.append(QStringLiteral("Moat duration ") + fixedDecimal(*data.moatDurationYears, 1)
            + QStringLiteral(" yrs"));
    if (data.discountRate)
        notes.append(QStringLiteral("Discount rate ") + pct(data.discountRate));
    if (data.enterpriseValueDcf && data.enterpriseValueEva)
        notes.append(QStringLiteral("EV by DCF ") + compact(data.enterpriseValueDcf)
            + QStringLiteral(" = EV by EVA ") + compact(data.enterpriseValueEva));
    if (!notes.isEmpty()) {
        column->addSpacing(6);
        auto *footnotes = new QWidget;
        auto *flow = new FlowLayout(footnotes, 16, 4);
        // One line each: the row wraps between notes, never inside one.
        for (const QString &note : notes)
            flow->addWidget(new StyledText(note, {12, 400}, &muted));
        column->addWidget(footnotes);
    }
    return box;
}

} // namespace orvex

#include "moc_orvexval.cpp"
