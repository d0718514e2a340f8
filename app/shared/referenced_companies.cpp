/*
 * Builds a headed card with one tappable tile per symbol. The loop assembles each tile from a
 * mark, two lines of text and a chevron and collects it in a list, which is then laid out as one
 * flow under the heading. With no symbols the heading and an empty flow remain.
 */
#include "app/shared/referenced_companies.h"

#include "app/shared/tap_box.h"
#include "app/ui/metric_tile.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kCompanyChevronGlyph = 0xF579;

} // namespace

QWidget *referencedCompaniesCard(const QStringList &symbols, const QString &keyPrefix,
    const std::function<void(const QString &symbol)> &openStock)
{
    auto *card = new ToneBox({.padding = {12, 12, 12, 12}});
    card->column()->addWidget(label(QStringLiteral("REFERENCED COMPANIES"), &muted, 12, 600));
    card->column()->addSpacing(14);
    QList<QWidget *> tiles;
    for (const QString &symbol : symbols) {
        // Captured by value: both names are references that end with the loop or the call, long
        // before a tap arrives.
        auto *tile = new TapBox({.fill = &paper, .radius = 3, .padding = {14, 8, 14, 8}},
            [openStock, symbol] { openStock(symbol); });
        // A prefix of "ref-" and the symbol "ABC" give "ref-ABC"; a symbol listed twice gives two
        // tiles of the same name.
        tile->setObjectName(keyPrefix + symbol);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(new StockMark(symbol, false, std::nullopt));
        row->addSpacing(10);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(new StyledText(symbol, {13, 700}, &ink));
        names->addWidget(label(QStringLiteral("View company detail")));
        row->addLayout(names);
        row->addSpacing(8);
        row->addWidget(new IconGlyph(kCompanyChevronGlyph, 13, &muted));
        tile->column()->addLayout(row);
        tiles << tile;
    }
    card->column()->addWidget(flowOf(tiles, 12, 10));
    return card;
}

} // namespace orvex
