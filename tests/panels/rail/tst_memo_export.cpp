/*
 * The tests check how widgets and their saved evidence become a Markdown memo, and how that memo
 * is named and saved. readMemoEvidence() gathers evidence by widget id, buildMemoMarkdown() turns
 * it and the widgets into text, and MemoFileSaver asks for a path before it writes. Readers, path
 * choosers and writers are passed in as lambdas, so no window or backend is needed. Small helpers
 * build the widgets and cut the table out of a memo.
 */
#include "app/panels/memo/memo_export.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

using namespace orvex;
using boost::json::array;
using boost::json::object;

namespace {

// The id, type and title are set last and replace the same keys in `extra`. An empty id gives the
// title "Untitled".
PanelWidget memoWidget(const QString &id, const char *type, object extra = {})
{
    extra["id"] = id.toStdString();
    extra["type"] = type;
    extra["title"] = id.isEmpty() ? "Untitled" : id.toStdString();
    return PanelWidget::fromJson(extra);
}

// The cell embeds the widget's whole JSON, so boards are nested by passing a board as the widget.
// The other fields are the same for each cell.
object boardCell(const PanelWidget &widget)
{
    return {{"widget", widget.json()}, {"kind", "metric"}, {"as_of", "2024-01-02"},
        {"source", "Filings"}, {"summary", "Margins widened."}};
}

QString tableOf(const boost::json::value &evidence)
{
    // The evidence sits under the key "v", which is why the paths expected below begin with v.
    const QString memo = buildMemoMarkdown(QStringLiteral("now"),
        {{QStringLiteral("w"), object {{"v", evidence}}}}, QStringLiteral("T"),
        {memoWidget(QStringLiteral("w"), "table")});
    // The separator row is 14 characters long with its newline, so the result starts at the first
    // field row. It runs to the end of the memo and so includes any limit note.
    return memo.mid(memo.indexOf(QStringLiteral("| --- | --- |\n")) + 14);
}

} // namespace

class MemoExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tablesWriteNestedPathsAndEscapeCells()
    {
        // Object keys are joined with dots and array positions go in brackets, one row for each
        // leaf value.
        QCOMPARE(tableOf(object {{"a", object {{"b", array {1, 2}}}}}),
            QStringLiteral("| v.a.b[0] | 1 |\n| v.a.b[1] | 2 |\n\n"));
        array twelve;
        for (int n = 0; n < 12; ++n)
            twelve.push_back(n);
        // Ten of the twelve records are written, v[0] to v[9]; the other two become one "omitted"
        // row.
        const QString rows = tableOf(twelve);
        QVERIFY(rows.startsWith(QStringLiteral("| v[0] | 0 |\n")));
        QVERIFY(rows.contains(QStringLiteral("| v[9] | 9 |\n| v.omitted | 2 more records |\n")));
        QVERIFY(!rows.contains(QStringLiteral("v[10]")));
        // A bare pipe or line break would split the table row, so the pipe is escaped and the
        // break becomes <br>.
        QCOMPARE(tableOf("a|b\nc"), QStringLiteral("| v | a\\|b<br>c |\n\n"));
        // The object at v.a.b.c.d is not opened: its path gets a row, but e and its 1 are not
        // written.
        const object deep {{"a", {{"b", {{"c", {{"d", {{"e", 1}}}}}}}}}};
        QCOMPARE(tableOf(deep), QStringLiteral("| v.a.b.c.d | Nested value omitted |\n\n"));
    }

    // The notes appear only when something was left out.
    void limitNotesOnlyWhenSomethingWasCut()
    {
        object fifty;
        for (int n = 0; n < 49; ++n)
            fifty[std::to_string(n)] = n;
        QVERIFY(!tableOf(fifty).contains(QStringLiteral("Table limited")));
        // The loop made 49 fields, "0" to "48", so this one makes exactly 50, which still fits.
        fifty["50"] = 50;
        QVERIFY(!tableOf(fifty).contains(QStringLiteral("Table limited")));
        // With y there are 51 fields. Those of x come first and use up the 50 rows, so v.y is
        // dropped and the note follows.
        QVERIFY(tableOf(object {{"x", fifty}, {"y", 1}})
                    .contains(QStringLiteral("| v.x.50 | 50 |\n\nTable limited to 50 fields.\n")));

        QList<PanelWidget> hundred;
        for (int n = 0; n < 100; ++n)
            hundred.append(memoWidget(QStringLiteral("n%1").arg(n), "note"));
        QVERIFY(!buildMemoMarkdown({}, {}, QStringLiteral("T"), hundred).contains(u"Memo limited"));
        // A hundred widgets fit without a note; this is the 101st.
        hundred.append(memoWidget(QStringLiteral("extra"), "note"));
        QVERIFY(buildMemoMarkdown({}, {}, QStringLiteral("T"), hundred)
                    .endsWith(QStringLiteral("Memo limited to 100 widgets.\n")));
    }

    void boardsNestTwoLevelsAndDuplicatesWriteOnce()
    {
        // This board sits on the third level, inside middle, which is inside outer. Its heading,
        // source and summary are still written, but "Innermost" gives way to the depth message.
        const PanelWidget inner
            = memoWidget(QStringLiteral("inner"), "answer_board", {{"narrative", "Innermost"}});
        const PanelWidget middle = memoWidget(QStringLiteral("middle"), "answer_board",
            {{"narrative", "Middle words"}, {"cells", array {boardCell(inner)}}});
        const PanelWidget note = memoWidget(QStringLiteral("note"), "note", {{"text", "Mine"}});
        const PanelWidget outer = memoWidget(QStringLiteral("outer"), "answer_board",
            {{"narrative", "Outer words"}, {"cells", array {boardCell(middle), boardCell(note)}}});
        // The note is both in a cell of the outer board and at the top level. The board comes
        // first, so the note is written there, with the cell's type and source lines, and not
        // again.
        const QString memo = buildMemoMarkdown(
            QStringLiteral("2024-01-02T00:00:00Z"), {}, QStringLiteral("Board"), {outer, note});
        QCOMPARE(memo,
            QStringLiteral("# Board\n\nAs of: 2024-01-02T00:00:00Z\n\n"
                           "## outer\n\nOuter words\n\n"
                           "## middle\n\nType: metric · As of: 2024-01-02\nSource: Filings\n\n"
                           "Margins widened.\n\nMiddle words\n\n"
                           "## inner\n\nType: metric · As of: 2024-01-02\nSource: Filings\n\n"
                           "Margins widened.\n\nNested board omitted: maximum depth 2.\n\n"
                           "## note\n\nType: metric · As of: 2024-01-02\nSource: Filings\n\n"
                           "Margins widened.\n\nMine\n\n"));
        // The walk visits each id once and no board itself.
        QStringList visited;
        for (const PanelWidget &widget : memoWidgets({outer, note, note}))
            visited.append(widget.id());
        QCOMPARE(visited, QStringList {QStringLiteral("note")});
    }

    void askWidgetsWriteTheirSavedAnswers()
    {
        const PanelWidget ask = memoWidget(QStringLiteral("ask"), "ask", {{"question", "Why?"}});
        // Two of the five messages make it into the memo. The user's turn, the answer with the
        // "partial-1" id and the blank answer are left out; "Also." stays although it has no
        // status. A rule separates the two that remain.
        const array messages {object {{"role", "user"}, {"content", "Why?"}},
            object {{"role", "assistant"}, {"content", "Because."}, {"turn_status", "completed"}},
            object {{"role", "assistant"}, {"content", "Half"}, {"id", "partial-1"}},
            object {{"role", "assistant"}, {"content", "  "}},
            object {{"role", "assistant"}, {"content", "Also."}}};
        const QString memo = buildMemoMarkdown(
            {}, {{QStringLiteral("ask"), {{"messages", messages}}}}, QStringLiteral("T"), {ask});
        QVERIFY(memo.contains(QStringLiteral("Question: Why?\n\nBecause.\n\n---\n\nAlso.\n\n")));
        // Failed history and empty history read differently: the first could not be read, the
        // second may still be on its way.
        QCOMPARE(savedAskMarkdown({{"status", "unavailable"}}),
            QStringLiteral("Saved Ask history could not be read."));
        QCOMPARE(savedAskMarkdown({}),
            QStringLiteral("No saved Ask answer. Research may still be in progress."));
    }

    void evidenceIsReadInOrderAndFailuresBecomeUnavailable()
    {
        const QList<PanelWidget> widgets {memoWidget(QStringLiteral("a"), "table"),
            memoWidget(QStringLiteral("n"), "markdown", {{"markdown", "# Hi"}}),
            memoWidget(QStringLiteral("b"), "metric_grid")};
        // Records which widgets the reader is asked for: a and b in list order, but not n, whose
        // evidence is its own markdown.
        QStringList asked;
        const MemoEvidence evidence = test::await(
            readMemoEvidence(widgets, [&asked](PanelWidget widget) -> QCoro::Task<object> {
                asked.append(widget.id());
                // The exception comes out where the task is awaited, and readMemoEvidence() turns
                // it into an "unavailable" entry, so the memo can still be built.
                if (widget.id() == u"b")
                    throw std::runtime_error("gone");
                co_return object {{"price", 1}};
            }));
        QCOMPARE(asked, (QStringList {"a", "b"}));
        QCOMPARE(evidence.value("n"), (object {{"authored_text", "# Hi"}}));
        QCOMPARE(evidence.value("b"),
            (object {{"status", "unavailable"}, {"note", "Saved evidence could not be read."}}));
        const QString memo = buildMemoMarkdown({}, evidence, QStringLiteral("T"), widgets);
        QVERIFY(memo.contains(QStringLiteral(
            "| status | unavailable |\n| note | Saved evidence could not be read. |")));
        // A widget with no entry at all gets a plain sentence, unlike the failed read above, which
        // is written as a table.
        QVERIFY(buildMemoMarkdown({}, {}, QStringLiteral("T"), {widgets[0]})
                    .contains(QStringLiteral("Saved evidence unavailable.")));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("words") << "Compare ALPN vs BLUF"
                               << "Compare-ALPN-vs-BLUF.md";
        // Dashes and punctuation at the ends are trimmed, and the colon and space between the
        // words become one dash.
        QTest::newRow("edges") << "  --Thesis: ALPN!! "
                               << "Thesis-ALPN.md";
        QTest::newRow("empty") << ""
                               << "research-memo.md";
        QTest::newRow("punctuation") << "?!*"
                                     << "research-memo.md";
        // Accented letters count as separators: "é", the space and "ü" form one run and give one
        // dash.
        QTest::newRow("accents") << "Café ümlaut"
                                 << "Caf-mlaut.md";
        QTest::newRow("long") << QString(150, u'a') << QString(100, u'a') + ".md";
        // The name is cut to 100 characters after trimming. Here 99 letters, a dash and "b" make
        // 101, so the cut removes "b" and the dash stays at the end.
        QTest::newRow("dash at the cut") << QString(99, u'a') + " b" << QString(99, u'a') + "-.md";
    }
    void fileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(memoFilename(title), name);
    }

    void cancellingOrLeavingWritesNothing()
    {
        int writes = 0;
        // No path from the chooser means cancelled: save() returns nothing and the writer is not
        // called.
        const MemoFileSaver cancelled(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            [&writes](const QString &, const QString &) { ++writes; });
        QCOMPARE(test::await(cancelled.save("m.md", "# M")), std::nullopt);
        bool shown = true;
        const MemoFileSaver chosen(
            [&shown](QString) -> QCoro::Task<std::optional<QString>> {
                // The page goes away while the chooser is open, so a path does come back, but the
                // check passed to save() is false by then and stops the write.
                shown = false;
                co_return QStringLiteral("/tmp/m.md");
            },
            [&writes](const QString &, const QString &) { ++writes; });
        QCOMPARE(test::await(chosen.save("m.md", "# M", [&shown] { return shown; })), std::nullopt);
        // Both savers count into the same variable, so one zero covers the cancelled save and the
        // abandoned one.
        QCOMPARE(writes, 0);
    }
};

ORVEX_TEST_MAIN(MemoExportTest)

#include "tst_memo_export.moc"
