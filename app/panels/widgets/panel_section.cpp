/*
 * Draws stock sections in two ways. PanelSection maps the section to a card of the stock page and
 * makes it inside a fresh holder; each visibility change runs rebuild, which deletes the old
 * holder and builds another only while the page shows. buildPanelOverview instead gives
 * PanelGenericWidget a builder, leaving loading, errors and reloads to that widget.
 */
#include "app/panels/widgets/panel_section.h"

#include "app/models/stock.h"
#include "app/panels/widgets/generic_evidence_view.h"
#include "app/panels/widgets/panel_company_view.h"
#include "app/panels/widgets/panel_generic_widget.h"
#include "app/panels/widgets/panels_visibility.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_card_registry.h"
#include "app/stock/page/stock_header.h"

#include <QVBoxLayout>

#include <array>
#include <utility>

namespace orvex {

namespace {

// Section name, then card id; only "financials" differs between the two. The names are matched
// exactly, case included.
constexpr std::array<std::pair<const char *, const char *>, 10> kSectionCards {{
    {"quality", "quality"},
    {"valuation", "valuation"},
    {"moat", "moat"},
    {"dividends", "dividends"},
    {"statements", "statements"},
    {"financials", "financial_history"},
    {"ratios", "ratios"},
    {"peers", "peers"},
    {"executives", "executives"},
    {"transcripts", "transcripts"},
}};

} // namespace

QString panelSectionCardId(const QString &section)
{
    for (const auto &[name, card] : kSectionCards)
        if (section == QLatin1String(name))
            return QLatin1String(card);
    return {};
}

PanelSection::PanelSection(PanelsScope scope, PanelWidget widget, QWidget *parent)
    : QWidget(parent), _scope(std::move(scope)), _widget(std::move(widget))
{
    setObjectName(QStringLiteral("panels-section-") + _widget.id());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&_scope.visibility, &PanelsVisibility::changed, this, &PanelSection::rebuild);
    // The signal tells only of changes, so the present state is applied by hand.
    rebuild();
}

void PanelSection::rebuild()
{
    delete _content;
    // Needed before the early return: a hidden page would otherwise keep a dangling pointer that
    // the next rebuild deletes again.
    _content = nullptr;
    if (!_scope.visibility.shown())
        return;
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("panels-section-card-") + _widget.id());
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildCard(holder));
    _content = holder;
    layout()->addWidget(_content);
}

QWidget *PanelSection::buildCard(QWidget *holder) const
{
    const StockCardInfo *card
        = stockCard(panelSectionCardId(_widget.section().value_or(QString())));
    // Covers both an id without a card and a card without a maker. The box is never null because
    // rebuild puts the result straight into a layout.
    if (!card || !card->make)
        return new QWidget;
    const StockCardContext context {
        .api = _scope.api,
        .openStock =
            [open = _scope.openStock](const QString &symbol) {
                if (open)
                    open(Stock({.symbol = symbol, .name = symbol}));
            },
        .openWebsite = _scope.openExternal,
        .openNews = _scope.openExternal,
    };
    return card->make(context, _widget.symbol().value_or(QString()), holder);
}

QWidget *buildPanelOverview(
    const PanelsScope &scope, const PanelTabRef &tab, const PanelWidget &widget)
{
    // The builder runs when evidence arrives, after this call has returned, so it holds the clock
    // and not the scope reference. The clock must outlive the widget.
    Clock &clock = scope.clock;
    return new PanelGenericWidget(
        scope, tab, widget, [&clock](const boost::json::object &payload) -> QWidget * {
            auto *view
                = new GenericEvidenceView(QStringLiteral("stock_section:overview"), payload, clock);
            // The generic view gets the whole payload, the header only its "data" object.
            const boost::json::value *data = payload.if_contains("data");
            if (!data || !data->is_object())
                return view;
            auto *column = new QWidget;
            auto *layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto *header = new StockHeaderBar({}, {});
            header->setContentsMargins(10, 8, 10, 8);
            // The empty symbol makes panelStock keep the one in the record.
            header->setState({.stock = panelStock(data->get_object(), QString()),
                .overview = data->get_object()});
            layout->addWidget(header);
            layout->addWidget(view);
            return column;
        });
}

} // namespace orvex

#include "moc_panel_section.cpp"
