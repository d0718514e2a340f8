/*
 * Checks the exact wording that the text functions produce from records built by hand, without
 * JSON or widgets. Each function returns either one text or a list of labelled facts, and the
 * tests look facts up by label or by their place at either end of the list. Wording, separators
 * and rounding are all part of the comparison, so a changed phrase in the application needs the
 * same change here. The recurring rule is that an amount that is not known reads as Unknown and
 * never as zero.
 */
#include "app/research/inspect/orvex_research_call_texts.h"
#include "app/research/inspect/orvex_research_inspect_texts.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Returns the value of the first fact with this label. A missing row gives a marker text instead
// of an empty one, so a test can expect a row to be absent and still tell that from a row with an
// empty value.
QString factValue(const QList<OrvexResearchFact> &facts, const QString &label)
{
    for (const OrvexResearchFact &fact : facts) {
        if (fact.label == label)
            return fact.value;
    }
    return QStringLiteral("<no row>");
}

// Builds a stage with 1 attempt of 3, so every row expects "Attempts 1 of 3". The node stays at
// its default, as the row parts under test do not show it.
OrvexResearchDiagnosticsStage diagnosticsStage(
    const char *status, const char *model, qint64 elapsedMs, qint64 calls)
{
    OrvexResearchDiagnosticsStage stage;
    stage.statusText = QString::fromLatin1(status);
    // The enum is parsed from the text set just above, so the order of these two lines matters.
    // Both are needed: a status outside the enum can only be shown through its text.
    stage.status = research::fromWire<OrvexResearchStageStatus>(stage.statusText);
    stage.model = QString::fromLatin1(model);
    stage.attempts = 1;
    stage.maxAttempts = 3;
    stage.elapsedMs = elapsedMs;
    stage.calls = calls;
    return stage;
}

} // namespace

// What the Inspect layer and the call tiles say: activity titles, failure titles, stage rows,
// spend rows, and the token, cost and model texts of a call.
class ResearchInspectTextsTest : public QObject {
    Q_OBJECT
private slots:
    void activityTitles_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("alarming");
        QTest::newRow("finished") << "finished"
                                  << "Run has ended" << false;
        QTest::newRow("active") << "active"
                                << "Making progress" << false;
        QTest::newRow("waiting") << "waiting"
                                 << "Waiting to start a stage" << false;
        QTest::newRow("stalled") << "stalled"
                                 << "Waiting longer than expected" << true;
        QTest::newRow("lease") << "lease_expired"
                               << "A stage claim expired" << true;
        // The match is case-sensitive: "Stalled" is not "stalled", so it gets the fallback title
        // and raises no alarm.
        QTest::newRow("other") << "Stalled"
                               << "Activity unavailable" << false;
    }
    void activityTitles()
    {
        QFETCH(QString, state);
        QTEST(orvexResearchActivityTitle(state), "title");
        QTEST(isOrvexResearchActivityAlarming(state), "alarming");
    }

    void waitingAndElapsedTimes()
    {
        // 185 seconds are 3 minutes and 5 seconds, with the seconds padded to two digits.
        QCOMPARE(orvexResearchWaitingText(185), QStringLiteral("Waiting for 3m 05s"));
        // From an hour on the seconds are dropped: 11100 seconds read as 3h 05m. This form ends in
        // "m" and the shorter one in "s", which is what the checks on the largest values rely on.
        QCOMPARE(orvexResearchWaitingText(3 * 3600 + 5 * 60), QStringLiteral("Waiting for 3h 05m"));
        // Counts beyond the clock's range neither overflow nor read as nothing.
        QVERIFY(orvexResearchWaitingText(std::numeric_limits<qint64>::max()).endsWith(u'm'));
        QVERIFY(orvexResearchElapsedMsText(std::numeric_limits<qint64>::max()).endsWith(u'm'));
    }

    void failureTitles_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("title");
        // A known category becomes a title by turning underscores into spaces and raising the
        // first letter. An empty one still needs a title and gets "Problem".
        QTest::newRow("known") << "provider_timeout" << true << "Provider timeout";
        QTest::newRow("known, empty") << "" << true << "Problem";
        // The flag decides, not the text: the same category with known set to false is not spelled
        // out.
        QTest::newRow("unknown") << "provider_timeout" << false << "Unrecognised problem";
    }
    void failureTitles()
    {
        QFETCH(QString, category);
        QFETCH(bool, known);
        // The braces fill the failure by position, category and flag first, so reordering its
        // fields would break this line or change its meaning.
        QTEST(orvexResearchFailureTitle({category, known, {}, {}}), "title");
    }

    void stageRows_data()
    {
        QTest::addColumn<OrvexResearchDiagnosticsStage>("stage");
        QTest::addColumn<QStringList>("parts");
        // Covers three edges at once: a model of "-" counts as none, an elapsed time of 0 means
        // not started, and a single call takes the singular.
        QTest::newRow("blocked, not started, no model, one call")
            << diagnosticsStage("blocked", "-", 0, 1)
            << QStringList {"Waiting for earlier layers", "No model", "Attempts 1 of 3",
                   "Elapsed Not started", "1 call"};
        // An empty model reads like "-", and a negative elapsed time like 0, so no negative clock
        // is shown.
        QTest::newRow("ready, empty model") << diagnosticsStage("ready", "", -5, 0)
                                            << QStringList {"Queued", "No model", "Attempts 1 of 3",
                                                   "Elapsed Not started", "0 calls"};
        // A retrying stage is shown as Running. 185'000 milliseconds are 185 seconds, hence 3m
        // 05s.
        QTest::newRow("retrying") << diagnosticsStage("retrying", "n/medium", 185'000, 2)
                                  << QStringList {"Running", "n/medium", "Attempts 1 of 3",
                                         "Elapsed 3m 05s", "2 calls"};
        QTest::newRow("unknown status shows as sent")
            << diagnosticsStage("pondering", "n/medium", 1'000, 2)
            << QStringList {
                   "pondering", "n/medium", "Attempts 1 of 3", "Elapsed 0m 01s", "2 calls"};
    }
    void stageRows()
    {
        QFETCH(OrvexResearchDiagnosticsStage, stage);
        QTEST(orvexResearchStageRowParts(stage), "parts");
    }

    void spendRows_data()
    {
        QTest::addColumn<OrvexResearchDiagnosticsSpend>("spend");
        QTest::addColumn<QString>("limitLabel");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("worstCase");
        // All 3 of 3 calls have an unknown cost, so the recorded 1'500'000 is not shown at all and
        // the actual spend reads Unknown. Amounts are in millionths of a dollar: 5'000'000 gives
        // $5.00.
        OrvexResearchDiagnosticsSpend allUnknown;
        allUnknown.costUnknown = true;
        allUnknown.calls = 3;
        allUnknown.callsUnknownCost = 3;
        allUnknown.actualMicroUsd = 1'500'000;
        allUnknown.capMicroUsd = 5'000'000;
        QTest::newRow("every cost unknown") << allUnknown << "Spending limit"
                                            << "$5.00 effective cap"
                                            << "Unknown"
                                            << "<no row>";
        // With only 1 of 3 costs unknown, the same 1'500'000 is shown as $1.50 but marked as a
        // lower bound. Setting the worst case also makes its row appear, which the first case
        // lacks.
        OrvexResearchDiagnosticsSpend someUnknown = allUnknown;
        someUnknown.callsUnknownCost = 1;
        someUnknown.worstCaseAllCallsMicroUsd = 12'000'000;
        QTest::newRow("some costs unknown")
            << someUnknown << "Spending limit"
            << "$5.00 effective cap"
            << "$1.50 so far (some call costs are unknown, so this is a lower bound)"
            << "$12.00";
        // The 30-digit text is turned into dollars by moving the point six places, not through an
        // integer: 24 digits stay in front, and the 567890 behind it loses its last zero. An
        // unlimited budget changes the label of the first row as well as its value.
        OrvexResearchDiagnosticsSpend unlimited;
        unlimited.budgetUnlimited = true;
        unlimited.exactActualMicroUsd = QStringLiteral("123456789012345678901234567890");
        QTest::newRow("unlimited, exact text beyond any integer")
            << unlimited << "Budget"
            << "Unlimited (server policy)"
            << "$123456789012345678901234.56789"
            << "<no row>";
        // No calls are counted here, so Unknown has to follow from the flag and the missing
        // amount, not from comparing call counts.
        OrvexResearchDiagnosticsSpend noAmount;
        noAmount.costUnknown = true;
        QTest::newRow("no amount, no calls") << noAmount << "Spending limit"
                                             << "Cap unavailable"
                                             << "Unknown"
                                             << "<no row>";
    }
    void spendRows()
    {
        QFETCH(OrvexResearchDiagnosticsSpend, spend);
        QFETCH(QString, limitLabel);
        // The limit must be the first row and the call counts the last, as both are read by
        // position; the rows between them are found by label.
        const QList<OrvexResearchFact> facts = orvexResearchSpendFacts(spend);
        QCOMPARE(facts.first().label, limitLabel);
        QTEST(facts.first().value, "limit");
        QTEST(factValue(facts, QStringLiteral("Recorded actual spend")), "actual");
        QTEST(factValue(facts, QStringLiteral("Worst case if every call is billed")), "worstCase");
        // The zeros for failed and in flight are written into the expected text, because no data
        // row sets those counts. A row that does must also extend this text.
        QCOMPARE(facts.last().value,
            QStringLiteral(
                "%1 total · %2 succeeded · 0 failed · 0 in flight · %3 with unknown cost")
                .arg(spend.calls)
                .arg(spend.callsSucceeded)
                .arg(spend.callsUnknownCost));
    }

    void sizingAndAttemptRows()
    {
        // The need of 131'500 exceeds the ceiling of 100'000. The tone is checked as well as the
        // text, since it has to be negative for a role over its limit.
        const OrvexResearchFact over = orvexResearchRoleFitFact(
            {OrvexResearchNodeKey::unknown, QStringLiteral("analyst.sentiment"), 131'500, 100'000,
                QStringLiteral("over_ceiling"), QStringLiteral("Trim the window.")});
        QCOMPARE(over.value,
            QStringLiteral("131500 of 100000 tokens · over the limit · Trim the window."));
        QCOMPARE(over.tone, OrvexResearchTone::negative);
        // Without a measured need the figure reads Unknown, and the empty verdict and empty reason
        // add no parts, so no separators are left dangling.
        const OrvexResearchFact unmeasured = orvexResearchRoleFitFact(
            {OrvexResearchNodeKey::risk, QStringLiteral("risk"), std::nullopt, 0, {}, QString()});
        QCOMPARE(unmeasured.value, QStringLiteral("Unknown of 0 tokens"));
        QCOMPARE(unmeasured.tone, OrvexResearchTone::neutral);

        // The elapsed time is unset at first and reads Unknown. Set to 0 further down it reads
        // "Not started", so the two must not be merged.
        OrvexResearchDiagnosticsAttempt attempt {OrvexResearchNodeKey::debate,
            QStringLiteral("debate"), 2, QStringLiteral("failed"), std::nullopt,
            QStringLiteral("provider_timeout")};
        QVERIFY(orvexResearchAttemptFact(attempt).label.endsWith(QStringLiteral(" #2")));
        QCOMPARE(orvexResearchAttemptFact(attempt).value,
            QStringLiteral("failed · Unknown · retried: provider timeout"));
        attempt.elapsedMs = 0;
        // Without a retry reason the whole "retried" part disappears, separator included.
        attempt.retryReason.reset();
        QCOMPARE(orvexResearchAttemptFact(attempt).value, QStringLiteral("failed · Not started"));
    }

    void tokenTexts_data()
    {
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::addColumn<std::optional<QString>>("exact");
        QTest::addColumn<QString>("text");
        // The exact text wins over the count of 5 and is only trimmed; it is too long to pass
        // through an integer.
        QTest::newRow("exact beyond any integer, trimmed")
            << std::optional<qint64>(5)
            << std::optional<QString>(QStringLiteral(" 123456789012345678901234567890 "))
            << "123456789012345678901234567890";
        // A blank exact text counts as absent, and the count of 0 behind it is a real figure that
        // reads "0", not Unknown.
        QTest::newRow("blank exact gives the count")
            << std::optional<qint64>(0) << std::optional<QString>(QStringLiteral("  ")) << "0";
        QTest::newRow("nothing") << std::optional<qint64>() << std::optional<QString>()
                                 << "Unknown";
    }
    void tokenTexts()
    {
        QFETCH(std::optional<qint64>, count);
        QFETCH(std::optional<QString>, exact);
        QTEST(orvexResearchTokenText(count, exact), "text");
    }

    void callKindLabels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("primary") << "primary"
                                 << "Primary call";
        QTest::newRow("continuation") << "continuation"
                                      << "Tool continuation";
        QTest::newRow("empty") << ""
                               << "Call";
        // A kind without a label of its own is shown with spaces for underscores and, unlike a
        // failure title, without a capital.
        QTest::newRow("other") << "tool_call_retry"
                               << "tool call retry";
    }
    void callKindLabels()
    {
        QFETCH(QString, kind);
        QTEST(orvexResearchCallKindLabel(kind), "label");
    }

    // A call without an estimate shows it as unknown, never as free; without an actual model
    // the resolved one names the call.
    void callTiles()
    {
        OrvexResearchCallRecord call;
        call.requestedModel = QStringLiteral("k/pro");
        call.resolvedModel = QStringLiteral("k/pro");
        call.costUnknown = true;
        // An amount is recorded although the cost is flagged unknown. The flag wins, so both the
        // summary and the usage row must say Unknown.
        call.actualCostMicroUsd = 900;
        QCOMPARE(orvexResearchCallTitle(call), QStringLiteral("Call · k/pro"));
        QCOMPARE(orvexResearchCallSummary(call),
            QStringLiteral("Status not recorded · Actual spend: Unknown"));
        // Without an actual model there is nothing to show that the call ran elsewhere, so it does
        // not count as rerouted.
        QVERIFY(!isOrvexResearchCallRerouted(call));
        const auto models = orvexResearchCallModelFacts(call);
        QCOMPARE(factValue(models, QStringLiteral("Actual model")), QStringLiteral("Unknown"));
        QCOMPARE(factValue(models, QStringLiteral("Fallback reason")), QStringLiteral("<no row>"));
        auto usage = orvexResearchCallUsageFacts(call);
        QCOMPARE(factValue(usage, QStringLiteral("Estimated before the call")),
            QStringLiteral("Unknown"));
        QCOMPARE(
            factValue(usage, QStringLiteral("Actual after the call")), QStringLiteral("Unknown"));
        QCOMPARE(orvexResearchCallDurationFact(call).value, QStringLiteral("Unknown"));

        // The same record now becomes a call that ran on another model. The cost flag stays set
        // throughout.
        call.callKind = QStringLiteral("fallback");
        call.actualModel = QStringLiteral("k/flash");
        call.fallbackReason = QStringLiteral("Over capacity.");
        // An estimate of "0" is a known amount and gives $0.00, even with the cost flagged
        // unknown: that flag governs the actual spend, not the estimate.
        call.exactEstimatedCostMicroUsd = QStringLiteral("0");
        call.durationMs = 812;
        QCOMPARE(orvexResearchCallTitle(call), QStringLiteral("Fallback call · k/flash"));
        QVERIFY(isOrvexResearchCallRerouted(call));
        QCOMPARE(factValue(orvexResearchCallModelFacts(call), QStringLiteral("Fallback reason")),
            QStringLiteral("Over capacity."));
        // The facts are built from the record at the time of the call, so they have to be fetched
        // again after the changes above.
        usage = orvexResearchCallUsageFacts(call);
        QCOMPARE(
            factValue(usage, QStringLiteral("Estimated before the call")), QStringLiteral("$0.00"));
        QCOMPARE(orvexResearchCallDurationFact(call).value, QStringLiteral("812 ms"));
        // No identifier was set on this record, yet the first row is still present and reads
        // Unknown.
        QCOMPARE(orvexResearchCallIdentifierFacts(call).first().value, QStringLiteral("Unknown"));
    }
};

ORVEX_TEST_MAIN(ResearchInspectTextsTest)
#include "tst_research_inspect_texts.moc"
