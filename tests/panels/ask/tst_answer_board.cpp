/*
 * Checks how an answer board turns its JSON into cells, headers and notices, and how its sources
 * and narrative are chosen. The layout tests build a board through boardJson and boardOf, then
 * read its labels with textsOf or count its children by object name, so those names must match the
 * ones the board sets. The source and narrative tests call free functions and need no board.
 */
#include "app/panels/ask/answer_board.h"
#include "app/panels/ask/panel_ask_view.h"
#include "app/ui/styled_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;

namespace {

boost::json::object boardJson(boost::json::array cells, boost::json::value narrative = nullptr)
{
    return {{"id", "board-1"}, {"type", "answer_board"}, {"narrative", std::move(narrative)},
        {"cells", std::move(cells)}};
}

// The board gets no parent widget, so the returned pointer is its only owner and must be kept
// while its children are read.
std::unique_ptr<AnswerBoard> boardOf(const boost::json::object &json, int depth = 0)
{
    return std::make_unique<AnswerBoard>(
        nullptr, PanelWidgetContext {.widget = PanelWidget::fromJson(json), .depth = depth});
}

// The search goes through all descendants, so the labels of nested boards are listed along with
// those of the outer one.
QStringList textsOf(const QWidget &widget)
{
    QStringList texts;
    for (const StyledText *text : widget.findChildren<StyledText *>())
        texts << text->text();
    return texts;
}

boost::json::array companyCells(int count)
{
    boost::json::array cells;
    for (int index = 0; index < count; ++index)
        cells.push_back({{"widget", {{"id", index}, {"type", "company"}}}});
    return cells;
}

} // namespace

class TestAnswerBoard : public QObject {
    Q_OBJECT

private slots:
    void boardsNestTwoDeepAtMost()
    {
        // Three boards are nested, the outer one at depth 0, the middle at 1 and the inner at 2,
        // which is where the note takes over.
        const boost::json::object inner = boardJson({});
        const boost::json::object middle = boardJson({{{"title", "Inner"}, {"widget", inner}}});
        const auto board = boardOf(boardJson({{{"title", "Middle"}, {"widget", middle}}}));
        QCOMPARE(
            textsOf(*board).count(QStringLiteral("Nested board omitted: maximum depth 2.")), 1);
        // findChildren leaves out the board it is called on, so the two are the middle and the
        // inner one: the inner board still gets its widget.
        QCOMPARE(board->findChildren<AnswerBoard *>().size(), 2);
    }

    void showsTheFirstFiftyCells_data()
    {
        QTest::addColumn<int>("cells");
        QTest::addColumn<bool>("textWidgetFirst");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<bool>("note");
        QTest::newRow("50") << 50 << false << 50 << false;
        QTest::newRow("51") << 51 << false << 50 << true;
        // The cell whose widget is a string draws nothing but uses up one of the 50 places, so 49
        // are drawn. The total does not pass 50, so there is no note.
        QTest::newRow("a text widget takes a place") << 50 << true << 49 << false;
    }
    void showsTheFirstFiftyCells()
    {
        QFETCH(int, cells);
        QFETCH(bool, textWidgetFirst);
        QFETCH(int, drawn);
        QFETCH(bool, note);
        boost::json::array list = companyCells(cells);
        if (textWidgetFirst)
            list.at(0).as_object()["widget"] = "not a widget";
        // This entry is not an object and must not count as a cell: in the row "50" the list now
        // has 51 entries, yet no note is expected.
        list.push_back("not a cell");
        const auto board = boardOf(boardJson(std::move(list)));
        QCOMPARE(board->findChildren<QWidget *>(QStringLiteral("answer-board-cell")).size(), drawn);
        QCOMPARE(
            textsOf(*board).contains(QStringLiteral("Showing the first 50 evidence cells.")), note);
    }

    void cellHeadersReadWhatIsThere()
    {
        // The first cell has no title, an empty summary and a source that is the number 0; the
        // second has a number as its title. Numbers must be shown as text, and 0 must not be taken
        // for a missing source.
        const auto board = boardOf(boardJson({
            {{"widget", {{"id", 7}, {"type", "company"}}}, {"summary", ""}, {"source", 0}},
            {{"title", 12}, {"widget", {{"id", "w"}, {"type", "company"}}}, {"summary", "Short."}},
        }));
        const QStringList texts = textsOf(*board);
        QVERIFY(texts.contains(QStringLiteral("Source: 0")));
        QVERIFY(texts.contains(QStringLiteral("12")));
        QVERIFY(texts.contains(QStringLiteral("Short.")));
        // The empty summary must produce no label at all, not a blank one.
        QVERIFY(!texts.contains(QString()));
        QVERIFY(board->findChildren<QWidget *>(QStringLiteral("answer-board-cell")).size() == 2);
        // The temporary board lives until the end of this full expression, so its label is read
        // while it still exists.
        QVERIFY(boardOf(boardJson({}))->findChildren<StyledText *>().first()->text()
            == QStringLiteral("No selected evidence cells."));
    }

    void sourcesPastTheHundredthAreUnavailable()
    {
        // The ids run from s0 to s100. Keeping the first 100 makes s99 the last one found and s100
        // the first one lost.
        boost::json::array sources;
        for (int index = 0; index < 101; ++index)
            sources.push_back(
                {{"source_id", QStringLiteral("s%1").arg(index).toStdString()}, {"title", "T"}});
        const boost::json::value list = sources;
        const QList<boost::json::object> read = boardSources(&list);
        QCOMPARE(read.size(), 100);
        QCOMPARE(boardSource(QStringLiteral("s99"), read).at("title").as_string(), "T");
        // An id that is not in the list gives an object with that id and a note, not an empty
        // result.
        QCOMPARE(boardSource(QStringLiteral("s100"), read),
            (boost::json::object {
                {"source_id", "s100"}, {"note", "Saved source details are unavailable."}}));
    }

    void savedAskNarrativeSettles_data()
    {
        // The columns live, streaming and persistence fill the thread's snapshot, while turn and
        // messages are the stored state as JSON text. The column preview tells whether the shown
        // text still counts as provisional.
        QTest::addColumn<QString>("live");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<int>("persistence");
        QTest::addColumn<QString>("turn");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("preview");
        const int unknown = int(AskPersistence::unknown);
        // With no live text and no message, the text comes from the partial_text of the failed
        // turn.
        QTest::newRow("partial turn, nothing saved")
            << "" << false << unknown << R"({"status": "failed", "partial_text": "Half"})"
            << "[]"
            << "Half" << true;
        QTest::newRow("saved and completed")
            << "" << false << unknown << R"({"status": "completed"})"
            << R"([{"role": "assistant", "content": "Saved", "turn_status": "completed"}])"
            << "Saved" << false;
        QTest::newRow("live replaces the saved answer")
            << "Live" << true << unknown << R"({"status": "completed"})"
            << R"([{"role": "assistant", "content": "Saved"}])"
            << "Live" << true;
        // Both a live text and a partial_text "x" exist, and the live one wins. The end of
        // streaming alone does not settle it, so it remains a preview.
        QTest::newRow("ended, not yet saved")
            << "Live" << false << unknown << R"({"status": "running", "partial_text": "x"})"
            << "[]"
            << "Live" << true;
        // The turn still reads as running here, but persistence is saved, and that is enough to
        // end the preview.
        QTest::newRow("ended and saved")
            << "Live" << false << int(AskPersistence::saved) << R"({"status": "running"})"
            << "[]"
            << "Live" << false;
        QTest::newRow("unsaved assistant message, no turn")
            << "" << false << unknown << "null"
            << R"([{"role": "assistant", "id": "partial-1", "content": "Draft"}])"
            << "Draft" << true;
    }
    void savedAskNarrativeSettles()
    {
        QFETCH(QString, live);
        QFETCH(bool, streaming);
        QFETCH(int, persistence);
        QFETCH(QString, turn);
        QFETCH(QString, messages);
        QFETCH(QString, shown);
        QFETCH(bool, preview);
        AskThreadSnapshot snapshot;
        snapshot.text = live;
        snapshot.streaming = streaming;
        snapshot.persistence = AskPersistence(persistence);
        const boost::json::value turnJson = boost::json::parse(turn.toStdString());
        QList<boost::json::object> stored;
        const boost::json::value storedJson = boost::json::parse(messages.toStdString());
        for (const boost::json::value &message : storedJson.as_array())
            stored.append(message.as_object());
        // A turn column of "null" parses to a JSON null and is passed as no turn.
        const BoardNarrativeText text = boardNarrativeText(snapshot,
            turnJson.is_object() ? std::optional(turnJson.as_object()) : std::nullopt, stored);
        QCOMPARE(text.shown, shown);
        QCOMPARE(text.preview, preview);
    }

    void withoutAnAskScopeTheNarrativeIsItsQuestion()
    {
        // The narrative is an ask widget, and without an Ask scope only its question could be
        // shown. That is empty, so the notice appears.
        const auto board = boardOf(boardJson({}, {{"id", "n"}, {"type", "ask"}, {"question", ""}}));
        QVERIFY(textsOf(*board).contains(QStringLiteral("No saved narrative available.")));
    }
};

ORVEX_TEST_MAIN(TestAnswerBoard)
#include "tst_answer_board.moc"
