/*
 * Checks the palette's plain functions with tables of values and no window: parsing the typed
 * text, ranking titles, building the result list, deciding whether Enter has a default row, and
 * scrolling a row into view. They feed one another in the palette: the parsed kind and query
 * select the rows, and the same parsed input decides whether Enter takes a row or asks a question.
 * The small helpers build rows without actions and reduce lists to ids, so each expectation is a
 * short list of names.
 */
#include "app/palette/command_palette_dialog.h"
#include "app/palette/palette_ranking.h"
#include "tests/support/test_main.h"

using namespace orvex;

Q_DECLARE_METATYPE(PaletteInputKind)

namespace {

PaletteResult row(const QString &id, const QString &title, bool isCommand = true)
{
    // The subtitle, the unavailable text and the action stay empty, since ranking and defaults are
    // tested on id, title and isCommand alone.
    return {id, title, isCommand, {}, {}, {}};
}

QStringList ids(const QList<PaletteResult> &rows)
{
    QStringList out;
    for (const PaletteResult &r : rows)
        out.append(r.id);
    return out;
}

} // namespace

class PaletteRankingTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<PaletteInputKind>("kind");
        QTest::addColumn<QString>("query");
        QTest::newRow("ticker upper-cased") << "  $aapl " << PaletteInputKind::ticker << "AAPL";
        QTest::newRow("lone dollar") << "$" << PaletteInputKind::ticker << "";
        // Only the outer blanks are trimmed for a ticker, so the one after "$" stays in the query;
        // a panel query in the next row loses it.
        QTest::newRow("blank after dollar kept") << "$ msft" << PaletteInputKind::ticker << " MSFT";
        // Unlike a ticker, a panel query keeps its letter case.
        QTest::newRow("panel trimmed") << "#  Growth " << PaletteInputKind::panel << "Growth";
        QTest::newRow("lone hash") << "#" << PaletteInputKind::panel << "";
        QTest::newRow("text trimmed") << "  New Screen " << PaletteInputKind::text << "New Screen";
        QTest::newRow("empty") << "   " << PaletteInputKind::text << "";
        // The sign counts only as the first character after trimming; anywhere else the input is
        // plain text.
        QTest::newRow("dollar inside text") << "buy $x" << PaletteInputKind::text << "buy $x";
    }
    void parse()
    {
        QFETCH(QString, raw);
        QFETCH(PaletteInputKind, kind);
        QFETCH(QString, query);
        QCOMPARE(PaletteInput::parse(raw), (PaletteInput {kind, query}));
    }

    void rank_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("rank");
        // A lower rank is better: 0 for the whole title, 1 for its beginning, 2 for a match
        // further in.
        QTest::newRow("equal") << "new screen"
                               << "new screen" << 0;
        QTest::newRow("prefix") << "new screen"
                                << "new" << 1;
        QTest::newRow("inside") << "new screen"
                                << "screen" << 2;
        // Every title begins with the empty string, so all rows tie at 1 and an empty query keeps
        // the order in which they were added.
        QTest::newRow("empty query is a prefix") << "export"
                                                 << "" << 1;
    }
    void rank()
    {
        QFETCH(QString, title);
        QFETCH(QString, query);
        QTEST(paletteRank(title, query), "rank");
    }

    // Sections come first, then commands; a stable sort by rank keeps that order on ties.
    void indexOrdersByRankThenByInsertion_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty lists all in order")
            << "" << QStringList {"news", "screen", "compare", "research", "alerts"};
        QTest::newRow("prefix ties keep sections first")
            << "new" << QStringList {"news", "screen", "compare", "research"};
        QTest::newRow("exact match leads") << "new research" << QStringList {"research"};
        // "Show alerts" begins with "s" and ranks 1, so it passes three rows added before it.
        // News, New Screen and New research only contain the letter and rank 2 in their added
        // order; New Compare has none and drops out.
        QTest::newRow("inside ranks after prefix")
            << "s" << QStringList {"alerts", "news", "screen", "research"};
        QTest::newRow("section found by its description") << "headlines" << QStringList {"news"};
        QTest::newRow("no match") << "zzz" << QStringList {};
    }
    void indexOrdersByRankThenByInsertion()
    {
        QFETCH(QString, query);
        PaletteIndex index;
        // The second argument is the text that is searched. Here it holds the description as well,
        // which is how "headlines" finds a row titled News.
        index.add(row("news", "News", false), "news\nlatest headlines");
        index.add(row("screen", "New Screen"), "New Screen");
        index.add(row("compare", "New Compare"), "New Compare");
        index.add(row("research", "New research"), "New research");
        index.add(row("alerts", "Show alerts"), "Show alerts");
        QTEST(ids(index.results(query)), "expected");
    }

    void resultDefault_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("rowsPresent");
        QTest::addColumn<bool>("expected");
        // Without rows there is nothing to default to, even for an empty query.
        QTest::newRow("no rows") << "" << false << false << false;
        QTest::newRow("empty query") << "" << false << true << true;
        // The kind of input alone decides here: neither of the two rows has anything to do with
        // AAPL, yet a ticker has a default.
        QTest::newRow("ticker") << "$AAPL" << false << true << true;
        QTest::newRow("panel") << "#growth" << false << true << true;
        QTest::newRow("question") << "new" << false << true << false;
        // Moving the highlight is an explicit choice of a row, so Enter stops being a question.
        QTest::newRow("question after a move") << "new" << true << true << true;
        QTest::newRow("exact command, any case") << "NEW screen" << false << true << true;
        // The title matches row "news" exactly, but that row has isCommand false, so the text
        // remains a question.
        QTest::newRow("exact section title is not a command") << "news" << false << true << false;
    }
    void resultDefault()
    {
        QFETCH(QString, raw);
        QFETCH(bool, moved);
        QFETCH(bool, rowsPresent);
        const QList<PaletteResult> rows = rowsPresent
            ? QList<PaletteResult> {row("news", "News", false), row("screen", "New Screen")}
            : QList<PaletteResult> {};
        QTEST(paletteHasResultDefault(PaletteInput::parse(raw), rows, moved), "expected");
    }

    void scrollOffset_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("expected");
        // A 200-high viewport over rows 72 high below 8 of padding; at most 400 of scrolling.
        QTest::newRow("visible stays") << 1 << 0 << 0;
        // Row 3 starts at 8 + 3 * 72 = 224 and ends at 296; 296 - 200 = 96 puts its bottom at the
        // viewport's edge.
        QTest::newRow("below scrolls its bottom to the edge") << 3 << 0 << 96;
        // Row 0 starts at 8, above the current offset of 150, so the offset becomes 8 and the
        // padding stays out of view.
        QTest::newRow("above scrolls its top to the edge") << 0 << 150 << 8;
        // Row 9 ends at 8 + 10 * 72 = 728, which would need an offset of 528; the limit of 400
        // wins.
        QTest::newRow("clamped to the range") << 9 << 0 << 400;
    }
    void scrollOffset()
    {
        QFETCH(int, row);
        QFETCH(int, offset);
        // The last two arguments are the viewport height and the largest offset, the same for each
        // row of the table.
        QTEST(paletteScrollOffset(row, offset, 200, 400), "expected");
    }
};

ORVEX_TEST_MAIN(PaletteRankingTest)
#include "tst_palette_ranking.moc"
