/*
 * Drives a story card by mouse, keyboard and accessibility interface, and checks its layout to the
 * pixel. story() supplies one article with a long headline and source, and ShownCard puts it on
 * screen with a quote for one of its two tickers and records what the card asks to open. Tests
 * look up chip positions from the card when they need them, because the chips flow again when the
 * width or the quotes change.
 */
#include "app/markets/news/news_story_card.h"
#include "tests/support/test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QSet>

using namespace orvex;

namespace {

// A fixed present, one hour after the story's 14:00 publication, so the card does not depend on
// when the tests run.
const QDateTime kNow(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC);
// Long enough to be cut at a width of 300, yet shown whole at 1400.
const QString kTitle = QStringLiteral(
    "Regulators widen their inquiry into the merger as shares of both companies slide again");
const QString kSource = QStringLiteral("The Thoroughly Long Named Business Wire");
const QString kTagTip = QStringLiteral("Law-firm investor solicitation");

NewsArticle story(bool lawFirm, QStringList tickers)
{
    NewsArticle::Fields fields;
    fields.title = kTitle;
    fields.url = QStringLiteral("https://news.example/merger");
    // The accessibility check below looks for the end of this sentence, so the two must change
    // together.
    fields.text = QStringLiteral("Both boards said they expect the deal to close next year.");
    fields.site = kSource;
    fields.published = readDateTimeText(u"2024-01-02T14:00:00Z");
    fields.tickers = std::move(tickers);
    fields.isLawFirmNews = lawFirm;
    return NewsArticle(fields);
}

// A card on screen at `width` that records what it was asked to open.
struct ShownCard {
    ShownCard(int width, bool lawFirm = true, bool opens = true)
    {
        NewsStoryCardOptions options {
            .openStock = [this](const QString &symbol) { stocks.append(symbol); }};
        // Left unset, the card has no story to open, which is how a story without a link is
        // played.
        if (opens)
            options.open = [this] { ++opened; };
        NewsQuotes quotes;
        // MSFT gets no quote, so chips with and without one are laid out side by side.
        quotes.insert(QStringLiteral("AAPL"), NewsQuote {190.25, -2.0, -1.05});
        card = std::make_unique<NewsStoryCard>(
            story(lawFirm, {"AAPL", "MSFT"}), quotes, kNow, std::move(options));
        // The card reports the height it needs for this width, and gets it, so that the chips at
        // its foot lie inside.
        card->resize(width, card->heightForWidth(width));
        card->show();
    }

    // Where a chip shows on the card.
    QRect chip(const QString &symbol) const
    {
        // A symbol with no chip on the card yields a null rectangle.
        for (qsizetype i = 0; i < card->chipCount(); ++i)
            if (card->chipSymbol(i) == symbol)
                return card->chipBox(i);
        return {};
    }

    // Every tooltip the card offers anywhere on it.
    QSet<QString> toolTips() const
    {
        QSet<QString> tips;
        // Looks at every second pixel in both directions, which still hits any area at least two
        // pixels wide and high. The set merges the repeats.
        for (int y = 0; y < card->height(); y += 2)
            for (int x = 0; x < card->width(); x += 2)
                if (const QString tip = card->toolTipAt({x, y}); !tip.isEmpty())
                    tips.insert(tip);
        return tips;
    }

    int opened = 0;
    QStringList stocks;
    std::unique_ptr<NewsStoryCard> card;
};

} // namespace

class NewsStoryCardTest : public QObject {
    Q_OBJECT
private slots:
    void aClickOpensTheStoryAndAChipItsStock()
    {
        ShownCard shown(440);
        // Focus and key presses need the card's window to be the active one.
        QApplication::setActiveWindow(shown.card.get());
        // A point on the card that lies on no chip: the story opens and, as the list compared
        // below shows, no stock does.
        QTest::mouseClick(shown.card.get(), Qt::LeftButton, {}, QPoint(40, 180));
        QCOMPARE(shown.opened, 1);
        QTest::mouseClick(
            shown.card.get(), Qt::LeftButton, {}, shown.chip(QStringLiteral("MSFT")).center());
        QCOMPARE(shown.stocks, QStringList {QStringLiteral("MSFT")});
        // A click on a chip must not count as a click on the card as well.
        QCOMPARE(shown.opened, 1);
        QCOMPARE(shown.card->focusedChip(), 1);
        // Each chip is a tab stop that Space presses, as a button is.
        shown.card->clearFocus();
        // Arriving by Tab starts at the first chip, although MSFT had the focus before.
        shown.card->setFocus(Qt::TabFocusReason);
        QCOMPARE(shown.card->focusedChip(), 0);
        QTest::keyClick(shown.card.get(), Qt::Key_Space);
        QCOMPARE(shown.stocks.last(), QStringLiteral("AAPL"));
        QTest::keyClick(shown.card.get(), Qt::Key_Tab);
        QCOMPARE(shown.card->focusedChip(), 1);
        QTest::keyClick(shown.card.get(), Qt::Key_Space);
        QCOMPARE(shown.stocks.last(), QStringLiteral("MSFT"));
        // The arrow only moves the focus back to AAPL. The last stock opened stays MSFT, which the
        // press near the end relies on.
        QTest::keyClick(shown.card.get(), Qt::Key_Left);
        QCOMPARE(shown.card->focusedChip(), 0);
        QCOMPARE(shown.opened, 1);
        // Without a link the card does not react, but its chips still point.
        ShownCard linkless(440, true, false);
        QTest::mouseClick(linkless.card.get(), Qt::LeftButton, {}, QPoint(40, 180));
        QCOMPARE(linkless.opened, 0);
        QCOMPARE(linkless.card->cursor().shape(), Qt::ArrowCursor);
        // The pointing hand here belongs to the chip alone, as the card around it showed a plain
        // arrow.
        QTest::mouseMove(linkless.card.get(), linkless.chip(QStringLiteral("AAPL")).center());
        QCOMPARE(linkless.card->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(shown.card->cursor().shape(), Qt::PointingHandCursor);
        // A screen reader sees one button per chip, which it can press.
        QApplication::setActiveWindow(shown.card.get());
        QAccessibleInterface *card = QAccessible::queryAccessibleInterface(shown.card.get());
        QCOMPARE(card->childCount(), 2);
        QAccessibleInterface *apple = card->child(0);
        QCOMPARE(apple->role(), QAccessible::Button);
        QCOMPARE(apple->text(QAccessible::Name), QStringLiteral("AAPL"));
        QCOMPARE(apple->text(QAccessible::Description), QStringLiteral("Open AAPL"));
        // AAPL has had the focus since the Left key above, and the accessible state must agree.
        QVERIFY(apple->state().focused);
        QCOMPARE(card->indexOfChild(apple), 0);
        QCOMPARE(card->focusChild(), apple);
        // Accessible rectangles are in screen coordinates, and childAt() expects the same.
        const QRect appleOnScreen = apple->rect();
        QCOMPARE(card->childAt(appleOnScreen.center().x(), appleOnScreen.center().y()), apple);
        apple->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // MSFT was opened last before this, so AAPL here can only come from the accessible press.
        QCOMPARE(shown.stocks.last(), QStringLiteral("AAPL"));
        // Its painted texts reach a screen reader through the card.
        QCOMPARE(shown.card->accessibleName(), kTitle);
        QVERIFY(shown.card->accessibleDescription().startsWith(kSource + QStringLiteral(", ")));
        QVERIFY(shown.card->accessibleDescription().endsWith(QStringLiteral("close next year.")));
    }

    void toolTipsTellWhatIsCutShortAndWhatTheTagMeans_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("lawFirm");
        QTest::addColumn<QStringList>("tips");
        const QString apple = QStringLiteral("Open AAPL");
        const QString microsoft = QStringLiteral("Open MSFT");
        // At 300 the source and headline do not fit, so their full texts are offered. The tag and
        // the chips have tooltips at either width.
        QTest::newRow("narrow: source and headline cut")
            << 300 << true << QStringList {kTagTip, kSource, kTitle, apple, microsoft};
        QTest::newRow("narrow without the tag")
            << 300 << false << QStringList {kSource, kTitle, apple, microsoft};
        QTest::newRow("wide: all shown whole")
            << 1400 << true << QStringList {kTagTip, apple, microsoft};
    }
    void toolTipsTellWhatIsCutShortAndWhatTheTagMeans()
    {
        QFETCH(int, width);
        QFETCH(bool, lawFirm);
        QFETCH(QStringList, tips);
        const ShownCard shown(width, lawFirm);
        // Compared as sets: order does not matter, but a tooltip too many fails just as a missing
        // one does.
        QCOMPARE(shown.toolTips(), QSet<QString>(tips.cbegin(), tips.cend()));
    }

    void theLayoutFollowsTheWidthAndChipsStayInside_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("chipsCut");
        QTest::newRow("narrow") << 400 << false << false;
        // 551 and 552 are the two sides of the step from the narrow to the wide layout.
        QTest::newRow("last narrow") << 551 << false << false;
        QTest::newRow("first wide") << 552 << true << false;
        // Padding of 16 on both sides leaves 150 - 32 = 118 pixels, less than the AAPL chip wants.
        QTest::newRow("too narrow for a chip") << 150 << false << true;
    }
    void theLayoutFollowsTheWidthAndChipsStayInside()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(bool, chipsCut);
        ShownCard shown(width);
        const int height = shown.card->heightForWidth(width);
        const QRect apple = shown.chip(QStringLiteral("AAPL"));
        const QRect microsoft = shown.chip(QStringLiteral("MSFT"));
        // The chips close the card, side by side or one under the other; a wide card is at least
        // as tall as its thumbnail.
        const int chipsEnd = std::max(apple.bottom(), microsoft.bottom()) + 1 + 16;
        // The thumbnail with its padding needs 16 + 100 + 16 = 132 pixels, which sets the least
        // height of a wide card only.
        QCOMPARE(height, wide ? std::max(chipsEnd, 16 + 100 + 16) : chipsEnd);
        QVERIFY(!apple.intersects(microsoft));
        // Under the thumbnail when narrow, beside it when wide.
        QCOMPARE(apple.x(), wide ? 16 + 148 + 16 : 16);
        // A chip wider than the room is cut at the card's padding.
        QVERIFY(apple.right() < width - 16);
        // The last pixel inside the padding is width - 17, which is 133 for a width of 150. A chip
        // ends exactly there only when it was cut.
        QCOMPARE(apple.right() == width - 16 - 1, chipsCut);
        // New quotes change a chip's width in place: the chips flow again.
        NewsQuotes quotes;
        // The longer figures need a chip of another width than the first quote did.
        quotes.insert(QStringLiteral("AAPL"), NewsQuote {12345.5, 800.0, 6.9});
        shown.card->setQuotes(quotes);
        const QRect wider = shown.chip(QStringLiteral("AAPL"));
        // A cut chip is held to the room there is, so its width need not change with the quote.
        if (!chipsCut) {
            QVERIFY(wider.width() != apple.width());
            // An uncut chip must be exactly as wide as one built on its own with the same symbol
            // and quote.
            QCOMPARE(wider.width(),
                NewsTickerChip(QStringLiteral("AAPL"), quotes.value(QStringLiteral("AAPL")))
                    .size()
                    .width());
        }
        // Holds for the cut case too: MSFT has to make way for whatever room AAPL now takes.
        QVERIFY(!wider.intersects(shown.chip(QStringLiteral("MSFT"))));
    }
};

ORVEX_TEST_MAIN(NewsStoryCardTest)
#include "tst_news_story_card.moc"
