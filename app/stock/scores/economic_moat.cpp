/*
 * Shows a company's moat analysis as a card that is rebuilt whole whenever its controller reports
 * a change. refresh() puts together a header and either a progress ring or a body, then swaps the
 * new tree in for the old one. The controller's data and the _expanded flag outlive a rebuild, so
 * a poll result doesn't fold an opened card. The free functions at the top build the small pieces,
 * and the toggles come back to refresh() through the event loop.
 */
#include "app/stock/scores/economic_moat.h"

#include "app/shared/card_tone.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_icons.h"
#include "app/stock/scores/economic_moat_tones.h"
#include "app/ui/box_painting.h"
#include "app/ui/compact_table.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QPainter>

namespace orvex {

namespace {

StyledText *sectionLabel(const QString &text)
{
    return new StyledText(text, {11, 700, 0.8}, &muted);
}

// Title block beside the badge from kWideHeader up, above it below that.
class MoatHeader : public QWidget {
public:
    MoatHeader(QWidget *titleBlock, QWidget *badge)
        : _layout(new QBoxLayout(QBoxLayout::TopToBottom, this)), _badge(badge)
    {
        setObjectName(QStringLiteral("moat-header"));
        _layout->setContentsMargins(0, 0, 0, 0);
        _layout->addWidget(titleBlock, 1);
        // The badge is null when there is no usable data; the title block then has the layout to
        // itself.
        if (badge)
            _layout->addWidget(badge);
        // Needed although the layout already has this direction: resizeEvent calls arrange() only
        // on a change, so a header that starts narrow would otherwise miss its spacing of 12 and
        // the badge's left alignment.
        arrange(QBoxLayout::TopToBottom);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const auto direction = width() >= EconomicMoatCard::kWideHeader ? QBoxLayout::LeftToRight
                                                                        : QBoxLayout::TopToBottom;
        // The layout's own direction serves as the current state. Growing from 930 to 940 px does
        // nothing, while shrinking from 930 to 910 px crosses the limit of 920 and rearranges
        // once.
        if (direction != _layout->direction())
            arrange(direction);
    }

private:
    void arrange(QBoxLayout::Direction direction)
    {
        const bool wide = direction == QBoxLayout::LeftToRight;
        _layout->setDirection(direction);
        _layout->setSpacing(wide ? 16 : 12);
        if (_badge)
            _layout->setAlignment(_badge, wide ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft);
    }

    QBoxLayout *_layout;
    QWidget *_badge;
};

QWidget *iconBox()
{
    auto *box = new ToneBox(
        {.fill = &faintTeal, .border = nullptr, .radius = 3, .padding = {6, 6, 6, 6}});
    // Leaves exactly 16 px for the glyph: 28 less the 6 px padding on both sides.
    box->setFixedSize(28, 28);
    box->column()->addWidget(new IconGlyph(stockIcon(62329), 16, &accent), 0, Qt::AlignCenter);
    return box;
}

QWidget *tag(const MoatTone &tone, const QString &key = {})
{
    auto *box = new ToneBox(
        {.fill = tone.tone.background, .border = tone.tone.border, .padding = {7, 3, 7, 3}});
    if (!key.isEmpty())
        box->setObjectName(key);
    box->column()->addWidget(new StyledText(tone.label, {10.5, 700, 0.6}, tone.tone.text));
    // Maximum keeps a layout from stretching the tag beyond its text and padding.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

QWidget *heroBadge(const EconomicMoatData &data)
{
    auto *hero = new QWidget;
    // Wraps the spread under the badge when the header is narrow.
    auto *row = new FlowLayout(hero, 12, 6, Qt::AlignRight);
    const RatingBadge rating = ratingBadge(data.moatRating, data.moatRatingLabel);
    auto *badge = new ToneBox({.fill = rating.background,
        .border = rating.border,
        .radius = 5,
        .padding = {10, 5, 10, 5}});
    badge->setObjectName(QStringLiteral("moat-rating-badge"));
    auto *inside = new QHBoxLayout;
    inside->setSpacing(6);
    inside->addWidget(new StyledText(rating.stars, {11.5, 700, 1.0}, rating.starColor));
    inside->addWidget(new StyledText(rating.title, {11, 700, 0.5}, rating.titleColor));
    badge->column()->addLayout(inside);
    row->addWidget(badge);
    auto *spreadBox = new QWidget;
    auto *spread = new QVBoxLayout(spreadBox);
    spread->setContentsMargins(0, 0, 0, 0);
    spread->setSpacing(1);
    auto *line = new StyledText(spreadLine(data.spreadDisplay), {12.5, 700, -0.2}, &ink);
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spread->addWidget(line);
    // The display texts go in as they are. fromJson gives a missing one a dash, so this line still
    // reads sensibly when either figure is absent.
    auto *versus = new StyledText(QStringLiteral("ROIC ") + data.roic5yDisplay
            + QStringLiteral(" VS ") + data.waccDisplay + QStringLiteral(" WACC"),
        {10.5, 500}, &muted);
    versus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spread->addWidget(versus);
    row->addWidget(spreadBox);
    return hero;
}

} // namespace

EconomicMoatCard::EconomicMoatCard(
    const StockCardContext &context, const QString &symbol, QWidget *parent)
    : QWidget(parent), _moat(new EconomicMoatController(context.api, symbol, {}, this))
{
    setObjectName(QStringLiteral("economic-moat-card"));
    auto *layout = new QVBoxLayout(this);
    // Child widgets paint over their parent, so this margin keeps the outermost pixel free for
    // what paintEvent draws there.
    layout->setContentsMargins(1, 1, 1, 1);
    // Connected before load(), because load() emits changed() before it returns, and that first
    // signal builds the loading view.
    connect(_moat, &EconomicMoatController::changed, this, &EconomicMoatCard::refresh);
    _moat->load();
}

void EconomicMoatCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardDecoration(painter, QRectF(rect()));
}

void EconomicMoatCard::refresh()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *headerRow = new QWidget;
    auto *headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(10, 15, 10, 13);
    headerLayout->addWidget(header());
    column->addWidget(headerRow);
    // load() clears the data before it signals, so the header above the ring shows just the icon
    // and title.
    if (_moat->loading()) {
        auto *wait = new QWidget;
        auto *center = new QVBoxLayout(wait);
        center->setContentsMargins(24, 24, 24, 24);
        center->addWidget(new ProgressRing(24, 2, &accent), 0, Qt::AlignCenter);
        column->addWidget(wait);
    } else {
        column->addWidget(new Hairline);
        auto *padded = new QWidget;
        auto *inner = new QVBoxLayout(padded);
        inner->setContentsMargins(10, 10, 10, 10);
        inner->addWidget(body());
        column->addWidget(padded);
    }
    // The new tree is complete before it replaces the old one. The card keeps no pointer to
    // anything inside the tree, so a rebuild leaves no member to update besides _content.
    swapCard(this, _content, content);
}

QWidget *EconomicMoatCard::header()
{
    const auto &data = _moat->data();
    const bool usable = data && data->hasUsableData();
    auto *titleBlock = new QWidget;
    auto *row = new QHBoxLayout(titleBlock);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(iconBox(), 0, Qt::AlignTop);
    auto *title = new StyledText(QStringLiteral("Economic Moat"), {15, 600, -0.3}, &ink);
    // The trajectory tag, subtitle and rating badge need usable data. While loading, after a
    // failed load or during generation the title stands alone.
    if (!usable) {
        row->addWidget(title, 1);
        return new MoatHeader(titleBlock, nullptr);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QWidget;
    auto *flow = new FlowLayout(titleLine, 8, 4);
    flow->addWidget(title);
    flow->addWidget(tag(trajectoryTone(data->moatTrajectory), QStringLiteral("moat-trajectory")));
    texts->addWidget(titleLine);
    auto *subtitle = new StyledText(
        QStringLiteral("Structural advantages, pricing power, and competitive durability"),
        {11.5, 400}, &muted);
    subtitle->setMaxLines(2);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    return new MoatHeader(titleBlock, heroBadge(*data));
}

// Everything other than usable data without an error ends in the status row: a failed load, an
// analysis still being generated, spent polls or an answer with nothing to show. refresh() calls
// this only once loading is over.
QWidget *EconomicMoatCard::body()
{
    const auto &data = _moat->data();
    if (data && data->hasUsableData() && !_moat->error())
        return usableBody(*data);
    return statusRow();
}

QWidget *EconomicMoatCard::statusRow()
{
    // Icon, colour and text come together from one status derived from the controller, so the row
    // needs no cases of its own.
    const MoatStatus status = moatStatus(*_moat);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("moat-status"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(new IconGlyph(stockIcon(status.icon), 16, status.color), 0, Qt::AlignTop);
    auto *text = new StyledText(status.text, {13, 400}, &muted);
    text->setObjectName(QStringLiteral("moat-status-text"));
    text->setMaxLines(3);
    layout->addWidget(text, 1);
    return row;
}

QWidget *EconomicMoatCard::toggle(const QString &key, bool expand)
{
    auto *button = new KitButton(
        KitButton::Kind::text, expand ? QStringLiteral("Show more") : QStringLiteral("Show less"));
    button->setObjectName(key);
    button->setGlyph(stockIcon(expand ? 63264 : 63263), 14);
    // The rebuild replaces the content that holds this very button, so it is queued to run after
    // the click has been handled. With the card as context object, the queued call is dropped if
    // the card is destroyed first. The target state is fixed when the button is built, so a second
    // quick click sets the same state again instead of flipping it back.
    connect(button, &QAbstractButton::clicked, this, [this, expand] {
        QMetaObject::invokeMethod(
            this,
            [this, expand] {
                _expanded = expand;
                refresh();
            },
            Qt::QueuedConnection);
    });
    return button;
}

QWidget *EconomicMoatCard::usableBody(const EconomicMoatData &data)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sectionLabel(QStringLiteral("STRUCTURAL MOAT THESIS")));
    column->addSpacing(8);
    auto *thesis = new StyledText(data.thesisProse, {14, 400, 0, 1.6}, &ink);
    thesis->setObjectName(QStringLiteral("moat-thesis"));
    thesis->setMaxLines(1000);
    column->addWidget(thesis);
    column->addSpacing(12);
    column->addWidget(toggle(QStringLiteral("moat-expand-toggle"), !_expanded), 0, Qt::AlignLeft);
    // Collapsed, the body ends here, so the sections below are built only on demand.
    if (!_expanded)
        return box;
    column->addSpacing(12);
    // fromJson trims the verdict, so one made of spaces arrives empty and is left out like a
    // missing one. Each section adds its trailing space inside its own condition, so an absent
    // section leaves no gap.
    if (data.pricingPowerVerdict && !data.pricingPowerVerdict->isEmpty()) {
        auto *card = new ToneBox({.fill = &paper, .radius = 6, .padding = {16, 13, 16, 13}});
        card->setObjectName(QStringLiteral("moat-pricing-power-card"));
        card->column()->addWidget(
            new StyledText(QStringLiteral("PRICING POWER VERDICT:"), {11, 700, 0.6}, &muted));
        card->column()->addSpacing(5);
        auto *verdict = new StyledText(*data.pricingPowerVerdict, {13.5, 400, 0, 1.5}, &ink);
        verdict->setMaxLines(20);
        card->column()->addWidget(verdict);
        column->addWidget(card);
        column->addSpacing(12);
    }
    const QList<MoatPillar> pillars = data.orderedPillars();
    if (!pillars.isEmpty()) {
        column->addWidget(sectionLabel(QStringLiteral("5-PILLAR STRUCTURAL AUDIT")));
        column->addSpacing(10);
        // One scored pillar is enough to add the Score column. The rows are built from the same
        // flag, so keep the two together: cells and columns have to agree.
        const bool scored = std::any_of(pillars.cbegin(), pillars.cend(),
            [](const MoatPillar &p) { return p.score.has_value(); });
        QList<CompactColumn> columns {
            {QStringLiteral("Pillar"), std::nullopt, 1}, {QStringLiteral("Status"), 84}};
        if (scored)
            columns.append({QStringLiteral("Score"), 40, 1, true});
        QList<CompactTableRow> rows;
        for (const MoatPillar &pillar : pillars)
            rows.append(pillarRow(data, pillar, scored));
        auto *table = new ToneBox({.radius = 3, .padding = {1, 1, 1, 1}});
        table->setObjectName(QStringLiteral("moat-pillar-table"));
        table->column()->addWidget(new CompactTable(columns, rows));
        column->addWidget(table);
        column->addSpacing(12);
    }
    if (!data.threatVectors.isEmpty()) {
        column->addWidget(sectionLabel(QStringLiteral("KEY STRUCTURAL THREAT VECTORS")));
        column->addSpacing(10);
        for (const QString &threat : data.threatVectors) {
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 8);
            row->setSpacing(8);
            row->addWidget(new IconGlyph(stockIcon(983712), 14, &threatIcon), 0, Qt::AlignTop);
            auto *text = new StyledText(threat, {13, 400, 0, 1.45}, &threatText);
            text->setMaxLines(10);
            row->addWidget(text, 1);
            column->addLayout(row);
        }
        // The column has no spacing of its own, but the last row's bottom margin of 8 adds to
        // this, for 24 px above the toggle.
        column->addSpacing(16);
    }
    // Reached only when expanded, so its action is fixed to collapse.
    column->addWidget(toggle(QStringLiteral("moat-expand-bottom-toggle"), false), 0, Qt::AlignLeft);
    return box;
}

} // namespace orvex

#include "moc_economic_moat.cpp"
