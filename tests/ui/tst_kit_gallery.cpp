// Renders the kit's widgets in both palettes to PNG files, so that their looks can be checked by
// eye: under the build tree (kit-gallery/), or in the folder ORVEX_KIT_GALLERY_DIR names.
#include "app/shared/external_url_dialog.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/compact_table.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/google_logo.h"
#include "app/ui/market_status_indicator.h"
#include "app/ui/metric_tile.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/notice.h"
#include "app/ui/quote_strip.h"
#include "app/ui/research_markdown.h"
#include "app/ui/section_actions.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "tests/support/test_main.h"
#include "tests/ui/research_objects.h"
#include "tests/ui/served_pictures.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace orvex;

namespace {

// An empty variable counts as unset. The result ends in a slash, so file names can be appended
// directly.
QString outputFolder()
{
    const QString chosen = qEnvironmentVariable("ORVEX_KIT_GALLERY_DIR");
    return (chosen.isEmpty() ? test::outputPath(QStringLiteral("kit-gallery")) : chosen)
        + QLatin1Char('/');
}

// Must stay the same as the chart's address in kReport below, because the picture is served under
// this one.
const QString kChartAddress = QStringLiteral("https://cdn.orvextolvin.example/charts/revenue.png");

// Mixes the markup the view has to style: heading, emphasis, stock chips, links, list, quote,
// table, formula and two images, of which only the first has a served picture. Keep the word
// "Loading" out of it, since render() waits until the document no longer contains that word.
const QString kReport = QStringLiteral(
    "## Revenue quality\n\n"
    "Acme's sales grew **12%** while peers such as [[stock:BRLX]] and [[stock:BRK.B]] stayed "
    "flat; see the [filing](source:10-K-2024) and the [investor site](https://acme.example).\n\n"
    "- Recurring service revenue: 41% of the total\n"
    "- Hardware margin: *down* two points\n"
    "- Backlog: $4.1B\n\n"
    "> Management expects the backlog to convert within six quarters.\n\n"
    "| Segment | Revenue | Growth |\n|---|---:|---:|\n"
    "| Robotics | $8.2B | +14.0% |\n| Services | $5.7B | +9.5% |\n\n"
    "$$EV / EBITDA = 18.4$$\n\n"
    "![Quarterly revenue](https://cdn.orvextolvin.example/charts/revenue.png)\n\n"
    "![Internal dashboard](http://10.0.0.8/dash.png)");

// Like the other page builders, returns a new page without a parent; render() hands it to its host
// and calls the builder again for the second mode.
QWidget *markdown()
{
    // Static because the view outlives this call; both modes' views share the clock.
    static ManualClock clock;
    // The callbacks do nothing, so a tap cannot open a page or browser. The tap below goes to the
    // document's last object, so anything tappable added after the chart in kReport would take it
    // instead.
    auto *view = new ResearchMarkdown(
        kReport, [](QString) {}, [](QString) {}, false, {.openExternal = [](const QUrl &) {}},
        clock);
    // The reader has allowed the chart: its button is the last object, after the chips (which
    // do nothing here).
    view->tapObjectAt(test::researchObjectPositions(view->document()).last());
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(view);
    return page;
}

QWidget *cards()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(12);
    // Five tiles in a grid of three columns leave the second row partly filled, and mix plain
    // tiles with captioned and ranged ones.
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
    // The selected QVariant(1) is the value of the "Annual" entry, not its position.
    auto *dropdown = new CompactDropdown({{QStringLiteral("y"), QStringLiteral("Annual"), 1},
                                             {QStringLiteral("q"), QStringLiteral("Quarterly"), 2}},
        QVariant(1), [](const QVariant &) {});
    column->addWidget(new SectionCard(QStringLiteral("Key metrics"), new MetricTileGrid(tiles, 3),
        {.subtitle = QStringLiteral("Updated 3/7 at 10:05"),
            .icon = 0xE8E5,
            .trailing = dropdown,
            .padding = QMargins(10, 10, 10, 10)}));

    // Groups the card with the two section actions. Their pointers are not kept because `scoped`
    // is their parent and owns them, and they are already there when the card joins it.
    auto *scoped = new QWidget;
    new SectionWindowAction(
        QStringLiteral("quality"), QStringLiteral("Quality"), [] {}, scoped);
    new SectionPanelAction([] {}, scoped);
    auto *scopedLayout = new QVBoxLayout(scoped);
    // Without this the wrapper's own margins would indent the card against the one above.
    scopedLayout->setContentsMargins(0, 0, 0, 0);
    // A long title, a subtitle and a badge compete for one header, to show which of them gives
    // way.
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
    // The order here fixes the order of cells in `row` below: five columns, five cells. The last
    // one has no title and holds the arrow.
    const QList<CompactColumn> columns {{QStringLiteral("Company")}, {QStringLiteral("Kind"), 70},
        {QStringLiteral("Score"), 120}, {QStringLiteral("Price"), 80, 1, true}, {QString(), 14}};
    // Builds one table row. A missing score and a null detail widget are both valid, and the third
    // row below uses both.
    auto row = [](const QString &name, const QString &kind, std::optional<double> score,
                   const QString &price, bool selected, QWidget *detail) {
        QList<QWidget *> cells;
        cells << CompactTable::text(name, {.strong = true}) << new CompactTag(kind)
              << new CompactScoreBar(score, &positive)
              << CompactTable::text(price, {.numeric = true})
              << new NavArrow([] {}, QStringLiteral("Open"));
        // The row's name is part of its key, for example "row-Cobalt Mining", so names have to
        // differ within the table.
        return CompactTableRow {cells, QStringLiteral("row-") + name, [] {}, detail, selected};
    };
    // The rows cover different cases: a name too long for its column, a selected row with a detail
    // line under it, and a row with neither score nor price.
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
    // Labels and values are matched by index. A new cell needs an entry in both arrays and a
    // higher bound in the loop below.
    const char *labels[] = {"Mkt cap", "P/E", "Div yield", "Day range", "52w range", "Volume",
        "Avg volume", "EPS", "Beta"};
    // Some values contain an en dash, so they are decoded as UTF-8, while the plain ASCII labels
    // can go through QLatin1String.
    const char *values[] = {"$2.41T", "31.2", "0.52%", "$180.1 – $183.9", "$124.2 – $199.6",
        "52.3M", "61.0M", "$5.84", "1.21"};
    for (int i = 0; i < 9; ++i)
        quotes << QuoteCell {
            QString::number(i), QLatin1String(labels[i]), QString::fromUtf8(values[i])};
    column->addWidget(new QuoteStrip(quotes));
    // The first four cells alone, to show the strip with room to spare.
    column->addWidget(new QuoteStrip(quotes.mid(0, 4)));
    // Too narrow for nine cells: the strip scrolls sideways.
    auto *narrow = new QuoteStrip(quotes);
    // Well below the 940 pixels this page is rendered at, so the limit takes effect.
    narrow->setMaximumWidth(520);
    column->addWidget(narrow);
    return page;
}

// Collects the small status widgets on one page, each in several states. The dialog renders use it
// as their background too.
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
    auto *open = new MarketStatusChip;
    open->setStatus(MarketStatus({.isOpen = true}), QDateTime::currentDateTimeUtc());
    auto *closed = new MarketStatusChip;
    closed->setServingSavedSince(QDateTime::currentDateTimeUtc());
    // The casts give the list one element type, which the loop cannot deduce from different widget
    // pointers. The three change labels show a rise, a fall and a missing value.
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
                                       .changePercent = 1.25}),
        [] {}));
    column->addWidget(new StockRow(Stock({.symbol = QStringLiteral("BRLX"),
                                       .name = QStringLiteral("Borealis Clean Energy ETF"),
                                       .price = 12.03,
                                       .changePercent = -0.4,
                                       .kind = StockKind::etf}),
        [] {}));
    // Only symbol and name are set, to show the row without a price or change.
    column->addWidget(new StockRow(
        Stock({.symbol = QStringLiteral("Q"), .name = QStringLiteral("No price yet")}), [] {}));
    // The logo served for this symbol is nearly white (0xFA in each channel), the case its name
    // describes.
    column->addWidget(new StockRow(Stock({.symbol = QStringLiteral("WHTE"),
                                       .name = QStringLiteral("White logo: monogram instead"),
                                       .price = 40.5,
                                       .changePercent = 0.0}),
        [] {}));
    auto *marks = new QHBoxLayout;
    marks->setSpacing(8);
    // Three of these symbols have a served logo. "Q" has none, so its mark shows what is drawn
    // without a picture.
    for (const char *symbol : {"ACME", "BRLX", "WHTE", "Q"})
        marks->addWidget(new StockMark(
            QLatin1String(symbol), true, defaultCompanyLogoUrl(QLatin1String(symbol))));
    marks->addStretch(1);
    column->addLayout(marks);
    auto *states = new QHBoxLayout;
    // Both panels get a stretch of 1 and so share the spare width equally.
    states->addWidget(new EmptyState(0xE8B6, QStringLiteral("No results"),
                          QStringLiteral("Try another name or symbol. Searches match companies, "
                                         "funds and indices.")),
        1);
    states->addWidget(new FailurePanel(QStringLiteral("The server is unreachable."), [] {}), 1);
    column->addLayout(states);
    return page;
}

// Four bars of a column chart on white.
QImage revenueChart()
{
    QImage image(480, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int heights[] = {90, 120, 105, 160};
    // The bars stand on y = 190 and start 110 pixels apart. The last has x = 40 + 3 * 110 = 370
    // and, being 160 high, its top at y = 30. The axis drawn next runs from x = 20 to 460 and so
    // reaches past both ends.
    for (int i = 0; i < 4; ++i)
        painter.fillRect(40 + i * 110, 190 - heights[i], 70, heights[i], QColor(0x2E, 0x7D, 0x6B));
    painter.fillRect(20, 190, 440, 2, QColor(0x55, 0x55, 0x55));
    return image;
}

} // namespace

// Each test names a page builder and a width, and render() does the rest. The served pictures are
// shared by all tests, so they are set up once before the first and dropped after the last.
class TestKitGallery : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // A pointer, so that the pictures can be created in initTestCase() and released in
    // cleanupTestCase() instead of living as long as the test object.
    std::unique_ptr<test::ServedPictures> _pictures;

    // Writes one PNG per mode. For each it builds a fresh page, shows it at `width`, waits for
    // pictures, fits the height, runs the optional overlay on the host and grabs the result. The
    // checks here return from render() when they fail, so the remaining mode is then not written.
    void render(const QString &name, const std::function<QWidget *()> &build, int width,
        const std::function<void(QWidget *)> &overlay = {})
    {
        for (auto mode : {DisplayMode::light, DisplayMode::dark}) {
            // Both modes use the same file, but setMode() below sets the mode explicitly, so what
            // the earlier turn stored does not matter.
            UiPreferences prefs(_dir.filePath(QStringLiteral("prefs.json")));
            DisplayController controller(prefs, Brightness::light);
            controller.setMode(mode);
            DisplayModeHost host(controller, nullptr);
            // Built after setMode(), so the widgets are created under the palette they will be
            // grabbed in.
            auto *content = build();
            content->setContentsMargins(12, 12, 12, 12);
            host.setContent(content);
            // A provisional height; the final one is known only once the pictures are in and the
            // content is laid out.
            host.resize(width, 200);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            // Pictures arrive before the grab.
            for (auto *mark : host.findChildren<StockMark *>())
                QTRY_VERIFY(mark->logo().stage() != NetworkImageWatch::Stage::loading);
            // Looks for the placeholder text anywhere in the document, with matching case.
            for (auto *view : host.findChildren<ResearchMarkdown *>())
                QTRY_VERIFY(!view->document()->toPlainText().contains(QStringLiteral("Loading")));
            // As tall as the content at this width, not a pixel more.
            QCoreApplication::processEvents();
            // Uses the height for this width if the host supports it, else its size hint, but at
            // least 200: a page needing 150 pixels gets 200, one needing 900 gets 900.
            host.resize(width,
                qMax(host.hasHeightForWidth() ? host.heightForWidth(width)
                                              : host.sizeHint().height(),
                    200));
            QCoreApplication::processEvents();
            // Opened only after the host has its final size, so a dialog does not affect the
            // height. The extra round of events lets it be laid out before the grab.
            if (overlay) {
                overlay(&host);
                QCoreApplication::processEvents();
            }
            // The mode's name keeps the two pictures of a page apart; a second run overwrites
            // them.
            const QString file = outputFolder() + name + QLatin1Char('-') + displayModeName(mode)
                + QStringLiteral(".png");
            QVERIFY(host.grab().save(file));
            // Catches an empty or missing file only; how the picture looks is left to the eye.
            QVERIFY(QFileInfo(file).size() > 1000);
            // Ends an open dialog as dismissed while its host still exists, as the host is
            // destroyed at the end of this turn.
            if (auto *shown = host.findChild<ModalOverlay *>())
                shown->finish(ModalOverlay::dismissed);
        }
    }

private slots:
    // A failed check here makes Qt Test skip all the tests, so no pictures are rendered with
    // another font or without a folder.
    void initTestCase()
    {
        QCOMPARE(uiFontFamily(), QStringLiteral("Liberation Sans"));
        // Creates missing parent folders as well and succeeds if the folder already exists.
        QVERIFY(QDir().mkpath(outputFolder()));
        // Set up before the first page is built, so that logos and the chart can be answered when
        // widgets ask for them.
        _pictures = std::make_unique<test::ServedPictures>();
        _pictures->serve(defaultCompanyLogoUrl(QStringLiteral("ACME")),
            test::discPicture(QColor(0x1F, 0x6F, 0xEB)));
        _pictures->serve(defaultCompanyLogoUrl(QStringLiteral("BRLX")),
            test::discPicture(QColor(0xE0, 0x8A, 0x00)));
        _pictures->serve(defaultCompanyLogoUrl(QStringLiteral("WHTE")),
            test::discPicture(QColor(0xFA, 0xFA, 0xFA)));
        _pictures->serve(kChartAddress, revenueChart());
    }
    // Released here, after the last render, when no host is left that could still ask for a
    // picture.
    void cleanupTestCase() { _pictures.reset(); }

    void cardsAndTiles() { render(QStringLiteral("cards"), cards, 560); }
    void tablesAndStrip() { render(QStringLiteral("tables"), tables, 940); }
    void noticesAndRows() { render(QStringLiteral("notices"), notices, 620); }
    void researchMarkdown() { render(QStringLiteral("markdown"), markdown, 640); }

    // Renders each dialog over the notices page. The callback gets the host, so the dialog opens
    // inside the window that is grabbed, and render() dismisses it afterwards.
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
