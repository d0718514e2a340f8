/*
 * Checks how search history entries are read from JSON and how UiPreferences adds, removes, clears
 * and stores them. The tests that need a file build a HistoryFixture, whose temporary folder keeps
 * them apart from one another. They either go through the public calls or put raw bytes into the
 * file first and then read through the same UiPreferences object. Those last cases rely on a
 * getter showing what the file holds now, not what was there when the object was made.
 */
#include "app/shared/ui_preferences.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QTemporaryDir>

// Test data columns and QFETCH pass values through QVariant, so the item must be known to the
// meta-type system. It has to stand at global scope, before the first use as a column type.
Q_DECLARE_METATYPE(orvex::SearchHistoryItem)

using namespace orvex;

namespace {

struct HistoryFixture {
    QTemporaryDir dir;
    // The order of the members matters: path is computed from dir and preferences is built from
    // path. Destruction runs backwards, so the folder is removed last.
    QString path = dir.filePath(QStringLiteral("ui_preferences.json"));
    UiPreferences preferences {path};

    // Goes round UiPreferences to plant content it would not write itself. WriteOnly truncates, so
    // the bytes replace the whole file, and they are flushed when file goes out of scope. A
    // failing QVERIFY leaves this helper but not the test that called it.
    void write(const QByteArray &bytes) const
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    json::Object stored() const
    {
        // A file that can't be opened gives an empty object, so a later contains() check fails
        // plainly.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? test::jsonObject(QString::fromUtf8(file.readAll()))
                                              : json::Object {};
    }
};

QStringList queriesOf(const QList<SearchHistoryItem> &items)
{
    QStringList queries;
    for (const SearchHistoryItem &item : items)
        queries.append(item.query);
    return queries;
}

SearchHistoryItem entry(const QString &id, const QString &query)
{
    return SearchHistoryItem {.id = id, .query = query};
}

} // namespace

class UiPreferencesSearchHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the table by its name, the slot's name plus _data, and runs itemsReadLeniently
    // once per row.
    void itemsReadLeniently_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<SearchHistoryItem>("item");
        // Blanks round the query, symbol and name go, the symbol is also put in capitals, and the
        // milliseconds of the time are kept.
        QTest::newRow("full") << R"({"id": "sh-1", "query": " nvlx ", "result_symbol": " nvlx ",
            "result_name": " Novalux ", "result_type": "stock",
            "searched_at": "2026-12-01T14:30:00.250Z"})"
                              << SearchHistoryItem {.id = "sh-1",
                                     .query = "nvlx",
                                     .resultSymbol = "NVLX",
                                     .resultName = "Novalux",
                                     .resultType = "stock",
                                     .searchedAt = QDateTime(
                                         QDate(2026, 12, 1), QTime(14, 30, 0, 250), Qt::UTC)};
        // A number is accepted as an id and becomes its text, 42 to "42".
        QTest::newRow("numeric id, nothing else")
            << R"({"id": 42})" << SearchHistoryItem {.id = "42"};
        // A field of the wrong type, or a time that can't be parsed, costs just that field. Here
        // nothing usable is left, so the result equals a default item.
        QTest::newRow("wrong types read as missing")
            << R"({"query": 3, "result_symbol": [], "searched_at": "later"})"
            << SearchHistoryItem {};
    }
    void itemsReadLeniently()
    {
        QFETCH(QString, json);
        QFETCH(SearchHistoryItem, item);
        const SearchHistoryItem read = SearchHistoryItem::fromJson(test::jsonObject(json));
        QCOMPARE(read, item);
        // Writing an item that was already cleaned and reading it again must change nothing.
        QCOMPARE(SearchHistoryItem::fromJson(read.toJson()), read);
    }

    void addingPutsTheQueryFirstOnceAndKeepsTwenty()
    {
        HistoryFixture f;
        // One more than the limit: adding q21 pushes out the oldest entry, q1, so the list runs
        // from q21 down to q2.
        for (int i = 1; i <= 21; ++i)
            f.preferences.addSearchHistory(QStringLiteral("q%1").arg(i));
        QList<SearchHistoryItem> items = f.preferences.getSearchHistory();
        QCOMPARE(items.size(), 20);
        QCOMPARE(items.first().query, QStringLiteral("q21"));
        QCOMPARE(items.last().query, QStringLiteral("q2"));
        QVERIFY(items.first().searchedAt.has_value());

        // Trimmed and compared without case, this is the q5 already in the list. The old entry is
        // replaced by one in the new spelling, so the size stays 20 and q2 is not pushed out.
        f.preferences.addSearchHistory(
            QStringLiteral("  Q5 "), QStringLiteral("Fifth"), QStringLiteral(" q5x "), {});
        items = f.preferences.getSearchHistory();
        QCOMPARE(items.size(), 20);
        QCOMPARE(items.first().query, QStringLiteral("Q5"));
        QCOMPARE(items.first().resultSymbol, QStringLiteral("Q5X"));
        QCOMPARE(items.first().resultName, QStringLiteral("Fifth"));
        // Looks for a 5 in any query. Had the old entry stayed, q5 would appear here as a third
        // result after q15.
        QCOMPARE(queriesOf(items).filter(QStringLiteral("5")), (QStringList {"Q5", "q15"}));
        // the file keeps what was there besides the history
        QVERIFY(f.stored().contains("search_history"));
    }

    void blankQueryIsRefused()
    {
        HistoryFixture f;
        // The query is trimmed before it is tested, so blanks alone count as empty. The history
        // must be untouched after the throw.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, f.preferences.addSearchHistory("   "));
        QVERIFY(f.preferences.getSearchHistory().isEmpty());
    }

    void removingMatchesIdOrQueryInAnyCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("id") << "sh-2" << QStringList {"alpha", "gamma"};
        QTest::newRow("query in other case, with blanks")
            << " ALPHA " << QStringList {"beta", "gamma"};
        QTest::newRow("unknown") << "delta" << QStringList {"alpha", "beta", "gamma"};
        QTest::newRow("blank removes nothing") << " " << QStringList {"alpha", "beta", "gamma"};
    }
    void removingMatchesIdOrQueryInAnyCase()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, left);
        HistoryFixture f;
        // The third entry has no id on purpose: a blank argument trims to empty text and would
        // match it if blanks were not turned away first.
        f.preferences.setSearchHistory(
            {entry("sh-1", "alpha"), entry("sh-2", "beta"), entry(QString(), "gamma")});
        f.preferences.removeSearchHistoryItem(text);
        QCOMPARE(queriesOf(f.preferences.getSearchHistory()), left);
    }

    void historySharesTheFileWithTheDisplayMode()
    {
        HistoryFixture f;
        // The stray 5 among the entries is skipped and its neighbours are kept in their order.
        f.write(
            R"({"display_mode": "dark", "search_history": [{"query": "a"}, 5, {"query": "b"}]})");
        QCOMPARE(queriesOf(f.preferences.getSearchHistory()), (QStringList {"a", "b"}));
        // Clearing must rewrite the history alone. The display mode read below comes from the same
        // file and would be lost if the file were emptied.
        f.preferences.clearSearchHistory();
        QVERIFY(f.preferences.getSearchHistory().isEmpty());
        QCOMPARE(f.preferences.getDisplayModeName(true), QStringLiteral("dark"));
        // Content that can't be parsed reads as an empty history and does not throw.
        f.write("not json");
        QVERIFY(f.preferences.getSearchHistory().isEmpty());
    }
};

// The Q_OBJECT class is defined in a source file, so the output of moc has to be included below
// it.
ORVEX_TEST_MAIN(UiPreferencesSearchHistoryTest)
#include "tst_ui_preferences_search_history.moc"
