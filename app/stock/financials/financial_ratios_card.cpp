/*
 * Draws the ratios card from the controller's state and sends clicks back to it. Widgets are not
 * updated in place: each changed() signal runs refresh(), which builds a new header, controls bar
 * and body and swaps the result in for the old card. Tabs, year chips, the year dropdown and the
 * retry button call the controller, whose next signal brings the new look. The body shows a
 * progress ring, an error, an empty message or the tables, depending on what the controller holds.
 */
#include "app/stock/financials/financial_ratios.h"

#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_icons.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/compact_table.h"
#include "app/ui/flow_layout.h"
#include "app/ui/framed_group.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>

namespace orvex {

namespace {

// A framed strip on `paper` holding tappable items; the chosen one sits on `surface` in accent.
QWidget *strip(const QString &name, int minHeight)
{
    auto *box = new FramedGroup(&paper, 6);
    box->setObjectName(name);
    box->setMinimumHeight(minHeight);
    return box;
}

// Whether the item looks chosen is fixed here; a click does not restyle it, the next refresh()
// builds a new one. Items that are not chosen get a text colour alone, which lets the strip behind
// them show through.
KitButton *choice(const QString &text, const QString &key, bool on)
{
    auto *button = new KitButton(KitButton::Kind::text, text);
    button->setObjectName(key);
    button->setFixedButtonHeight(22);
    if (on)
        button->setColors(&surface, &accent);
    else
        button->setForeground(&muted);
    return button;
}

QWidget *ratioTable(const QList<RatioRow> &rows)
{
    // The cells of each row below must follow the order of these columns.
    const QList<CompactColumn> columns {{QStringLiteral("Metric"), std::nullopt, 4},
        {QStringLiteral("Value"), 72, 1, true}, {QStringLiteral("Basis"), std::nullopt, 5}};
    QList<CompactTableRow> lines;
    // Row object names carry the label unchanged rather than its slug, as in "ratios-row-P/E
    // Ratio", so renaming a label renames its row as well.
    for (const RatioRow &row : rows)
        lines.append({{CompactTable::text(row.label, {.maxLines = 3}),
                          CompactTable::text(row.value, {.numeric = true, .strong = true}),
                          CompactTable::text(row.basis, {.color = &muted, .maxLines = 3})},
            QStringLiteral("ratios-row-") + row.label});
    return new CompactTable(columns, lines);
}

// Adding the child to the layout makes the new box its parent, so callers can pass a freshly
// created widget and need not keep it.
QWidget *padded(QWidget *child, int vertical)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, vertical, 0, vertical);
    column->addWidget(child, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

FinancialRatiosCard::FinancialRatiosCard(
    const StockCardContext &context, const QString &symbol, QWidget *parent)
    : QWidget(parent), _ratios(new FinancialRatiosController(context.api, symbol, this))
{
    setObjectName(QStringLiteral("financial-ratios-card"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // Connected before the first load so that no signal from it is missed. Until a signal arrives
    // there is no card, as refresh() is what creates it.
    connect(_ratios, &FinancialRatiosController::changed, this, &FinancialRatiosCard::refresh);
    _ratios->load();
}

// Tabs are present in every state, so a section can be chosen while loading or after an error. The
// year row depends on data being held.
QWidget *FinancialRatiosCard::controlsBar()
{
    const FinancialRatiosController &c = *_ratios;
    auto *bar = new QWidget;
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *tabs = strip(QStringLiteral("ratios-tabs"), 28);
    auto *tabFlow = new FlowLayout(tabs, 0, 2);
    tabFlow->setContentsMargins(2, 2, 2, 2);
    for (const QString &section : ratios::sections()) {
        auto *tab = choice(
            section, QStringLiteral("ratios-tab-") + ratios::slug(section), section == c.section());
        // The section is captured by value, so the handler keeps its own copy after this loop has
        // ended.
        connect(tab, &QAbstractButton::clicked, this,
            [this, section] { _ratios->chooseSection(section); });
        tabFlow->addWidget(tab);
    }
    column->addWidget(tabs);
    // Without data the list is empty and the whole year row, label included, is left out.
    const QStringList years = c.data() ? c.data()->availableYears() : QStringList {};
    if (!years.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(new StyledText(QStringLiteral("Fiscal Year: "), {11, 600}, &muted));
        auto *chips = strip(QStringLiteral("ratios-years"), 28);
        auto *chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(2, 2, 2, 2);
        chipRow->setSpacing(0);
        // At most five chips are made, and a shorter list is used whole. With seven years, the
        // last two can be reached through the dropdown in the card's header.
        for (const QString &year : years.mid(0, 5)) {
            // If the selected year lies beyond the first five, no chip is highlighted.
            auto *chip
                = choice(year, QStringLiteral("ratios-year-") + year, year == c.selectedYear());
            connect(
                chip, &QAbstractButton::clicked, this, [this, year] { _ratios->chooseYear(year); });
            chipRow->addWidget(chip);
        }
        row->addWidget(chips);
        row->addStretch(1);
        column->addLayout(row);
    }
    return bar;
}

// The order of the checks sets which state wins. Loading comes first, so a reload shows the ring
// even if earlier data is still held, and an error likewise hides such data.
QWidget *FinancialRatiosCard::stateBody()
{
    const FinancialRatiosController &c = *_ratios;
    if (c.loading())
        return padded(new ProgressRing(24, 2, &accent), 24);
    if (c.error()) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("ratios-error"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(0);
        column->addWidget(new IconGlyph(stockIcon(0xF752), 28, &negative), 0, Qt::AlignHCenter);
        column->addSpacing(8);
        auto *text = new StyledText(*c.error(), {13, 400}, &muted);
        text->setAlignment(Qt::AlignCenter);
        text->setMaxLines(3);
        column->addWidget(text);
        column->addSpacing(12);
        auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("ratios-retry"));
        // Called without a year, load() asks again for the selected one: if choosing 2022 failed,
        // Retry requests 2022. chooseYear() would return early here, since that year is already
        // selected.
        connect(retry, &QAbstractButton::clicked, this, [this] { _ratios->load(); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        return box;
    }
    // Covers both no answer at all and an answer without a ratios record. Past this point both can
    // be dereferenced.
    if (!c.data() || !c.data()->ratios()) {
        auto *text = new StyledText(
            QStringLiteral("No financial ratios data available for %1.").arg(c.symbol()), {13, 400},
            &muted);
        text->setObjectName(QStringLiteral("ratios-empty"));
        return padded(text, 24);
    }
    const FinancialRatiosRecord &record = *c.data()->ratios();
    // Every section but "All" is itself a group name and can go straight to rows().
    if (c.section() != QLatin1String("All"))
        return ratioTable(ratios::rows(c.section(), record));
    auto *all = new QWidget;
    auto *column = new QVBoxLayout(all);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Each group gets its own table under its heading. The tab label selects the rows, while the
    // heading is just for display.
    for (const auto &[group, heading] : ratios::groups()) {
        column->addSpacing(10);
        column->addWidget(new StyledText(heading.toUpper(), {11, 700, 0.6}, &muted));
        column->addSpacing(8);
        column->addWidget(ratioTable(ratios::rows(group, record)));
    }
    return all;
}

// Reads everything from the controller anew, so the parts of the card agree with each other.
// Anything kept in a widget of the old card is lost; state that must outlive a redraw belongs in
// the controller.
void FinancialRatiosCard::refresh()
{
    const FinancialRatiosController &c = *_ratios;
    const std::optional<QString> &year = c.selectedYear();
    SectionCardOptions options {
        .subtitle = year
            ? QStringLiteral("Fiscal Year ") + *year
            : QStringLiteral("Valuation, profitability, liquidity, and solvency ratios"),
        .icon = stockIcon(0xF0099),
        .padding = {10, 10, 10, 10},
    };
    // Before a year is known there is no badge, and the subtitle describes the card in general
    // instead.
    if (year) {
        auto *badge = new StyledText(QStringLiteral("FY ") + *year, {10.5, 600}, &accent);
        badge->setObjectName(QStringLiteral("ratios-badge"));
        badge->setContentsMargins(6, 2, 6, 2);
        // Qt fills a widget with its palette's Window colour when this is set, which is how the
        // tint set below becomes visible.
        badge->setAutoFillBackground(true);
        QPalette tinted = badge->palette();
        tinted.setColor(QPalette::Window, faintTeal());
        badge->setPalette(tinted);
        options.badge = badge;
    }
    const QStringList years = c.data() ? c.data()->availableYears() : QStringList {};
    if (!years.isEmpty()) {
        QList<CompactDropdownItem> items;
        // Unlike the chips, the dropdown offers every available year. The item value is the bare
        // year that chooseYear() expects; "FY " is added to the visible text alone.
        for (const QString &y : years)
            items.append({QStringLiteral("ratios-year-option-") + y, QStringLiteral("FY ") + y, y});
        auto *box = strip(QStringLiteral("ratios-year-box"), 28);
        box->setFixedHeight(28);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(8, 0, 8, 0);
        // The preselected value must be one of the items. If the selected year is unset or not in
        // the list, the first is used: with 2024 and 2023 on offer and 2019 selected, the box
        // shows 2024. first() is valid because the list is not empty here.
        auto *dropdown = new CompactDropdown(items,
            QVariant(year && years.contains(*year) ? *year : years.first()),
            [this](const QVariant &value) {
                // An invalid value carries no year and is ignored. Picking the current year again
                // is harmless, as chooseYear() returns at once.
                if (value.isValid())
                    _ratios->chooseYear(value.toString());
            },
            {.style = TextStyle {12, 600}});
        dropdown->setObjectName(QStringLiteral("ratios-year-select"));
        row->addWidget(dropdown);
        options.trailing = box;
    }
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(controlsBar());
    column->addWidget(stateBody());
    // The swap comes last, when the new card is complete, so the old one stays in place while its
    // successor is being built.
    swapCard(this, _card, new SectionCard(QStringLiteral("Financial Ratios"), body, options));
}

} // namespace orvex
