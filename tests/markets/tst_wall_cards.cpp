#include "app/shared/wall_card_parts.h"
#include "app/shared/wall_card_view.h"
#include "app/shared/wall_cards.h"
#include "app/ui/palette.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "tests/support/test_main.h"
#include "tests/ui/served_pictures.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

using namespace orvex;

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

const QString kPicture = QStringLiteral("https://img.news.example/story.png");
const QString kMissingPicture = QStringLiteral("https://img.news.example/gone.png");
const QString kNextPicture = QStringLiteral("https://img.news.example/next.png");

QDateTime newYork(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// The texts of a widget's styled texts and change chips, in creation order.
QStringList shownTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QWidget *child : widget->findChildren<QWidget *>()) {
        if (const auto *text = qobject_cast<const StyledText *>(child))
            texts << text->text();
        else if (const auto *chip = qobject_cast<const ChangeLabel *>(child))
            texts << QStringLiteral("[") + chip->text() + QStringLiteral("]");
    }
    return texts;
}

// A page of cards on the canvas colour, grabbed the way a user would see it.
class Page : public QWidget {
public:
    Page()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
    }
    void add(QWidget *card) { static_cast<QVBoxLayout *>(layout())->addWidget(card); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), canvas()); }
};

} // namespace

class WallCardsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        _pictures = std::make_unique<test::ServedPictures>();
        _pictures->serve(kPicture, test::discPicture(QColor(0x1F, 0x6F, 0xEB), 96));
        _pictures->serve(kNextPicture, test::discPicture(QColor(0xE0, 0x8A, 0x00)));
    }
    void cleanupTestCase() { _pictures.reset(); }

    void signedPointsText_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << std::optional<double>() << "—";
        QTest::newRow("not a number")
            << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << "—";
        QTest::newRow("infinite") << std::optional<double>(-INFINITY) << "—";
        QTest::newRow("zero is a rise") << std::optional<double>(0.0) << "+0.00";
        QTest::newRow("rise") << std::optional<double>(12.5) << "+12.50";
        QTest::newRow("fall") << std::optional<double>(-0.25) << "-0.25";
        QTest::newRow("large fall") << std::optional<double>(-1234.567) << "-1234.57";
    }
    void signedPointsText()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, text);
        QCOMPARE(signedPoints(value), text);
    }

    void newsImageAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("https on a dotted host") << "https://img.news.example/a.png?w=640"
                                                << "https://img.news.example/a.png?w=640";
        QTest::newRow("blanks around") << "  https://cdn.example.com/b.jpg \n"
                                       << "https://cdn.example.com/b.jpg";
        QTest::newRow("scheme and host in capitals") << "HTTPS://CDN.Example.com/c.jpg"
                                                     << "https://cdn.example.com/c.jpg";
        QTest::newRow("empty") << "   "
                               << "";
        QTest::newRow("not an address") << "https://exa mple.com/a.png"
                                        << "";
        QTest::newRow("plain http") << "http://img.news.example/a.png"
                                    << "";
        QTest::newRow("no scheme") << "img.news.example/a.png"
                                   << "";
        QTest::newRow("user info") << "https://user:secret@img.news.example/a.png"
                                   << "";
        QTest::newRow("localhost") << "https://localhost/a.png"
                                   << "";
        QTest::newRow("localhost with the root dot") << "https://localhost./a.png"
                                                     << "";
        QTest::newRow("host without a dot") << "https://intranet/a.png"
                                            << "";
        QTest::newRow("local network name") << "https://printer.local/a.png"
                                            << "";
        QTest::newRow("IPv4") << "https://192.168.1.20/a.png"
                              << "";
        QTest::newRow("IPv6") << "https://[::1]/a.png"
                              << "";
        QTest::newRow("IPv4 inside IPv6") << "https://[::ffff:10.0.0.1]/a.png"
                                          << "";
    }
    void newsImageAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, accepted);
        QCOMPARE(safeNewsImageUri(text).value_or(QString()), accepted);
    }

    void relativeDay_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QDateTime now = newYork(2024, 5, 15, 10);
        QTest::newRow("same day, hours apart") << newYork(2024, 5, 15, 23, 30) << now << "Today";
        QTest::newRow("next day, under a day later")
            << newYork(2024, 5, 16, 0, 5) << newYork(2024, 5, 15, 23, 55) << "Tomorrow";
        QTest::newRow("previous day") << newYork(2024, 5, 14, 9) << now << "Yesterday";
        QTest::newRow("three days on") << newYork(2024, 5, 18, 0) << now << "In 3 days";
        QTest::newRow("three days back") << newYork(2024, 5, 12, 18) << now << "3 days ago";
        QTest::newRow("by the local calendar, not UTC")
            << QDateTime(QDate(2024, 5, 16), QTime(2, 0), Qt::UTC) << now << "Today";
        QTest::newRow("over the spring change (23-hour day)")
            << newYork(2024, 3, 10, 23, 30) << newYork(2024, 3, 9, 23, 30) << "Tomorrow";
        QTest::newRow("over the autumn change (25-hour day)")
            << newYork(2024, 11, 3, 0, 30) << newYork(2024, 11, 2, 0, 30) << "Tomorrow";
        QTest::newRow("a week over the spring change")
            << newYork(2024, 3, 14, 0) << newYork(2024, 3, 7, 0) << "In 7 days";
    }
    void relativeDay()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(dateCardRelative(date, now), text);
    }

    void quoteTile_data()
    {
        QTest::addColumn<std::optional<double>>("change");
        QTest::addColumn<std::optional<double>>("percent");
        QTest::addColumn<bool>("points");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("falls");
        using Number = std::optional<double>;
        QTest::newRow("money change and percent")
            << Number(1.5) << Number(0.82) << false << QStringList {"+$1.50", "[+0.82%]"} << false;
        QTest::newRow("points") << Number(-12.5) << Number(-0.31) << true
                                << QStringList {"-12.50", "[-0.31%]"} << true;
        QTest::newRow("the percent decides the colour")
            << Number(0.10) << Number(-0.02) << false << QStringList {"+$0.10", "[-0.02%]"} << true;
        QTest::newRow("percent alone")
            << Number() << Number(-1.0) << false << QStringList {"[-1.00%]"} << true;
        QTest::newRow("change alone decides")
            << Number(-3.0) << Number() << false << QStringList {"-$3.00"} << true;
        QTest::newRow("neither") << Number() << Number() << false << QStringList {"—"} << false;
    }
    void quoteTile()
    {
        QFETCH(std::optional<double>, change);
        QFETCH(std::optional<double>, percent);
        QFETCH(bool, points);
        QFETCH(QStringList, texts);
        QFETCH(bool, falls);
        QuoteCard card({.title = QStringLiteral("SPX"),
            .subtitle = QStringLiteral("  S&P 500  "),
            .price = 5123.4,
            .change = change,
            .changePercent = percent,
            .futurePoints = points});
        QCOMPARE(shownTexts(&card), QStringList({"SPX", "S&P 500", "5,123.40"}) + texts);
        QCOMPARE(quoteChangeFalls(change, percent), falls);
        QVERIFY(card.findChild<QWidget *>(QStringLiteral("wall-quote-SPX")));
    }

    void quoteSparkline_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("one value: no line, no room") << QList<double> {10} << false;
        QTest::newRow("two values") << QList<double> {10, 11} << true;
    }
    void quoteSparkline()
    {
        QFETCH(QList<double>, values);
        QFETCH(bool, drawn);
        int taps = 0;
        QuoteCard card({.title = QStringLiteral("ACME"),
            .price = 10,
            .values = values,
            .previousClose = 10.5,
            .onTap = [&taps] { ++taps; },
            .bare = true,
            .sparklineKey = QStringLiteral("fav-spark-ACME")});
        card.resize(220, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto *box = card.findChild<QWidget *>(QStringLiteral("wall-quote-spark-ACME"));
        QCOMPARE(bool(box), drawn);
        QCOMPARE(bool(card.findChild<QWidget *>(QStringLiteral("fav-spark-ACME"))), drawn);
        if (drawn) {
            // No motion under test: the whole line shows at once, across the full width.
            QCOMPARE(box->height(), 36);
            auto *reveal = box->findChild<QWidget *>(QStringLiteral("wall-quote-spark-reveal"));
            QCOMPARE(reveal->width(), box->width());
            QCOMPARE(box->width(), card.width());
        }
        // Bare: no frame padding, yet the whole tile answers a click.
        auto *surface = card.findChild<WallTapSurface *>();
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(taps, 1);
    }

    void newsMeta_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QDateTime>("published");
        QTest::addColumn<QString>("meta");
        const QDateTime threeHours = newYork(2024, 5, 15, 7);
        QTest::newRow("all three") << "ACME"
                                   << "Reuters" << threeHours << "ACME · Reuters · 3h ago";
        QTest::newRow("no symbol") << ""
                                   << "Reuters" << threeHours << "Reuters · 3h ago";
        QTest::newRow("no source") << "ACME"
                                   << "" << QDateTime() << "ACME";
        QTest::newRow("nothing") << ""
                                 << "" << QDateTime() << "";
    }
    void newsMeta()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, source);
        QFETCH(QDateTime, published);
        QFETCH(QString, meta);
        const auto symbolOption = symbol.isEmpty() ? std::nullopt : std::optional(symbol);
        const auto publishedOption = published.isValid() ? std::optional(published) : std::nullopt;
        const QDateTime now = newYork(2024, 5, 15, 10);
        QCOMPARE(newsMetaLine(symbolOption, source, publishedOption, now), meta);
        for (const NewsCardVariant variant : {NewsCardVariant::full, NewsCardVariant::row}) {
            NewsCard card({.title = QStringLiteral("Acme beats estimates"),
                .source = source,
                .symbol = symbolOption,
                .published = publishedOption,
                .variant = variant,
                .now = now});
            auto *line = card.findChild<StyledText *>(QStringLiteral("wall-news-meta"));
            QCOMPARE(line ? line->text() : QString(), meta);
        }
    }

    void newsPicturesAndOpenIcon_data()
    {
        QTest::addColumn<NewsCardVariant>("variant");
        QTest::newRow("full") << NewsCardVariant::full;
        QTest::newRow("row") << NewsCardVariant::row;
    }
    void newsPicturesAndOpenIcon()
    {
        QFETCH(NewsCardVariant, variant);
        const int fetchedBefore = _pictures->fetches(kNextPicture);
        Page page;
        int opened = 0;
        auto *shown = new NewsCard({.title = QStringLiteral("Shown"),
            .source = QStringLiteral("Wire"),
            .imageUrl = kPicture,
            .onTap = [&opened] { ++opened; },
            .openLabel = QStringLiteral("Read article"),
            .variant = variant,
            .nextImageUrl = kNextPicture});
        auto *failing = new NewsCard({.title = QStringLiteral("Its picture is gone"),
            .summary = QStringLiteral("  The text stays.  "),
            .source = QStringLiteral("Wire"),
            .imageUrl = kMissingPicture,
            .variant = variant});
        auto *unsafe = new NewsCard({.title = QStringLiteral("Picture on the local network"),
            .source = QStringLiteral("Wire"),
            .imageUrl = QStringLiteral("https://10.0.0.8/x.png"),
            .variant = variant});
        page.add(shown);
        page.add(failing);
        page.add(unsafe);
        page.resize(360, 520);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QTRY_VERIFY(failing->findChild<QWidget *>(QStringLiteral("wall-news-image-failed")));
        QCOMPARE(
            failing->findChild<QWidget *>(QStringLiteral("wall-news-image-failed"))->height(), 0);
        QCOMPARE(bool(failing->findChild<QWidget *>(QStringLiteral("wall-news-summary"))),
            variant == NewsCardVariant::full);
        QVERIFY(!unsafe->findChild<QWidget *>(QStringLiteral("wall-news-image")));
        QVERIFY(shown->findChild<QWidget *>(QStringLiteral("wall-news-image")));
        // The next card's picture is fetched ahead, once.
        QTRY_COMPARE(_pictures->fetches(kNextPicture), fetchedBefore + 1);

        // Only a card that opens something shows the open icon with its label.
        QStringList tips;
        for (auto *widget : page.findChildren<QWidget *>())
            if (!widget->toolTip().isEmpty())
                tips << widget->toolTip();
        QCOMPARE(tips, QStringList {"Read article"});
        QTest::mouseClick(shown->findChild<WallTapSurface *>(), Qt::LeftButton, {}, QPoint(6, 6));
        QCOMPARE(opened, 1);
        QVERIFY(!failing->findChild<WallTapSurface *>()->tappable());
    }

    void dateCard_data()
    {
        QTest::addColumn<DateCardKind>("kind");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("when");
        QTest::newRow("earnings by default") << DateCardKind::earnings << ""
                                             << " Before open "
                                             << "wall-date-earnings"
                                             << "EARNINGS"
                                             << "Tomorrow · Before open";
        QTest::newRow("event by default") << DateCardKind::event << ""
                                          << ""
                                          << "wall-date-event"
                                          << "EVENT"
                                          << "Tomorrow";
        QTest::newRow("own badge in capitals") << DateCardKind::event << "Ex-dividend"
                                               << "  "
                                               << "wall-date-event"
                                               << "EX-DIVIDEND"
                                               << "Tomorrow";
    }
    void dateCard()
    {
        QFETCH(DateCardKind, kind);
        QFETCH(QString, badge);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(QString, tag);
        QFETCH(QString, when);
        DateCard card({.date = newYork(2024, 3, 8, 0),
            .title = QStringLiteral("Acme Robotics reports Q4"),
            .kind = kind,
            .subtitle = QStringLiteral("  "),
            .label = label,
            .detail = QStringLiteral("Consensus EPS $1.42"),
            .badge = badge.isEmpty() ? std::nullopt : std::optional(badge),
            .now = newYork(2024, 3, 7, 16)});
        QVERIFY(card.findChild<QWidget *>(key));
        QCOMPARE(card.findChild<StyledText *>(QStringLiteral("wall-date-tag"))->text(), tag);
        QCOMPARE(card.findChild<StyledText *>(QStringLiteral("wall-date-when"))->text(), when);
        auto *leaf = card.findChild<DateLeaf *>(QStringLiteral("wall-date-block"));
        QCOMPARE(shownTexts(leaf), QStringList({"MAR", "8", "Fri"}));
        QCOMPARE(leaf->width(), 48);
        // A blank subtitle takes no line; the detail does.
        QVERIFY(shownTexts(&card).contains(QStringLiteral("Consensus EPS $1.42")));
        QVERIFY(!shownTexts(&card).contains(QStringLiteral("")));
    }

    void compactLeaf()
    {
        DateLeaf leaf(newYork(2024, 12, 31, 0), false, true);
        QCOMPARE(shownTexts(&leaf), QStringList({"DEC", "31"}));
        QCOMPARE(leaf.width(), 36);
    }

    // What a user sees, light and dark, saved beside the test for a look.
    void gallery()
    {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            setCurrentPalette(brightness);
            Page page;
            QList<double> day;
            for (int i = 0; i < 40; ++i)
                day << 100 + 3 * std::sin(i / 5.0) + i * 0.08;
            auto *quotes = new QWidget;
            auto *quoteRow = new QHBoxLayout(quotes);
            quoteRow->setContentsMargins(0, 0, 0, 0);
            quoteRow->addWidget(new QuoteCard({.title = QStringLiteral("SPX"),
                .subtitle = QStringLiteral("S&P 500"),
                .price = 5123.41,
                .change = 41.2,
                .changePercent = 0.81,
                .values = day,
                .previousClose = 101,
                .futurePoints = true}));
            quoteRow->addWidget(new QuoteCard({.title = QStringLiteral("ACME"),
                .subtitle = QStringLiteral("Acme Robotics Holdings Incorporated"),
                .price = 182.4,
                .change = -2.35,
                .changePercent = -1.27,
                .values = day,
                .previousClose = 103}));
            // Too narrow for its price row, which scales down.
            quoteRow->addWidget(new QuoteCard({.title = QStringLiteral("OXTEC"),
                .price = 20713.42,
                .change = -112.35,
                .changePercent = -0.54,
                .futurePoints = true}));
            page.add(quotes);
            page.add(new NewsCard({.title
                = QStringLiteral("Acme Robotics lifts its outlook as service revenue grows "
                                 "faster than hardware for a third quarter"),
                .summary = QStringLiteral("The company now expects sales of $14.1B for the year, "
                                          "ahead of what analysts had pencilled in."),
                .source = QStringLiteral("Wire"),
                .symbol = QStringLiteral("ACME"),
                .published = newYork(2024, 5, 15, 7),
                .imageUrl = kPicture,
                .onTap = [] {},
                .openLabel = QStringLiteral("Open article"),
                .now = newYork(2024, 5, 15, 10)}));
            page.add(new NewsCard({.title = QStringLiteral("Borealis Energy declares a special "
                                                           "dividend"),
                .source = QStringLiteral("Newswire"),
                .symbol = QStringLiteral("BRLX"),
                .published = newYork(2024, 5, 14, 10),
                .imageUrl = kPicture,
                .onTap = [] {},
                .openLabel = QStringLiteral("Read article"),
                .variant = NewsCardVariant::row,
                .now = newYork(2024, 5, 15, 10)}));
            page.add(new WallCardFrame(new DateCard({.date = newYork(2024, 5, 16, 0),
                .title = QStringLiteral("Acme Robotics reports Q1 results"),
                .kind = DateCardKind::earnings,
                .label = QStringLiteral("Before open"),
                .detail = QStringLiteral("Consensus EPS $1.42 · Revenue $3.4B"),
                .now = newYork(2024, 5, 15, 10)})));
            page.add(new WallCardFrame(new DateCard({.date = newYork(2024, 5, 20, 0),
                .title = QStringLiteral("Borealis Energy goes ex-dividend"),
                .kind = DateCardKind::event,
                .subtitle = QStringLiteral("$0.45 per share"),
                .badge = QStringLiteral("Ex-dividend"),
                .now = newYork(2024, 5, 15, 10)})));
            page.resize(420, 200);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTRY_VERIFY(!page.findChild<QWidget *>(QStringLiteral("wall-news-image"))
                             ->grab()
                             .toImage()
                             .allGray());
            page.resize(420,
                page.heightForWidth(420) > 0 ? page.heightForWidth(420) : page.sizeHint().height());
            QCoreApplication::processEvents();
            const QString file = test::outputPath(QStringLiteral("wall-cards-"))
                + (brightness == Brightness::dark ? "dark" : "light") + QStringLiteral(".png");
            QVERIFY(page.grab().save(file));
        }
        setCurrentPalette(Brightness::light);
    }

private:
    std::unique_ptr<test::ServedPictures> _pictures;
};

ORVEX_TEST_MAIN(WallCardsTest)
#include "tst_wall_cards.moc"
