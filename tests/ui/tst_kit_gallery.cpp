// Renders the kit's widgets in both palettes to PNG files under the build tree (kit-gallery/),
// so that their looks can be checked by eye.
#include "app/shell/ui_preferences.h"
#include "app/stock/external_url_dialog.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/compact_table.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/market_status_indicator.h"
#include "app/ui/metric_tile.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/notice.h"
#include "app/ui/quote_strip.h"
#include "app/ui/section_actions.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace orvex;

namespace {

const QString kOut = QStringLiteral(QT_TESTCASE_BUILDDIR "/kit-gallery/");

QWidget *cards()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(12);
    QList<QWidget *> tiles {
        new MetricTile(QStringLiteral("Market cap"), QStringLiteral("$2.41T"),
            {.caption = QStringLiteral("Rank 3 of 500")}),
        new MetricTile(QStringLiteral("P/E ratio"), QStringLiteral("31.2")),
        new MetricTile(QStringLiteral("52-week range"), QStringLiteral("$182.40"),
            {.rangePosition = 0.62,
                .lowLabel = QStringLiteral("$124.17"),
                .highLabel = QStringLiteral("$199.62")}),
        new MetricTile(QStringLiteral("Dividend yield"), QStringLiteral("0.52%")),
        new MetricTile(QStringLiteral("Beta"), QStringLiteral("1.21"),
            {.caption = QStringLiteral("Five-year monthly against the broad market index")}),
    };
    auto *dropdown = new CompactDropdown({{QStringLiteral("y"), QStringLiteral("Annual"), 1},
                                             {QStringLiteral("q"), QStringLiteral("Quarterly"), 2}},
        QVariant(1), [](const QVariant &) {});
    column->addWidget(new SectionCard(QStringLiteral("Key metrics"), new MetricTileGrid(tiles, 3),
        {.subtitle = QStringLiteral("Updated 3/7 at 10:05"),
            .icon = 0xE8E5,
            .trailing = dropdown,
            .padding = QMargins(10, 10, 10, 10)}));

    auto *scoped = new QWidget;
    new SectionWindowAction(
        QStringLiteral("quality"), QStringLiteral("Quality"), [] {}, scoped);
    new SectionPanelAction([] {}, scoped);
    auto *scopedLayout = new QVBoxLayout(scoped);
    scopedLayout->setContentsMargins(0, 0, 0, 0);
    scopedLayout->addWidget(new SectionCard(
        QStringLiteral("Quality and financial strength over the last ten fiscal years"),
        new MetricTile(QStringLiteral("Grade"), QStringLiteral("A−"),
            {.upperCaseLabel = false, .caption = QStringLiteral("Standalone tile with a border")}),
        {.subtitle = QStringLiteral("Subtitle that yields first"),
            .badge = new CompactTag(QStringLiteral("NEW"), &accent, &faintTeal)}));
    column->addWidget(scoped);
    return page;
}

QWidget *tables()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(12);
    const QList<CompactColumn> columns {{QStringLiteral("Company")}, {QStringLiteral("Kind"), 70},
        {QStringLiteral("Score"), 120}, {QStringLiteral("Price"), 80, 1, true}, {QString(), 14}};
    auto row = [](const QString &name, const QString &kind, std::optional<double> score,
                   const QString &price, bool selected, QWidget *detail) {
        QList<QWidget *> cells;
        cells << CompactTable::text(name, {.strong = true}) << new CompactTag(kind)
              << new CompactScoreBar(score, &positive)
              << CompactTable::text(price, {.numeric = true})
              << new NavArrow([] {}, QStringLiteral("Open"));
        return CompactTableRow {cells, QStringLiteral("row-") + name, [] {}, detail, selected};
    };
    column->addWidget(new CompactTable(columns,
        {row(QStringLiteral("Acme Robotics Holdings Incorporated"), QStringLiteral("Stock"), 82.5,
             QStringLiteral("$182.40"), false, nullptr),
            row(QStringLiteral("Borealis Energy"), QStringLiteral("ETF"), 150.0,
                QStringLiteral("$12.03"), true,
                CompactTable::text(
                    QStringLiteral("Detail line under the selected row"), {.color = &muted})),
            row(QStringLiteral("Cobalt Mining"), QStringLiteral("Fund"), std::nullopt,
                QStringLiteral("—"), false, nullptr)}));
    QList<QuoteCell> quotes;
    const char *labels[] = {"Mkt cap", "P/E", "Div yield", "Day range", "52w range", "Volume",
        "Avg volume", "EPS", "Beta"};
    const char *values[] = {"$2.41T", "31.2", "0.52%", "$180.1 – $183.9", "$124.2 – $199.6",
        "52.3M", "61.0M", "$5.84", "1.21"};
    for (int i = 0; i < 9; ++i)
        quotes << QuoteCell {
            QString::number(i), QLatin1String(labels[i]), QString::fromUtf8(values[i])};
    column->addWidget(new QuoteStrip(quotes));
    column->addWidget(new QuoteStrip(quotes.mid(0, 4)));
    return page;
}

QWidget *notices()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addWidget(
        new Notice(QStringLiteral("Figures are delayed by 15 minutes."), NoticeTone::caution));
    column->addWidget(new Notice(QStringLiteral("Showing saved data: the server did not answer."),
        NoticeTone::error, 0,
        NoticeAction {QStringLiteral("Retry"), QStringLiteral("notice-retry"), [] {}}));
    auto *chips = new QHBoxLayout;
    auto *open = new MarketStatusIndicator;
    open->setStatus(MarketStatus({.isOpen = true}), QDateTime::currentDateTimeUtc());
    auto *closed = new MarketStatusIndicator;
    closed->setServingSavedSince(QDateTime::currentDateTimeUtc());
    for (QWidget *chip : {static_cast<QWidget *>(open), static_cast<QWidget *>(closed),
             static_cast<QWidget *>(new ChangeLabel(1.254, 2)),
             static_cast<QWidget *>(new ChangeLabel(-0.4, 2)),
             static_cast<QWidget *>(new ChangeLabel(std::nullopt, 2)),
             static_cast<QWidget *>(new GoogleLogo)})
        chips->addWidget(chip);
    chips->addStretch(1);
    column->addLayout(chips);
    column->addWidget(new StockRow(Stock({.symbol = QStringLiteral("ACME"),
                                       .name = QStringLiteral("Acme Robotics Holdings"),
                                       .price = 182.4,
                                       .changePercent = 1.25,
                                       .imageUrl = QStringLiteral(" ")}),
        [] {}));
    column->addWidget(new StockRow(Stock({.symbol = QStringLiteral("BRLX"),
                                       .name = QStringLiteral("Borealis Clean Energy ETF"),
                                       .price = 12.03,
                                       .changePercent = -0.4,
                                       .kind = StockKind::etf}),
        [] {}));
    column->addWidget(new StockRow(
        Stock({.symbol = QStringLiteral("Q"), .name = QStringLiteral("No price yet")}), [] {}));
    auto *states = new QHBoxLayout;
    states->addWidget(new EmptyState(0xE8B6, QStringLiteral("No results"),
        QStringLiteral(
            "Try another name or symbol. Searches match companies, funds and indices.")));
    states->addWidget(new FailurePanel(QStringLiteral("The server is unreachable."), [] {}));
    column->addLayout(states);
    return page;
}

} // namespace

class TestKitGallery : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    void render(const QString &name, const std::function<QWidget *()> &build, int width,
        const std::function<void(QWidget *)> &overlay = {})
    {
        for (auto mode : {DisplayMode::light, DisplayMode::dark}) {
            UiPreferences prefs(_dir.filePath(QStringLiteral("prefs.json")));
            DisplayController controller(prefs, Brightness::light);
            controller.setMode(mode);
            DisplayModeHost host(controller, nullptr);
            auto *content = build();
            content->setContentsMargins(12, 12, 12, 12);
            host.setContent(content);
            host.resize(width, qMax(host.sizeHint().height(), 200));
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            if (overlay)
                overlay(&host);
            QCoreApplication::processEvents();
            const QString file
                = kOut + name + QLatin1Char('-') + displayModeName(mode) + QStringLiteral(".png");
            QVERIFY(host.grab().save(file));
            QVERIFY(QFileInfo(file).size() > 1000);
            if (auto *shown = host.findChild<ModalOverlay *>())
                shown->finish(ModalOverlay::dismissed);
        }
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(uiFontFamily(), QStringLiteral("Liberation Sans"));
        QVERIFY(QDir().mkpath(kOut));
    }

    void cardsAndTiles() { render(QStringLiteral("cards"), cards, 560); }
    void tablesAndStrip() { render(QStringLiteral("tables"), tables, 900); }
    void noticesAndRows() { render(QStringLiteral("notices"), notices, 620); }

    void dialogs()
    {
        render(QStringLiteral("confirmation-dialog"), notices, 620, [](QWidget *host) {
            openConfirmationDialog(host, QStringLiteral("Delete this panel?"),
                QStringLiteral("The panel and its sections are removed for good. Other panels "
                               "keep their copies."),
                QStringLiteral("Delete"), {0xE872, true});
        });
        render(QStringLiteral("external-url-dialog"), notices, 620, [](QWidget *host) {
            openExternalUrlDialog(
                host, QStringLiteral("https://investors.acme-robotics.example/annual-report-2024"));
        });
    }
};

ORVEX_TEST_MAIN(TestKitGallery)
#include "tst_kit_gallery.moc"
