/*
 * Draws one company in a panel, either as a full stock chart or as a summary with header,
 * sparkline, earnings and news. Two feeds load parts of the company through loadCompany at their
 * own intervals, and a change in either calls redraw. redraw merges their evidence with company()
 * and builds the whole content again through buildChart or buildCompany. The stock chart is the
 * exception: it is carried over from one redraw to the next while its currency stays the same.
 */
#include "app/panels/widgets/panel_company.h"

#include "app/core/json_read.h"
#include "app/models/stock.h"
#include "app/panels/widgets/generic_evidence_view.h"
#include "app/panels/widgets/panel_company_batch.h"
#include "app/panels/widgets/panel_company_view.h"
#include "app/panels/widgets/panel_evidence_feed.h"
#include "app/panels/widgets/panel_generic_widget.h"
#include "app/stock/chart/stock_chart.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_header.h"
#include "app/ui/kit_button.h"
#include "app/ui/mini_sparkline.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kArticlesShown = 3;
constexpr int kArticlesExpanded = 10;

// tab, fields and symbol are taken by value so that the coroutine frame owns them across the
// await. api is a reference and must outlive the task. The batch holds its companies under
// "companies", keyed by symbol, and the result is the entry for this symbol.
QCoro::Task<boost::json::object> loadCompany(
    OrvexApi &api, PanelTabRef tab, QStringList fields, QString symbol)
{
    QCoro::Task<boost::json::object> reading
        = readPanelCompanyBatch(api, std::move(tab), std::move(fields));
    const boost::json::object batch = co_await std::move(reading);
    const boost::json::object companies = panelMap(batch.if_contains("companies"));
    co_return panelMap(companies.if_contains(symbol.toStdString()));
}

// The key becomes the object name. The line has no parent until the caller adds it to a layout.
StyledText *mutedLine(const QString &key, const QString &text, qreal size = 13)
{
    auto *line = new StyledText(text, {size}, muted);
    line->setObjectName(key);
    line->setMaxLines(4);
    return line;
}

} // namespace

PanelCompany::PanelCompany(
    PanelsScope scope, PanelTabRef tab, PanelWidget widget, bool isStockChart, QWidget *parent)
    : QWidget(parent),
      _scope(std::move(scope)),
      _tab(std::move(tab)),
      _widget(std::move(widget)),
      _isStockChart(isStockChart)
{
    setObjectName(QStringLiteral("panels-company-") + _widget.id());
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setAlignment(Qt::AlignTop);
    // The feeds must exist before the first redraw, because company() and error() read them. That
    // redraw gives the panel its content before the feeds are attached.
    _quotes = makeFeed({QStringLiteral("quote")}, kQuoteInterval);
    // Chart mode needs the quote alone, so it has no details feed. This is why the other methods
    // test _details but use _quotes directly.
    if (!_isStockChart)
        _details = makeFeed(
            {QStringLiteral("chart"), QStringLiteral("news"), QStringLiteral("earnings")},
            kDetailsInterval);
    redraw();
    _quotes->attach();
    if (_details)
        _details->attach();
}

PanelEvidenceFeed *PanelCompany::makeFeed(QStringList fields, Millis interval)
{
    // The loader keeps its own copies of the tab, fields and symbol, so each load asks for the
    // same data. The API is captured by reference and has to outlive the feed.
    auto *feed = new PanelEvidenceFeed(
        _scope.visibility, _scope.clock,
        [&api = _scope.api, tab = _tab, fields, symbol = _widget.symbol().value_or(QString())] {
            return loadCompany(api, tab, fields, symbol);
        },
        interval, this);
    connect(feed, &PanelEvidenceFeed::changed, this, &PanelCompany::redraw);
    return feed;
}

// The quote feed comes last, so its value wins if both feeds hold the same key. A feed without
// evidence adds nothing, and before any load the result is an empty object.
boost::json::object PanelCompany::company() const
{
    boost::json::object company;
    for (const PanelEvidenceFeed *feed : {static_cast<const PanelEvidenceFeed *>(_details),
             static_cast<const PanelEvidenceFeed *>(_quotes)})
        if (feed && feed->evidence())
            for (const auto &entry : *feed->evidence())
                company[entry.key()] = entry.value();
    return company;
}

// A quote error hides a details error, so one message is shown even when both feeds fail.
std::optional<QString> PanelCompany::error() const
{
    if (_quotes->error())
        return _quotes->error();
    return _details ? _details->error() : std::nullopt;
}

void PanelCompany::refreshBoth()
{
    // The failure is dropped here because the messages on screen are taken from the feeds through
    // error().
    spawn(this, _quotes->refresh(), ignoreFailure);
    if (_details)
        spawn(this, _details->refresh(), ignoreFailure);
}

void PanelCompany::redraw()
{
    const boost::json::object data = company();
    // The chart is kept aside while the rest is built again.
    if (_chart)
        _chart->setParent(this);
    delete _content;
    _content = _isStockChart ? buildChart(panelMap(data.if_contains("quote"))) : buildCompany(data);
    _column->addWidget(_content);
    // Adding the chart to the new content's layout changes its parent. If it still belongs to this
    // panel, the build did not use it, as when the currency is missing, and it would be left
    // outside any layout.
    if (_chart && _chart->parentWidget() == this)
        delete _chart;
}

QWidget *PanelCompany::buildChart(const boost::json::object &quote)
{
    const QString id = _widget.id();
    const QString currency = panel_json::text(quote, "currency");
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The chart is created with a currency, so until the quote supplies one a message and a retry
    // button stand in its place. The message depends on whether the quote failed and whether any
    // evidence has arrived.
    if (currency.isEmpty()) {
        auto *box = new QWidget;
        auto *centred = new QVBoxLayout(box);
        centred->setContentsMargins(16, 16, 16, 16);
        centred->setAlignment(Qt::AlignCenter);
        StyledText *text = mutedLine(QStringLiteral("panels-chart-currency-") + id,
            panelChartCurrencyText(_quotes->error(), _quotes->evidence().has_value()));
        text->setAlignment(Qt::AlignCenter);
        centred->addWidget(text, 0, Qt::AlignHCenter);
        auto *retry = new KitButton(KitButton::Kind::text, QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("panels-chart-retry-") + id);
        connect(retry, &QAbstractButton::clicked, this,
            [this] { spawn(this, _quotes->refresh(), ignoreFailure); });
        centred->addWidget(retry, 0, Qt::AlignHCenter);
        column->addWidget(box);
        return content;
    }
    if (const std::optional<QString> failure = error())
        column->addWidget(panelPadded(mutedLine(QStringLiteral("panels-company-error-") + id,
                                          QStringLiteral("Quote delayed: ") + *failure),
            QMargins(12, 8, 12, 0)));
    // A quote refresh that keeps the currency reuses the chart widget. A change, say from USD to
    // EUR, replaces it, because the currency is given to the chart at construction.
    if (!_chart || _chartCurrency != currency) {
        delete _chart;
        const QString symbol = _widget.symbol().value_or(QString());
        _chart = new StockChart(StockCardContext {.api = _scope.api}, symbol, currency, nullptr,
            panelChartRecipe(_widget));
        _chart->setObjectName(QStringLiteral("panels-chart-") + id);
        _chartCurrency = currency;
    }
    column->addWidget(_chart);
    if (const QStringList extras = panelChartExtraComparisons(_widget); !extras.isEmpty())
        column->addWidget(panelPadded(
            mutedLine(QStringLiteral("panels-chart-extras-") + id,
                QStringLiteral("Additional saved comparisons: ") + extras.join(QStringLiteral(", "))
                    + QStringLiteral(". The Mac chart shows up to 3."),
                11),
            QMargins(12, 12, 12, 12)));
    if (const QStringList unsupported = panelChartUnsupportedIndicators(_widget);
        !unsupported.isEmpty())
        column->addWidget(panelPadded(mutedLine(QStringLiteral("panels-chart-indicators-") + id,
                                          QStringLiteral("Saved indicators not displayed: ")
                                              + unsupported.join(QStringLiteral(", ")) + u'.',
                                          11),
            QMargins(12, 12, 12, 12)));
    return content;
}

QWidget *PanelCompany::buildCompany(const boost::json::object &data)
{
    const QString id = _widget.id();
    const boost::json::object quote = panelMap(data.if_contains("quote"));
    const boost::json::object chart = panelMap(data.if_contains("chart"));
    const boost::json::object news = panelMap(data.if_contains("news"));
    const boost::json::object earnings = panelMap(data.if_contains("earnings"));
    // Lifts the quote's fields to the top level beside the feed parts, overwriting equal names:
    // {"quote": {"price": 5}} gains "price": 5. panelStock then reads one flat record.
    boost::json::object record = data;
    for (const auto &entry : quote)
        record[entry.key()] = entry.value();
    const Stock stock = panelStock(record, _widget.symbol().value_or(QString()));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto *header = new StockHeaderBar([this] { refreshBoth(); }, {});
    header->setObjectName(QStringLiteral("panels-company-header-") + id);
    header->setState({.stock = stock, .overview = quote});
    column->addWidget(header);
    column->addSpacing(8);
    // Works on a copy, so the header above still gets the quote as it came. Setting the kind makes
    // the provenance start with "Fact", followed by the quote's own as_of and status when present.
    boost::json::object fact = quote;
    fact["kind"] = "Fact";
    column->addWidget(new ProvenanceHeader(fact));
    if (const std::optional<QString> failure = error())
        column->addWidget(mutedLine(QStringLiteral("panels-company-error-") + id,
            QStringLiteral("Company data delayed: ") + *failure));

    // Without prices there is nothing to plot, so the chart's status is named instead, or
    // "unavailable" when it has none.
    if (const QList<double> prices = panelChartPrices(chart); !prices.isEmpty()) {
        auto *spark = new MiniSparkline(
            prices, std::nullopt, json::number(chart, "previous_close"), QSize(180, 48));
        spark->setObjectName(QStringLiteral("panels-company-spark-") + id);
        column->addWidget(panelPadded(spark, QMargins(0, 6, 0, 0)));
    } else {
        const QString status = panel_json::text(chart, "status");
        column->addWidget(mutedLine(QStringLiteral("panels-company-chart-") + id,
            QStringLiteral("Chart: ")
                + (status.isEmpty() ? QStringLiteral("unavailable") : status)));
    }
    if (_widget.showEarnings()) {
        auto *line = new StyledText(panelEarningsText(earnings), {13}, ink);
        line->setObjectName(QStringLiteral("panels-company-earnings-") + id);
        column->addWidget(panelPadded(line, QMargins(0, 8, 0, 8)));
    }
    // The list holds pointers and not copies, so news must stay alive until the loop below has
    // finished.
    const std::vector<const panel_json::Object *> articles
        = panel_json::_jsonList(panel_json::at(news, "articles"));
    const size_t limit = _widget.newsExpanded() ? kArticlesExpanded : kArticlesShown;
    // The limit is capped by the list: 2 articles give 2 links, while 12 give 3, or 10 when the
    // news is expanded.
    for (size_t index = 0; index < std::min(articles.size(), limit); ++index) {
        const panel_json::Object &article = *articles.at(index);
        const QString title = panel_json::text(article, "title");
        auto *link = new KitButton(
            KitButton::Kind::text, title.isEmpty() ? QStringLiteral("Company news") : title);
        link->setObjectName(QStringLiteral("panels-company-news-%1-%2").arg(id).arg(index));
        // An article that cannot be opened keeps its title in the list but cannot be clicked.
        link->setEnabled(panelArticleOpens(article));
        // The address is copied into the handler, as a click comes long after the local article
        // data is gone. The callback is tested first because the scope may leave it unset.
        connect(link, &QAbstractButton::clicked, this,
            [this, address = panel_json::text(article, "url")] {
                if (_scope.openExternal)
                    _scope.openExternal(address);
            });
        column->addWidget(link, 0, Qt::AlignLeft);
    }
    if (panel_json::text(news, "status") == u"unavailable")
        column->addWidget(mutedLine(QStringLiteral("panels-company-news-unavailable-") + id,
            QStringLiteral("News unavailable")));
    auto *open = new KitButton(KitButton::Kind::text, QStringLiteral("Open company"));
    open->setObjectName(QStringLiteral("panels-company-open-") + id);
    // The handler holds its own copy of the stock as of this redraw; the next redraw replaces the
    // button together with that copy.
    connect(open, &QAbstractButton::clicked, this, [this, stock] {
        if (_scope.openStock)
            _scope.openStock(stock);
    });
    column->addWidget(open, 0, Qt::AlignLeft);
    return content;
}

} // namespace orvex

#include "moc_panel_company.cpp"
