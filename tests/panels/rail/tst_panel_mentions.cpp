/*
 * Checks the text side of $ticker and #widget mentions without any window or backend. One part
 * finds the mention that ends at the caret, another writes a chosen suggestion back into the text,
 * and the rest narrows candidate lists by what was typed. Positions are character indexes: a token
 * starts at its sigil, ends just before its end index, and its query leaves the sigil out.
 */
#include "app/panels/rail/panel_mentions.h"
#include "tests/support/test_main.h"

using namespace orvex;

// Makes the optional usable as a test data column. The macro specialises a Qt template, so it has
// to stand at global scope, with the type named in full.
Q_DECLARE_METATYPE(std::optional<orvex::ActiveMention>)

class PanelMentionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void activeMentionAtTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<std::optional<ActiveMention>>("expected");
        const auto ticker = [](int start, int end, const char *query) {
            return std::optional(ActiveMention {MentionKind::ticker, {start, end, query}});
        };
        const auto widget = [](int start, int end, const char *query) {
            return std::optional(ActiveMention {MentionKind::widget, {start, end, query}});
        };
        const std::optional<ActiveMention> none;
        // The sigil is at index 4 and the caret at 8, so the token spans 4 to 8 and the query is
        // the three letters between.
        QTest::newRow("ticker after a blank") << "buy $aap" << 8 << ticker(4, 8, "aap");
        // A sigil counts only at the start of the text or after a blank, so a dollar sign inside a
        // word opens nothing.
        QTest::newRow("sigil inside a word") << "x$aap" << 5 << none;
        // A lone sigil is already a mention with an empty query, which lets the bar react before
        // the first letter.
        QTest::newRow("lone sigil") << "$" << 1 << ticker(0, 1, "");
        // A ticker query may not begin with a digit, which keeps amounts of money from being taken
        // for tickers.
        QTest::newRow("digit after the sigil") << "$1abc" << 5 << none;
        QTest::newRow("dots and dashes") << "see $brk.b-x" << 12 << ticker(4, 12, "brk.b-x");
        // The two rows use the same text with different carets. At 20 the search backwards meets
        // the $ at 17; at 12 it meets the # at 8, and the ticker further right plays no part.
        QTest::newRow("nearest sigil wins") << "compare #rev and $ms" << 20 << ticker(17, 20, "ms");
        QTest::newRow("caret after the widget")
            << "compare #rev and $ms" << 12 << widget(8, 12, "rev");
        QTest::newRow("widget with underscore")
            << "#net_income" << 11 << widget(0, 11, "net_income");
        // The text has three characters, so 3 is the last valid caret. Values outside the range
        // give no mention and are not moved to the nearest end.
        QTest::newRow("caret past the end") << "$ab" << 4 << none;
        QTest::newRow("negative caret") << "$ab" << -1 << none;
        QTest::newRow("after a blank the word ended") << "$ab " << 4 << none;
    }
    void activeMentionAtTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(std::optional<ActiveMention>, expected);
        QCOMPARE(activeMention(text, caret), expected);
    }

    void insertMentionSwallowsTheRestOfTheWord()
    {
        // The token ends at 7, in the middle of "msxx". The leftover "xx" is replaced too, and the
        // blank already there is reused. The new caret is 4 + 1 + 4 + 1 = 10, just behind that
        // blank.
        const MentionToken token {4, 7, QStringLiteral("ms")};
        QCOMPARE(insertMention(QStringLiteral("buy $msxx now"), token, QStringLiteral("MSFT"),
                     MentionKind::ticker),
            (MentionInsertion {QStringLiteral("buy $MSFT now"), 10}));
        // At the end of the text there is no blank to reuse, so one is added and the caret again
        // lands on 10.
        QCOMPARE(insertMention(
                     QStringLiteral("buy $ms"), token, QStringLiteral("MSFT"), MentionKind::ticker),
            (MentionInsertion {QStringLiteral("buy $MSFT "), 10}));
        // A widget's tail keeps a dot: it is not part of a widget handle.
        QCOMPARE(insertMention(QStringLiteral("#re.x"), {0, 3, QStringLiteral("re")},
                     QStringLiteral("revenue"), MentionKind::widget),
            (MentionInsertion {QStringLiteral("#revenue .x"), 9}));
    }

    void tickersAreFilteredDeduplicatedAndCapped()
    {
        // BAAP only contains the query and does not start with it, and the crypto entry is dropped
        // for its kind. The lower-case "aapl" repeats AAPL, so the earlier entry wins with its
        // name.
        const QList<PanelTickerMatch> matches {
            {QStringLiteral("AAPL"), QStringLiteral("Apple"), QStringLiteral("stock")},
            {QStringLiteral("AAP"), QStringLiteral("Advance Auto"), QStringLiteral("stock")},
            {QStringLiteral("aapl"), QStringLiteral("Apple ETF"), QStringLiteral("etf")},
            {QStringLiteral("AAPX"), QStringLiteral("Coin"), QStringLiteral("crypto")},
            {QStringLiteral("BAAP"), QStringLiteral("Other"), QStringLiteral("stock")},
        };
        QCOMPARE(matchingTickers(matches, QStringLiteral("aap")),
            (QList<MentionSuggestion> {{QStringLiteral("AAP"), QStringLiteral("Advance Auto")},
                {QStringLiteral("AAPL"), QStringLiteral("Apple")}}));
        // Eight matches are cut to six. Z comes last in the input but first in the result, so
        // sorting happens before the cut. With no company name given, the symbol serves as its own
        // label.
        QList<PanelTickerMatch> many;
        for (const char *symbol : {"ZZZZZ", "ZZ", "ZZZ", "ZA", "ZB", "ZZZZ", "ZC", "Z"})
            many.append({QString::fromLatin1(symbol), QString(), QStringLiteral("fund")});
        const QList<MentionSuggestion> capped = matchingTickers(many, QStringLiteral("z"));
        QStringList symbols;
        for (const MentionSuggestion &suggestion : capped)
            symbols.append(suggestion.value + u'=' + suggestion.label);
        QCOMPARE(symbols, (QStringList {"Z=Z", "ZA=ZA", "ZB=ZB", "ZC=ZC", "ZZ=ZZ", "ZZZ=ZZZ"}));
    }

    void widgetsMatchTheirHandleByPrefix()
    {
        const QList<MentionSuggestion> all {
            {QStringLiteral("Revenue"), QStringLiteral("Revenue table")},
            {QStringLiteral("chart"), QStringLiteral("Chart")},
            {QStringLiteral("rev2"), QStringLiteral("Second")}};
        // Case is ignored on both sides, the order of the input is kept, and the handles come back
        // in their own spelling.
        QCOMPARE(matchingWidgets(all, QStringLiteral("REV")),
            (QList<MentionSuggestion> {all[0], all[2]}));
        // An empty query, as right after typing #, offers every widget.
        QCOMPARE(matchingWidgets(all, QString()), all);
        QVERIFY(widgetMentionsOf(nullptr).isEmpty());
    }
};

ORVEX_TEST_MAIN(PanelMentionsTest)

#include "tst_panel_mentions.moc"
