/*
 * Checks the functions between table answers and what the user sees: formatting numbers and dates,
 * sorting rows, merging new answers into shown data, CSV export, headers, sign colours and popover
 * placement. Builders parse small JSON texts into cells, columns and whole tables, and rows are
 * compared by their symbols joined in order. Formatting and placement run from tables of cases,
 * while merging and sorting are followed step by step on fixed data.
 */
#include "app/panels/tables/table_format.h"
#include "app/panels/tables/table_rows.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// The default id "v" is the one rowsOf() gives its cells; the sorting tests depend on the two
// being equal.
PanelTableColumn columnOf(const QString &format, const QString &unit = {},
    const QString &kind = QStringLiteral("number"), const QString &id = QStringLiteral("v"))
{
    return {id, QStringLiteral("Value"), kind, format, unit, std::nullopt};
}

PanelTableCell cellOf(const char *json)
{
    return PanelTableCell::fromJson(boost::json::parse(json).as_object());
}

PanelTableData dataOf(const char *json)
{
    return PanelTableData::fromJson(boost::json::parse(json).as_object());
}

// Joins the symbols in row order, so one text comparison checks a whole sort.
QString symbolsOf(const QList<PanelTableRow> &rows)
{
    QStringList symbols;
    for (const PanelTableRow &row : rows)
        symbols.append(row.symbol);
    return symbols.join(u' ');
}

// Rows of a number column "v": the values in order, "-" for no cell.
QList<PanelTableRow> rowsOf(const QList<std::pair<QString, QByteArray>> &values)
{
    // Each value is raw JSON text: "3" makes a number, "\"n/a\"" a string and "null" a null.
    QList<PanelTableRow> rows;
    for (const auto &[symbol, value] : values) {
        // The symbol doubles as the row id, so symbols differing only in case still make separate
        // rows.
        PanelTableRow row {symbol, symbol, {}, {}};
        // "-" leaves the row without a cell, which is a different case from a cell whose value is
        // null.
        if (value != "-")
            row.cells.append({QStringLiteral("v"),
                cellOf(QByteArray("{\"value\": " + value + "}").constData())});
        rows.append(row);
    }
    return rows;
}

} // namespace

class TableValuesTest : public QObject {
    Q_OBJECT
private slots:
    void decimalText_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("maxFraction");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("text");
        // The double nearest to 1.005 lies just below it, so rounding its exact binary value would
        // give 1. The expected 1.01 needs rounding on the decimal digits.
        QTest::newRow("half up") << 1.005 << 2 << 0 << "1.01";
        // 0.125 is exact in binary, so this is a true tie: it goes up to 0.13, where rounding half
        // to even would give 0.12.
        QTest::newRow("eighth") << 0.125 << 2 << 0 << "0.13";
        // The carry runs through to the whole part, and the zeros left after the point are
        // dropped.
        QTest::newRow("carry") << 9.995 << 2 << 0 << "10";
        QTest::newRow("no fraction") << 2.5 << 0 << 0 << "3";
        // The value rounds to zero, and the sign must go with it: "0", not "-0".
        QTest::newRow("minus zero") << -0.004 << 2 << 0 << "0";
        QTest::newRow("minus rounds away") << -0.005 << 2 << 0 << "-0.01";
        // Eight places are just enough for both digits, and the text must not switch to exponent
        // form.
        QTest::newRow("tiny") << 1.5e-7 << 8 << 0 << "0.00000015";
        QTest::newRow("huge") << 1e21 << 2 << 0 << "1,000,000,000,000,000,000,000";
        // The shift is a power of ten: 0.1234 moved by 2 is 12.34. A negative shift divides.
        QTest::newRow("percent shift") << 0.1234 << 2 << 2 << "12.34";
        // 999999 moved by -3 is 999.999, which rounds at one place to 1000; grouping therefore has
        // to follow rounding.
        QTest::newRow("thousands shift") << 999999.0 << 1 << -3 << "1,000";
    }
    void decimalText()
    {
        QFETCH(double, x);
        QFETCH(int, maxFraction);
        QFETCH(int, shift);
        QFETCH(QString, text);
        QCOMPARE(tableDecimal(x, maxFraction, 0, shift), text);
    }

    // "grid" is the short text for a table cell and "full" the long one; they differ only where
    // large amounts are shortened.
    void cellValues_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("full");
        // A no-break space keeps a currency code and its amount on one line; an ordinary space in
        // the expected text would not match.
        const QString nbsp(QChar(0x00A0));
        QTest::newRow("integer") << R"({"value": 1234.5})"
                                 << "integer"
                                 << ""
                                 << "1,235"
                                 << "1,235";
        QTest::newRow("plain") << R"({"value": 1234.5})"
                               << "number"
                               << ""
                               << "1,234.5"
                               << "1,234.5";
        QTest::newRow("two") << R"({"value": 2.0})"
                             << "number"
                             << ""
                             << "2"
                             << "2";
        // Only the column's format makes a per cent: no guess from the size of the value.
        QTest::newRow("percent") << R"({"value": 0.1234})"
                                 << "percent"
                                 << ""
                                 << "12.34%"
                                 << "12.34%";
        QTest::newRow("large percent") << R"({"value": 12})"
                                       << "percent"
                                       << ""
                                       << "1,200%"
                                       << "1,200%";
        QTest::newRow("small plain") << R"({"value": 0.5})"
                                     << "number"
                                     << ""
                                     << "0.5"
                                     << "0.5";
        QTest::newRow("multiple") << R"({"value": 14.257})"
                                  << "multiple"
                                  << ""
                                  << "14.26×"
                                  << "14.26×";
        // The code is matched whatever its case. The grid divides by a million and keeps one
        // decimal, 1.234567 to 1.2; the full text pads to two.
        QTest::newRow("usd lower case") << R"({"value": 1234567, "currency": "usd"})"
                                        << "currency"
                                        << ""
                                        << "$1.2M"
                                        << "$1,234,567.00";
        // A unit that is not a currency code follows the amount as a word, and the full text gets
        // no padded decimals.
        QTest::newRow("unit words") << R"({"value": 1234567})"
                                    << "currency"
                                    << "shares"
                                    << "1.2M shares"
                                    << "1,234,567 shares";
        // Currency codes have three letters, so USDT is treated like a unit: it follows the amount
        // and brings no two-decimal padding.
        QTest::newRow("usdt") << R"({"value": 1234567, "currency": "USDT"})"
                              << "currency"
                              << ""
                              << "1.2M USDT"
                              << "1,234,567 USDT";
        // A currency without a symbol of its own here puts its code in front.
        QTest::newRow("sek") << R"({"value": 1234567, "currency": "SEK"})"
                             << "currency"
                             << ""
                             << "SEK" + nbsp + "1.2M"
                             << "SEK" + nbsp + "1,234,567.00";
        // The cell names no currency, so the column's unit supplies it. The minus sign stands
        // before the symbol.
        QTest::newRow("euro negative") << R"({"value": -45600})"
                                       << "currency"
                                       << "EUR"
                                       << "-€45.6K"
                                       << "-€45,600.00";
        // Yen amounts are not padded to two decimals, yet an existing fraction is kept: 1,234.5.
        QTest::newRow("yen") << R"({"value": 1234.5, "currency": "JPY"})"
                             << "currency"
                             << ""
                             << "¥1.2K"
                             << "¥1,234.5";
        // Below a thousand the grid does not shorten, so both texts show two decimals.
        QTest::newRow("small pounds") << R"({"value": -0.5, "currency": "GBP"})"
                                      << "currency"
                                      << ""
                                      << "-£0.50"
                                      << "-£0.50";
        // T is the largest suffix: 1.5e15 divided by 1e12 is 1,500, which is grouped instead of
        // taking a further letter.
        QTest::newRow("trillions") << R"({"value": 1.5e15, "currency": "USD"})"
                                   << "currency"
                                   << ""
                                   << "$1,500T"
                                   << "$1,500,000,000,000,000.00";
        QTest::newRow("date") << R"({"value": "2024-03-10"})"
                              << "date"
                              << ""
                              << "Mar 10, 2024"
                              << "Mar 10, 2024";
        // Text that does not parse as a date is shown as it came.
        QTest::newRow("not a date") << R"({"value": "soon"})"
                                    << "date"
                                    << ""
                                    << "soon"
                                    << "soon";
        // List items are joined with a middle dot, and an object among them is written as JSON.
        QTest::newRow("list") << R"({"value": ["a", 2, {"b": 1}]})"
                              << "text"
                              << ""
                              << R"(a · 2 · {"b":1})"
                              << R"(a · 2 · {"b":1})";
        QTest::newRow("missing") << R"({"value": ""})"
                                 << "text"
                                 << ""
                                 << "—"
                                 << "—";
        // The status outranks the value: the 3 is there but is not shown.
        QTest::newRow("unavailable") << R"({"value": 3, "status": "unavailable"})"
                                     << "number"
                                     << ""
                                     << "—"
                                     << "—";
    }
    void cellValues()
    {
        QFETCH(QString, cell);
        QFETCH(QString, format);
        QFETCH(QString, unit);
        QFETCH(QString, grid);
        QFETCH(QString, full);
        // Named because the formatter takes the cell by pointer. Leaving out its last argument
        // gives the grid text; false gives the full one.
        const PanelTableCell read = cellOf(cell.toUtf8().constData());
        QCOMPARE(formatTableValue(&read, columnOf(format, unit)), grid);
        QCOMPARE(formatTableValue(&read, columnOf(format, unit), false), full);
    }

    void stamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("before spring") << "2024-03-10T06:59:00Z"
                                       << "Mar 10, 1:59 AM EST";
        // One minute after the row above, New York clocks jump from 1:59 to 3:00: the offset goes
        // from UTC-5 to UTC-4.
        QTest::newRow("spring") << "2024-03-10T07:00:00Z"
                                << "Mar 10, 3:00 AM EDT";
        QTest::newRow("before autumn") << "2024-11-03T05:59:00Z"
                                       << "Nov 3, 1:59 AM EDT";
        // The hour from 1:00 to 1:59 occurs twice on this night, so only EDT or EST tells the two
        // apart.
        QTest::newRow("autumn") << "2024-11-03T06:00:00Z"
                                << "Nov 3, 1:00 AM EST";
        QTest::newRow("afternoon") << "2024-07-01T17:05:00Z"
                                   << "Jul 1, 1:05 PM EDT";
        QTest::newRow("noon") << "2024-07-01T16:00:00Z"
                              << "Jul 1, 12:00 PM EDT";
        // A plain date is not moved between zones; read as midnight UTC it would show as April 30
        // in New York.
        QTest::newRow("plain date") << "2024-05-01"
                                    << "May 1, 2024";
        // February 30 is returned as written, not rolled over into March.
        QTest::newRow("impossible date") << "2024-02-30"
                                         << "2024-02-30";
        QTest::newRow("words") << "yesterday"
                               << "yesterday";
        QTest::newRow("empty") << ""
                               << "Time unavailable";
    }
    void stamps()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(formatTableStamp(text), shown);
    }

    void cellStamps()
    {
        // A date without a zone stays that calendar day; an instant shows in New York time.
        QCOMPARE(formatCellStamp(cellOf(R"({"as_of": "2024-03-10"})").asOf), "Mar 10, 2024");
        QCOMPARE(formatCellStamp(cellOf(R"({"as_of": "2024-07-01T17:05:00Z"})").asOf),
            "Jul 1, 1:05 PM EDT");
        // An absent stamp gets the same words as an empty one.
        QCOMPARE(formatCellStamp(std::nullopt), "Time unavailable");
    }

    void sortingKeepsMissingAndTextLast()
    {
        // Three numbers (A, B, D), one text in a number column (E) and three kinds of missing
        // value: no cell (F), null (C) and empty text (G).
        const QList<PanelTableRow> rows = rowsOf({{"E", "\"n/a\""}, {"A", "3"}, {"F", "-"},
            {"B", "1"}, {"C", "null"}, {"D", "2"}, {"G", "\"\""}});
        const QList<PanelTableColumn> columns {columnOf("number")};
        QCOMPARE(symbolsOf(sortTableRows(rows, {{"v", TableSortDirection::asc}}, columns)),
            "B D A E C F G");
        // Descending turns only the numbers round. The text still follows them, and the missing
        // values come last in symbol order, C F G.
        QCOMPARE(symbolsOf(sortTableRows(rows, {{"v", TableSortDirection::desc}}, columns)),
            "A D B E C F G");
        // Ties follow the natural symbol order, then the original order.
        const QList<PanelTableRow> tied = rowsOf({{"a10", "1"}, {"A2", "1"}, {"a2", "1"}});
        // 2 sorts before 10 as a number. "A2" and "a2" compare equal, so they keep the order they
        // came in.
        QCOMPARE(
            symbolsOf(sortTableRows(tied, {{"v", TableSortDirection::asc}}, columns)), "A2 a2 a10");
        // Text columns compare naturally; "symbol" sorts by the symbol.
        const QList<PanelTableRow> named = rowsOf({{"x", "\"file10\""}, {"y", "\"File9\""}});
        QCOMPARE(symbolsOf(sortTableRows(named, {{"v", TableSortDirection::asc}},
                     {columnOf("text", {}, QStringLiteral("text"))})),
            "y x");
        // "symbol" needs no entry in the column list: it reads the row's own symbol.
        QCOMPARE(symbolsOf(sortTableRows(named, {{"symbol", TableSortDirection::desc}}, columns)),
            "y x");
        QCOMPARE(symbolsOf(sortTableRows(named, {}, columns)), "x y");
        // A fourth key still decides between rows tied on the first three.
        const QList<TableSort> four {{"v", TableSortDirection::asc}, {"v", TableSortDirection::asc},
            {"v", TableSortDirection::asc}, {"symbol", TableSortDirection::desc}};
        // The three equal keys decide nothing, so the descending symbol puts a10 first. A2 and a2
        // still tie and keep their first order, which descending does not reverse.
        QCOMPARE(symbolsOf(sortTableRows(tied, four, columns)), "a10 A2 a2");
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("digits as numbers") << "A2"
                                           << "a10" << -1;
        QTest::newRow("leading zeros") << "file007"
                                       << "file7" << 0;
        // Case and accents are both ignored, so these two count as equal.
        QTest::newRow("accents") << "été"
                                 << "ETE" << 0;
        // Where one text has digits and the other letters, the digits come first.
        QTest::newRow("digits first") << "1a"
                                      << "a" << -1;
        QTest::newRow("fewer runs first") << "a1"
                                          << "a1b" << -1;
        QTest::newRow("text") << "beta"
                              << "alpha" << 1;
    }
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(naturalCompare(a, b), order);
        // Swapping the arguments must flip the sign; a sort built on a comparison without this
        // property has no reliable order.
        QCOMPARE(naturalCompare(b, a), -order);
    }

    void mergingAnswers()
    {
        // Row 1 has dated cells and one, "old", without a date; row 2 has a single undated price.
        // Both merge modes below start from this state.
        const PanelTableData current = dataOf(R"({"widget_id": "w", "status": "ok", "rows": [
            {"id": "1", "symbol": "A", "cells": {
                "price": {"value": 10, "as_of": "2024-07-01T17:00:00Z"},
                "pe": {"value": 20, "as_of": "2024-07-01T17:00:00Z"},
                "old": {"value": 1}}},
            {"id": "2", "symbol": "B", "cells": {"price": {"value": 5}}}]})");
        // A quotes answer: its own columns only; an unavailable quote keeps the shown value.
        const PanelTableData quotes = dataOf(R"({"widget_id": "w", "status": "partial",
            "columns": [{"id": "price"}], "rows": [
            {"id": "1", "cells": {"price": {"value": 11, "as_of": "2024-07-01T17:01:00Z"},
                "pe": {"value": 99}}},
            {"id": "2", "cells": {"price": {"status": "unavailable", "note": "Halted"}}},
            {"id": "9", "cells": {"price": {"value": 1}}}]})");
        const PanelTableData merged = *mergeTableData(current, quotes, TableDataMode::quotes);
        // The quotes answer says "partial", but the table keeps its own status.
        QCOMPARE(merged.status, "ok");
        // Row 9 exists only in the quotes, and quotes do not add rows.
        QCOMPARE(merged.rows.size(), 2);
        QCOMPARE(merged.rows[0].cell("price")->value, 11);
        // The answer carries a pe of 99 but lists only "price" among its columns, so 20 stays.
        QCOMPARE(merged.rows[0].cell("pe")->value, 20);
        QCOMPARE(merged.rows[1].cell("price")->value, 5);
        // The kept 5 is marked stale and takes the note from the failed quote, so the cell can
        // explain itself.
        QCOMPARE(merged.rows[1].cell("price")->status, "stale");
        QCOMPARE(merged.rows[1].cell("price")->note, "Halted");
        // An older quote is ignored; quotes for another widget or before any data change nothing.
        const PanelTableData older = dataOf(R"({"widget_id": "w", "columns": [{"id": "price"}],
            "rows": [{"id": "1", "cells": {"price": {"value": 9, "as_of": "2024-07-01T16:00:00Z"}}}]})");
        // 16:00 is earlier than the 17:00 of the shown price, so 10 stays and the incoming 9 is
        // dropped.
        QCOMPARE(
            mergeTableData(current, older, TableDataMode::quotes)->rows[0].cell("price")->value,
            10);
        // Without a table to fill in, quotes alone give no result.
        QVERIFY(!mergeTableData(std::nullopt, quotes, TableDataMode::quotes));
        PanelTableData other = quotes;
        other.widgetId = QStringLiteral("x");
        QCOMPARE(
            mergeTableData(current, other, TableDataMode::quotes)->rows[0].cell("price")->value,
            10);

        // A full answer replaces, but keeps a cell newer than the one it brings.
        const PanelTableData full = dataOf(R"({"widget_id": "w", "status": "stale", "rows": [
            {"id": "1", "symbol": "A", "cells": {
                "price": {"value": 8, "as_of": "2024-07-01T16:00:00Z"},
                "pe": {"value": 21, "as_of": "2024-07-01T18:00:00Z"}}},
            {"id": "3", "symbol": "C", "cells": {}}]})");
        // Timestamps decide cell by cell: price stays 10, since 17:00 beats 16:00, while pe
        // becomes 21, since 18:00 beats 17:00.
        const PanelTableData replaced = *mergeTableData(current, full, TableDataMode::full);
        QCOMPARE(replaced.status, "stale");
        QCOMPARE(replaced.rows[0].cell("price")->value, 10);
        QCOMPARE(replaced.rows[0].cell("pe")->value, 21);
        // "old" is missing from the full answer and is not carried over; a cell is kept only
        // against an older one brought for the same column.
        QVERIFY(!replaced.rows[0].cell("old"));
        // Row 2 is not in the full answer and is gone, so C now stands second.
        QCOMPARE(replaced.rows[1].symbol, "C");
    }

    void staleMarkingAndPendingOwnership()
    {
        const PanelTableData data = dataOf(R"({"widget_id": "w", "rows": [{"id": "1", "cells": {
            "price": {"value": 1}, "pe": {"value": 2}, "gone": {"status": "unavailable"},
            "own": {"source": "get_institutional_ownership", "note": "13F filing pending"}}}]})");
        // In quotes mode only the listed columns are marked, yet the status of the whole table
        // turns stale.
        const PanelTableData quotes = markTableStale(data, TableDataMode::quotes, {"price"});
        QCOMPARE(quotes.status, "stale");
        QCOMPARE(quotes.rows[0].cell("price")->status, "stale");
        QCOMPARE(quotes.rows[0].cell("pe")->status, "ok");
        // A full marking needs no column list. An unavailable cell keeps its status, as it has no
        // value that could be out of date.
        const PanelTableData full = markTableStale(data, TableDataMode::full, {});
        QCOMPARE(full.rows[0].cell("pe")->status, "stale");
        QCOMPARE(full.rows[0].cell("gone")->status, "unavailable");
        // The source alone is not enough: the next check has the same source with the note
        // "Pending" and does not count.
        QVERIFY(ownershipTablePending(data));
        QVERIFY(!ownershipTablePending(dataOf(R"({"rows": [{"cells": {"own":
            {"source": "get_institutional_ownership", "note": "Pending"}}}]})")));
    }

    void csvExport()
    {
        // Built in code: the texts hold quotes, a tab and a formula.
        PanelTableRow first {"1", "A", {}, {}};
        // The same digits as a number and as text: the number is written bare, while the text is
        // quoted and gets an apostrophe.
        first.cells = {{"v", cellOf(R"({"value": -5})")}, {"t", cellOf(R"({"value": "-5"})")}};
        PanelTableRow second {"2", QStringLiteral("B") + QChar(u'"') + QStringLiteral("Q"), {}, {}};
        PanelTableCell formula;
        formula.value = "=SUM(A1)";
        // The value 12.5 is present but unavailable, so it is exported as an empty field.
        second.cells
            = {{"v", cellOf(R"({"value": 12.5, "status": "unavailable"})")}, {"t", formula}};
        PanelTableRow third {"3", "C", {}, {}};
        PanelTableCell tabbed;
        tabbed.value = "\tx";
        third.cells = {{"v", cellOf(R"({"value": 1e21})")}, {"t", tabbed}};
        PanelTableData data;
        data.rows = {first, second, third};
        const QList<PanelTableColumn> columns {{"symbol", "Company", "text", "text", {}, {}},
            columnOf("number"), {"t", "Note", "text", "text", {}, {}}};
        // A leading "#" column numbers the rows, lines are joined by CRLF with none at the end,
        // and inner quotes are doubled. The apostrophe keeps spreadsheets from running text that
        // starts with "=", "-", "+" or a tab as a formula.
        QCOMPARE(tableCsv(columns, data.rows),
            "\"#\",\"Company\",\"Value\",\"Note\"\r\n"
            "1,\"A\",-5,\"'-5\"\r\n"
            "2,\"B\"\"Q\",\"\",\"'=SUM(A1)\"\r\n"
            "3,\"C\",1e+21,\"'\tx\"");
        // Only the file form starts with a byte order mark, which lets spreadsheet programs
        // recognise the text as UTF-8.
        QVERIFY(tableCsvFile(columns, {}).startsWith(QChar(0xFEFF)));
        QCOMPARE(tableCsvFileName("   "), "table.csv");
        // Outer spaces are trimmed, then each unsuitable character becomes one underscore, without
        // merging: ": " gives two and " & " gives three.
        QCOMPARE(tableCsvFileName(" Q3: P/E & more "), "Q3__P_E___more.csv");
        QCOMPARE(csvCell(boost::json::value(true)), "\"true\"");
        // Leading spaces do not hide the "+": the apostrophe is added in front of them and the
        // spaces are kept.
        QCOMPARE(csvCell(boost::json::value("  +1")), "\"'  +1\"");
    }

    void headersAndSources_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("header");
        QTest::newRow("daily") << "Daily price change"
                               << "1D";
        QTest::newRow("days") << "5-day price change"
                              << "5D";
        // Number words are read as well as digits, so "Six-month" becomes 6M.
        QTest::newRow("months") << "Six-month momentum"
                                << "6M";
        QTest::newRow("fiscal") << "Free cash flow · latest fiscal year"
                                << "FCF (FY)";
        QTest::newRow("cagr") << "Revenue 3-year CAGR"
                              << "Rev 3Y CAGR";
        // The part after the middle dot is shortened on its own, and "profit" drops out of the
        // margin's name.
        QTest::newRow("average") << "Gross profit margin · 5-year average"
                                 << "Gross margin 5Y avg";
        QTest::newRow("market cap") << "Market capitalization"
                                    << "Mkt cap";
    }
    void headersAndSources()
    {
        QFETCH(QString, label);
        QFETCH(QString, header);
        QCOMPARE(compactTableHeader(label), header);
        QCOMPARE(tableSourceLabel(std::nullopt), "Source unavailable");
        // The "get_" prefix goes, underscores become spaces and the first letter is raised. These
        // labels do not depend on the row data.
        QCOMPARE(tableSourceLabel(QStringLiteral("get_short_interest")), "Short interest");
        QCOMPARE(tableSourceLabel(QStringLiteral("get_etf_holdings")), "ETF holdings");
        QCOMPARE(tableSourceLabel(QStringLiteral("get_intrinsic_value")), "OrvexVal valuation");
        // Only the first letter is raised here, unlike "ETF" above, which is written in capitals.
        QCOMPARE(tableSourceLabel(QStringLiteral("sec_filings")), "Sec filings");
        QCOMPARE(tableSourceLabel(QStringLiteral("Manual")), "Manual");
    }

    void signColours()
    {
        const PanelTableCell down = cellOf(R"({"value": -0.2})");
        const PanelTableCell zero = cellOf(R"({"value": 0})");
        // The id is in camel case, and its "Growth" still marks a change column; return_on_equity
        // is not one and gets a colour only under "all".
        const PanelTableColumn growth = columnOf("percent", {}, "number", "revenueGrowth");
        const PanelTableColumn level = columnOf("percent", {}, "number", "return_on_equity");
        // The id speaks of a change, but the column holds text, so even a negative number in it
        // gets no colour.
        const PanelTableColumn text = columnOf("text", {}, "text", "price_change");
        QCOMPARE(
            signColorOf(&down, growth, TableSignColors::changes, nullptr), TableSign::negative);
        QCOMPARE(signColorOf(&down, level, TableSignColors::changes, nullptr), TableSign::none);
        QCOMPARE(signColorOf(&down, level, TableSignColors::all, nullptr), TableSign::negative);
        QCOMPARE(signColorOf(&down, growth, TableSignColors::off, nullptr), TableSign::none);
        QCOMPARE(signColorOf(&zero, growth, TableSignColors::all, nullptr), TableSign::none);
        QCOMPARE(signColorOf(&down, text, TableSignColors::all, nullptr), TableSign::none);
        // The id "x" says nothing; it is the recipe's source that makes this a change column and a
        // FINRA one. The second recipe has no source and is not counted.
        const TableColumnRecipe sourced({{"id", "x"},
            {"source", {{"tool", "get_liquidity_sizing"}, {"path", {"short_interest", "yoy"}}}}});
        QVERIFY(isChangeColumn("x", &sourced));
        QVERIFY(tableHasFinraSource({sourced}));
        QVERIFY(!tableHasFinraSource({TableColumnRecipe({{"id", "price"}})}));
    }

    void popoverPlacement_data()
    {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("child");
        QTest::addColumn<QSizeF>("overlay");
        QTest::addColumn<QPointF>("topLeft");
        // The right edges meet at 400, so a width of 320 starts at 80. The top is the anchor's
        // bottom, 140, plus a gap of 4.
        QTest::newRow("below, right edges aligned") << QRectF(300, 100, 100, 40) << QSizeF(320, 200)
                                                    << QSizeF(1000, 800) << QPointF(80, 144);
        // Below would end at 744 + 200 = 944, past the overlay's 800, so it goes above: 700 - 200
        // - 4 = 496.
        QTest::newRow("above") << QRectF(300, 700, 100, 40) << QSizeF(320, 200) << QSizeF(1000, 800)
                               << QPointF(80, 496);
        // Below ends at 394 of 360 and above starts at -54, so neither fits and the top becomes
        // the margin of 8. The left edge would be -220 and is held at 8 as well.
        QTest::newRow("neither") << QRectF(0, 150, 100, 40) << QSizeF(320, 200) << QSizeF(1000, 360)
                                 << QPointF(8, 8);
        // Even when the popover cannot fit at all, its top left corner keeps the margin, so the
        // overflow goes to the right and the bottom.
        QTest::newRow("larger than the overlay")
            << QRectF(10, 10, 10, 10) << QSizeF(900, 900) << QSizeF(300, 200) << QPointF(8, 8);
    }
    void popoverPlacement()
    {
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, child);
        QFETCH(QSizeF, overlay);
        QFETCH(QPointF, topLeft);
        const DisclosurePosition at = tableDisclosurePosition(anchor, child, overlay);
        QCOMPARE(QPointF(at.left, at.top), topLeft);
    }
};

ORVEX_TEST_MAIN(TableValuesTest)
#include "tst_table_values.moc"
