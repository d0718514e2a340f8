/*
 * Feeds small JSON documents to the fromJson readers of four valuation types and compares what
 * comes out. Most tests come as a pair: the _data() slot fills a table, and Qt Test then runs the
 * slot of the same name once per row, fetching values by column name. The expectations describe
 * tolerant reading: a figure, list or nested object of the wrong type ends up empty or dropped,
 * and no test here expects an exception. Each test builds its own input, so order does not matter.
 */
#include "app/models/valuation.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::entriesOf;
using orvex::test::jsonObject;
using orvex::test::jsonValue;

// Qt Test finds the tests through the meta-object, so a test has to be a private slot to run.
// Because the class is defined in a .cpp file, the generated moc file is included at the end.
class ValuationTest : public QObject {
    Q_OBJECT
private slots:
    void topLevel_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("available");
        // A status of "available" is not enough by itself: without v3 there is no base figure, and
        // isAvailable() stays false.
        QTest::newRow("no v3") << R"({"symbol": "MSFT", "status": "available", "as_of": 20240301})"
                               << "MSFT"
                               << "available" << false;
        // A null symbol gives way to the symbol passed as second argument, and a missing status
        // reads as "unavailable", even with a base of 10 present.
        QTest::newRow("no status, null symbol")
            << R"({"symbol": null, "v3": {"range": {"base": 10}}})"
            << "ASKED"
            << "unavailable" << false;
        // The comparison is case-sensitive and the status is kept unchanged, so "Available" is
        // stored but does not count as available.
        QTest::newRow("status compared as sent")
            << R"({"status": "Available", "v3": {"range": {"base": 10}}})"
            << "ASKED"
            << "Available" << false;
        // The base arrives as text; "101.5" still counts as a figure.
        QTest::newRow("available with base")
            << R"({"status": "available", "v3": {"range": {"base": "101.5"}}})"
            << "ASKED"
            << "available" << true;
        // Only a missing or null symbol is replaced. An empty string was sent as a value, so
        // "ASKED" must not appear here.
        QTest::newRow("empty symbol stays empty") << R"({"symbol": ""})"
                                                  << ""
                                                  << "unavailable" << false;
    }

    void topLevel()
    {
        QFETCH(QString, json);
        const OrvexValData data = OrvexValData::fromJson(jsonObject(json), QStringLiteral("ASKED"));
        QTEST(data.symbol, "symbol");
        QTEST(data.status, "status");
        QTEST(data.isAvailable(), "available");
    }

    void withoutNestingEverythingIsEmpty()
    {
        // Wrong types are tried at both levels: v3 itself, then the members inside it. The plain
        // text "r" is no regime either, because the name is read from a nested object, as
        // nestedFigures() shows.
        for (const char *json : {R"({"as_of": 20240301})", R"({"v3": "x"})", R"({"v3": []})",
                 R"({"v3": {"range": [], "drivers": 1, "regime": "r"}})"}) {
            const OrvexValData data = OrvexValData::fromJson(jsonObject(json), {});
            QVERIFY(!data.base && !data.bear && !data.discountRate && !data.enterpriseValueDcf);
            QVERIFY(data.schedule.isEmpty() && data.controls.isEmpty() && data.warnings.isEmpty());
            QVERIFY(data.scaleUpNote.isEmpty() && !data.expectations && !data.lookThrough);
            QCOMPARE(data.regime, "");
        }
        // A numeric as_of is turned into its digits as text, not parsed as a date.
        QCOMPARE(OrvexValData::fromJson(jsonObject(R"({"as_of": 20240301})"), {}).asOf, "20240301");
    }

    void nestedFigures()
    {
        // Mixes numbers, numeric text, a boolean where text is expected and unusable entries in
        // one document, so the conversions are checked along the full nested path.
        const OrvexValData data = OrvexValData::fromJson(jsonObject(R"({"v3": {
            "regime": {"regime": "steady"},
            "range": {"bear": 80, "base": 100.0, "bull": 130, "current_price": 90,
                      "margin_of_safety": 0.1, "signal": "undervalued", "signal_label": true},
            "market_expectations": {"market_implied_growth": "0.04", "summary": "Priced in"},
            "drivers": {"kind": "operating", "roic_wacc_spread": 0.05, "moat_duration_years": 10,
                        "identity": {"enterprise_value_dcf": 1e12, "enterprise_value_eva": "n/a"},
                        "discount_rate": {"rate": 0.085},
                        "schedule": [{"year": 2024.5, "nopat": 5}, {"year": -0.5}, {}, 3]}}})"),
            {});
        QCOMPARE(data.regime, "steady");
        QCOMPARE(data.base, std::optional<double>(100));
        // The boolean true is converted to the text "true" instead of being discarded.
        QCOMPARE(data.signalLabel, "true");
        QCOMPARE(data.expectations->marketImpliedGrowth, std::optional<double>(0.04));
        QCOMPARE(data.expectations->summary, "Priced in");
        QCOMPARE(data.scheduleKind, "operating");
        QCOMPARE(data.discountRate, std::optional<double>(0.085));
        QCOMPARE(data.enterpriseValueDcf, std::optional<double>(1e12));
        // "n/a" is not numeric, so this figure stays empty while its neighbour in the same object
        // is still read.
        QVERIFY(!data.enterpriseValueEva);
        // Four entries were sent. The bare 3 is dropped because it is no object, but the empty
        // object is kept as a row.
        QCOMPARE(data.schedule.size(), 3);
        // Years are rounded, not truncated: 2024.5 becomes 2025.
        QCOMPARE(data.schedule[0].year, 2025);
        QCOMPARE(data.schedule[0].nopat, std::optional<double>(5));
        // Halves round away from zero, so -0.5 gives -1 where truncation would give 0.
        QCOMPARE(data.schedule[1].year, -1);
        QCOMPARE(data.schedule[2].year, 0);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("json");
        // An empty expectation means that the reader must return no control.
        QTest::addColumn<QString>("control"); // key|label|min|max|step|value|unit, or empty
        QTest::newRow("full")
            << R"({"key": "growth", "label": "Growth", "min_val": 0, "max_val": 0.2, "step": 0.01,
                  "default_val": 0.05, "unit": "%"})"
            << "growth|Growth|0|0.2|0.01|0.05|%";
        // Three fallbacks in one row: the missing label takes the key, the missing step becomes 0,
        // and the default 0.9 is pulled down to the maximum 0.3. The trailing bar is the empty
        // unit.
        QTest::newRow("label falls back, value clamped, text bounds")
            << R"({"key": "margin", "min_val": "0.1", "max_val": "0.3", "default_val": 0.9})"
            << "margin|margin|0.1|0.3|0|0.3|";
        QTest::newRow("clamped up")
            << R"({"key": "k", "min_val": 1, "max_val": 2, "default_val": -5})"
            << "k|k|1|2|0|1|";
        // The minimum must lie strictly below the maximum; a range of 1 to 1 is rejected although
        // the default fits it.
        QTest::newRow("equal bounds")
            << R"({"key": "k", "min_val": 1, "max_val": 1, "default_val": 1})"
            << "";
        QTest::newRow("reversed bounds")
            << R"({"key": "k", "min_val": 2, "max_val": 1, "default_val": 1})"
            << "";
        QTest::newRow("no key") << R"({"min_val": 0, "max_val": 1, "default_val": 1})"
                                << "";
        QTest::newRow("empty key") << R"({"key": "", "min_val": 0, "max_val": 1, "default_val": 1})"
                                   << "";
        // A missing default rejects the control; it is not filled in from the minimum.
        QTest::newRow("no default") << R"({"key": "k", "min_val": 0, "max_val": 1})"
                                    << "";
        QTest::newRow("not an object") << "[1]"
                                       << "";
    }

    void controls()
    {
        QFETCH(QString, json);
        QFETCH(QString, control);
        const std::optional<OrvexValControl> read = OrvexValControl::fromJson(jsonValue(json));
        // Presence is compared first, so a wrongly rejected control fails here instead of skipping
        // the block below unnoticed.
        QCOMPARE(read.has_value(), !control.isEmpty());
        if (read) {
            const QStringList fields {read->key, read->label, QString::number(read->min),
                QString::number(read->max), QString::number(read->step),
                QString::number(read->value), read->unit};
            QCOMPARE(fields.join(u'|'), control);
        }
    }

    void controlsListDropsInvalid()
    {
        // Of the four entries, the bare 4 and "b" with its equal bounds are dropped. The others
        // keep their order, which puts "c" at index 1.
        const OrvexValData data = OrvexValData::fromJson(jsonObject(R"({"v3": {"controls": [
            {"key": "a", "min_val": 0, "max_val": 1, "default_val": 0.5}, 4,
            {"key": "b", "min_val": 1, "max_val": 1, "default_val": 1},
            {"key": "c", "min_val": 0, "max_val": 2, "default_val": 1}]}})"),
            {});
        QCOMPARE(data.controls.size(), 2);
        QCOMPARE(data.controls[1].key, "c");
    }

    void lookThrough_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("present");
        // The share count is left as %1 so that the rows below differ in that value only. The
        // spaces around SUB check trimming.
        const QString valid = R"({"subsidiary_symbol": " SUB ", "subsidiary_value_per_unit":
            {"base": 40}, "units_per_share": 0.5, "tax_haircut_rate": 0.2, "parent_shares": %1})";
        QTest::newRow("valid") << valid.arg("1000") << true;
        // The share count must be greater than zero, so zero is refused just like a negative
        // count.
        QTest::newRow("zero shares") << valid.arg("0") << false;
        QTest::newRow("negative shares") << valid.arg("-5") << false;
        // The symbol is judged after trimming, so two spaces count as no symbol.
        QTest::newRow("blank symbol")
            << R"({"subsidiary_symbol": "  ", "subsidiary_value_per_unit": {"base": 40},
                  "units_per_share": 0.5, "tax_haircut_rate": 0.2, "parent_shares": 1})"
            << false;
        // The value is taken from "base" inside an object; a bare 40 is not accepted in its place.
        QTest::newRow("value per unit not an object")
            << R"({"subsidiary_symbol": "S", "subsidiary_value_per_unit": 40,
                  "units_per_share": 0.5, "tax_haircut_rate": 0.2, "parent_shares": 1})"
            << false;
        // A missing haircut rejects the whole record instead of being treated as 0.
        QTest::newRow("no haircut")
            << R"({"subsidiary_symbol": "S", "subsidiary_value_per_unit": {"base": 40},
                  "units_per_share": 0.5, "parent_shares": 1})"
            << false;
    }

    void lookThrough()
    {
        QFETCH(QString, json);
        QFETCH(bool, present);
        const std::optional<OrvexValLookThrough> read
            = OrvexValLookThrough::fromJson(jsonValue(json));
        QCOMPARE(read.has_value(), present);
        if (read) {
            QCOMPARE(read->subsidiarySymbol, "SUB");
            QCOMPARE(read->subsidiaryValuePerUnit, 40.0);
            // The valid document names neither cash nor debt. Both default to 0, whereas the
            // missing subsidiary price below stays empty, keeping "unknown" apart from zero.
            QCOMPARE(read->parentCash, 0.0);
            QCOMPARE(read->parentDebt, 0.0);
            QVERIFY(!read->subsidiaryPrice);
        }
    }

    void warnings()
    {
        const OrvexValData data = OrvexValData::fromJson(jsonObject(R"({"v3": {"warnings": [
            {"code": "thin_history", "message": "Short history."},
            {"code": "scale_up_unproven", "message": ""},
            {"code": "other", "message": ""}, "skipped",
            {"code": "scale_up_unproven", "message": "Second note."},
            {"message": "No code."}]}})"),
            {});
        // Entries without a message and entries that are no objects are dropped, while a message
        // without a code is kept.
        QCOMPARE(data.warnings, (QStringList {"Short history.", "No code."}));
        // The first scale_up_unproven entry decides, even with an empty message: "Second note." is
        // not used as the note, nor does it appear among the warnings.
        QCOMPARE(data.scaleUpNote, "");

        const OrvexValData noted = OrvexValData::fromJson(
            jsonObject(
                R"({"v3": {"warnings": [{"code": "scale_up_unproven", "message": "Unproven."}]}})"),
            {});
        QCOMPARE(noted.scaleUpNote, "Unproven.");
        // A message taken as the scale-up note is not repeated in the general list.
        QVERIFY(noted.warnings.isEmpty());
    }

    void aiCheck()
    {
        const OrvexValAiCheck check = OrvexValAiCheck::fromJson(jsonObject(R"({
            "verdict": "caution_blind_spot", "headline": "Margins look high",
            "audit_notes": ["First", "", 2, null],
            "suggested_overrides": {"margin": "0.25", "growth": "fast", "wacc": 0.09},
            "override_deltas": [1],
            "clamped_overrides": ["margin", "", 7],
            "baseline": {"display_fair_value": 100, "margin_of_safety": "0.1"},
            "ai_adjusted_valuation": {"display_fair_value": 90}})"));
        QCOMPARE(check.verdict, "caution_blind_spot");
        // Empty and null notes are dropped, and the number 2 becomes text.
        QCOMPARE(check.auditNotes, (QStringList {"First", "2"}));
        // Overrides must be numeric or numeric text: "0.25" is converted and "fast" is dropped.
        QCOMPARE(entriesOf(check.suggestedOverrides), (QStringList {"margin=0.25", "wacc=0.09"}));
        // The deltas were sent as a list where an object is expected, which reads as no deltas.
        QVERIFY(check.overrideDeltas.isEmpty());
        // Unlike the audit notes, this list keeps its empty string.
        QCOMPARE(check.clampedOverrides, (QStringList {"margin", "", "7"}));
        QCOMPARE(check.baseline->marginOfSafety, std::optional<double>(0.1));
        QCOMPARE(check.aiAdjustedValuation->displayFairValue, std::optional<double>(90));
        QVERIFY(check.canApply());
    }

    void canApply_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("canApply");
        QTest::newRow("null adjusted valuation")
            << R"({"suggested_overrides": {"a": 1}, "ai_adjusted_valuation": null})" << false;
        QTest::newRow("adjusted valuation not an object")
            << R"({"suggested_overrides": {"a": 1}, "ai_adjusted_valuation": 5})" << false;
        // The text "x" is dropped while reading, which leaves no override to apply.
        QTest::newRow("no usable overrides")
            << R"({"suggested_overrides": {"a": "x"}, "ai_adjusted_valuation": {}})" << false;
        // An empty object is enough for the adjusted valuation; its figures are not required.
        QTest::newRow("both") << R"({"suggested_overrides": {"a": 1}, "ai_adjusted_valuation": {}})"
                              << true;
    }

    void canApply()
    {
        QFETCH(QString, json);
        QTEST(OrvexValAiCheck::fromJson(jsonObject(json)).canApply(), "canApply");
    }
};

ORVEX_TEST_MAIN(ValuationTest)
#include "tst_valuation.moc"
