/*
 * Reads a quality-on-sale payload into a plain view and lays that view out as a card: icon at the
 * left, title with name and chips in the middle, drawdown box at the right. A part missing from
 * the view drops its widget together with the gap before it, so sparse payloads leave no holes.
 * qualityOnSaleView creates no widgets and can be called without building the card.
 */
#include "app/dashboard/quality_on_sale_card.h"

#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/models/decimal_text.h"
#include "app/shared/card_tone.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

constexpr DashboardPillLook kChipLook {8, 3, 11.5};

DashboardPill *chip(const QString &text, ColorGetter color, const char *key, char32_t icon = 0)
{
    auto *shown = new DashboardPill(text, color, icon, nullptr, kChipLook);
    shown->setObjectName(QLatin1String(key));
    return shown;
}

QWidget *drawdownBox(const QString &label)
{
    auto *box = new ToneBox(
        {.fill = &negativeSurface, .border = nullptr, .radius = 5, .padding = {9, 5, 9, 5}});
    box->setObjectName(QStringLiteral("dashboard-sale-drawdown"));
    // Fixed both ways keeps the box at the size of its label; it neither grows with the row nor
    // gives up width to the title.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->column()->addWidget(new StyledText(label, {13, 600}, &negative));
    return box;
}

} // namespace

QString drawdownLabel(double value)
{
    // The drawdown is a magnitude; a value sent already signed still reads with one minus sign.
    return u'-' + wholeOrOneDecimal(std::abs(value)) + u'%';
}

QualityOnSaleView qualityOnSaleView(const DashboardCard &card)
{
    const json::Object &payload = card.payload;
    QualityOnSaleView view;
    view.name = json::nonEmptyText(json::find(payload, "name"));
    view.favorite = json::isTrue(payload, "is_favorite");
    // The letter is looked up only inside this branch, so a letter without a score shows nothing.
    // A score of 87.6 with letter "A" reads "OrvexQuality 88 (A)".
    if (const std::optional<double> score = json::number(payload, "quality_score")) {
        // std::round takes halves away from zero before formatting, so 86.5 reads 87 whatever
        // rounding the formatter uses.
        QString label = QStringLiteral("OrvexQuality ") + fixedDecimal(std::round(*score), 0);
        if (const std::optional<QString> letter
            = json::nonEmptyText(json::find(payload, "quality_letter")))
            label += QStringLiteral(" (") + *letter + u')';
        view.qualityLabel = label;
    }
    if (const std::optional<double> drawdown = json::number(payload, "drawdown_percent"))
        view.drawdown = drawdownLabel(*drawdown);
    return view;
}

QWidget *buildQualityOnSale(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    const QualityOnSaleView view = qualityOnSaleView(card);
    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("dashboard-sale-") + card.id);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new DashboardIconDisc(0xF353), 0, Qt::AlignTop);
    row->addSpacing(12);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(cardTitle(card.title));
    if (view.name) {
        column->addSpacing(3);
        column->addWidget(new StyledText(*view.name, {12.5, 400}, &muted));
    }
    // Collected first, so the 8 px gap and the flow are added only when there is at least one
    // chip.
    QList<QWidget *> chips;
    if (view.favorite)
        chips.append(chip(QStringLiteral("Favorite"), &accent, "dashboard-sale-favorite", 0xF01D4));
    if (view.qualityLabel)
        chips.append(chip(*view.qualityLabel, &positive, "dashboard-sale-quality"));
    if (!chips.isEmpty()) {
        column->addSpacing(8);
        column->addWidget(flowOf(chips, 6, 4));
    }
    column->addStretch(1);
    // Stretch 1 gives the middle column the spare width, which pushes the drawdown box to the
    // right edge.
    row->addLayout(column, 1);

    if (view.drawdown) {
        row->addSpacing(10);
        row->addWidget(drawdownBox(*view.drawdown), 0, Qt::AlignTop);
    }
    return content;
}

} // namespace orvex
