/*
 * Checks the wording a report uses for stages, runs, durations and times. Where both a raw text
 * and a parsed value are at hand, the tests fix which one wins and what is shown when neither is
 * usable. Stage and run explanations build on status, attempts and error category, and a failed
 * run may take its category from its stages. The remaining tests cover validity checks, formatting
 * of elapsed time and UTC instants, and reading string lists from JSON.
 */
#include "app/research/report/orvex_research_node_labels.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "tests/research/report/report_rules_fixture.h"
#include "tests/support/test_main.h"

#include <QTimeZone>

using namespace orvex;
using namespace orvex::test;

// QFETCH takes these types out of a QVariant, which needs a declared meta-type. The declarations
// stand at global scope and before the first column that uses them.
Q_DECLARE_METATYPE(orvex::OrvexResearchStageView)
Q_DECLARE_METATYPE(orvex::OrvexResearchRunView)
Q_DECLARE_METATYPE(orvex::OrvexResearchTone)
Q_DECLARE_METATYPE(std::optional<orvex::OrvexResearchNodeKey>)

namespace {

// Makes one stage from a "key:status" text and sets its attempt counts. QList::value(0) returns a
// default stage for an empty list instead of failing. With both counts left at 0 the stage has not
// been tried and has no known maximum.
OrvexResearchStageView textStage(const QString &spec, qint64 attempts = 0, qint64 maxAttempts = 0)
{
    OrvexResearchStageView stage = reportStages(spec).value(0);
    stage.attempts = OrvexResearchIntegerView::of(attempts);
    stage.maxAttempts = OrvexResearchIntegerView::of(maxAttempts);
    return stage;
}

} // namespace

class ResearchReportTextsTest : public QObject {
    Q_OBJECT
private slots:
    void nodeLabels_data()
    {
        QTest::addColumn<QString>("rawKey");
        QTest::addColumn<std::optional<OrvexResearchNodeKey>>("parsed");
        QTest::addColumn<QString>("label");
        // An empty optional means the label has to come from the raw key alone.
        const std::optional<OrvexResearchNodeKey> none;
        QTest::newRow("evidence") << "evidence" << none << "Evidence gathering";
        QTest::newRow("analyst") << "analyst.valuation" << none << "Valuation analyst";
        QTest::newRow("analyst short key")
            << "analyst.market" << none << "Market and technicals analyst";
        // An unrecognised role takes the general name "Analyst", and the usual suffix is then
        // added to it.
        QTest::newRow("analyst unknown") << "analyst.macro" << none << "Analyst analyst";
        QTest::newRow("chair") << "research.chair" << none << "Research chair";
        QTest::newRow("bull without round") << "research.bull" << none << "Bull case, round 1";
        // A missing round and an empty one both count as round 1.
        QTest::newRow("bull with empty round") << "research.bull." << none << "Bull case, round 1";
        // Behind "research.", a side that is neither "chair" nor "bull" is labelled as the bear
        // case.
        QTest::newRow("other side") << "research.x.3" << none << "Bear case, round 3";
        QTest::newRow("debate") << "debate" << none << "Bull / Bear debate";
        // The role part may carry its own "risk_" prefix, which is removed before the role is
        // looked up.
        QTest::newRow("risk role")
            << "risk.risk_neutral.2" << none << "Neutral risk review, round 2";
        QTest::newRow("risk unknown role") << "risk.macro" << none << "Risk risk review, round 1";
        QTest::newRow("risk") << "risk" << none << "Risk review";
        QTest::newRow("final") << "final" << none << "Final research chair";
        QTest::newRow("publish") << "publish" << none << "Publication";
        // A key outside the known families is shown unchanged, so a new kind of stage stays
        // recognisable.
        QTest::newRow("other key as it is") << "custom.step" << none << "custom.step";
        // The parsed key is used when the raw text is empty.
        QTest::newRow("parsed key stands in")
            << "" << std::optional(OrvexResearchNodeKey::analystSentiment)
            << "News sentiment analyst";
        QTest::newRow("empty") << "" << none << "Stage";
        // An unknown parsed key says nothing useful, so the result is the same as with no key at
        // all.
        QTest::newRow("empty, unrecognised parsed key")
            << "" << std::optional(OrvexResearchNodeKey::unknown) << "Stage";
    }
    void nodeLabels()
    {
        QFETCH(QString, rawKey);
        QFETCH(std::optional<OrvexResearchNodeKey>, parsed);
        QTEST(orvexResearchNodeLabel(rawKey, parsed), "label");
    }

    void roleNames()
    {
        QCOMPARE(orvexResearchRiskRoleName(u" risk.opportunity "), "Opportunity");
        QCOMPARE(orvexResearchRiskRoleName(u"conservative"), "Conservative");
        // One prefix is removed, not two. What remains is "risk_neutral", which is no role name,
        // so the general "Risk" is returned.
        QCOMPARE(orvexResearchRiskRoleName(u"risk_risk_neutral"), "Risk");
        QCOMPARE(orvexResearchAnalystName(u" news "), "News and catalysts");
        // Outer spaces are ignored but capitals are not: "Valuation" doesn't match and gets the
        // general name.
        QCOMPARE(orvexResearchAnalystName(u"Valuation"), "Analyst");
    }

    void statusLabels()
    {
        using S = OrvexResearchStageStatus;
        // The label hides the difference between ready and queued, which both mean that no worker
        // has started.
        QCOMPARE(orvexResearchStageStatusLabel(S::ready, u"ready"), "Queued");
        QCOMPARE(
            orvexResearchStageStatusLabel(S::blocked, u"blocked"), "Waiting for earlier layers");
        QCOMPARE(orvexResearchStageStatusLabel(S::canceled, u"cancelled"), "Cancelled");
        // For an unknown status the raw text is better than nothing and is shown as received;
        // "Unknown" is left for an empty one. Run statuses below follow the same rule.
        QCOMPARE(orvexResearchStageStatusLabel(S::unknown, u"paused"), "paused");
        QCOMPARE(orvexResearchStageStatusLabel(S::unknown, u""), "Unknown");
        using R = OrvexResearchRunStatus;
        QCOMPARE(orvexResearchJobStatusText(R::canceling, u"canceling"), "Cancelling");
        QCOMPARE(orvexResearchJobStatusText(R::expired, u"expired"), "Expired");
        QCOMPARE(orvexResearchJobStatusText(R::unknown, u"archived"), "archived");
        QCOMPARE(orvexResearchJobStatusText(R::unknown, u""), "Unknown");
    }

    void stageExplanations_data()
    {
        QTest::addColumn<OrvexResearchStageView>("stage");
        QTest::addColumn<QString>("text");
        QTest::newRow("blocked") << textStage("risk:blocked") << "Waiting for earlier layers";
        QTest::newRow("queued fresh") << textStage("risk:pending") << "Queued for a worker";
        // The attempt count alone separates this from the row above: with one attempt behind it, a
        // queued stage is waiting to retry.
        QTest::newRow("queued after a try")
            << textStage("risk:queued", 1) << "Waiting to retry after a temporary problem";
        // The attempt number is shown from the second attempt on.
        QTest::newRow("first attempt") << textStage("risk:running", 1, 3) << "Running";
        QTest::newRow("later attempt")
            << textStage("risk:retrying", 2, 3) << "Running, attempt 2 of 3";
        // The maximum is 0 here, so "attempt 2 of 0" is avoided by leaving the number out.
        QTest::newRow("no maximum") << textStage("risk:running", 2) << "Running";
        QTest::newRow("succeeded") << textStage("risk:succeeded") << "Completed";
        QTest::newRow("skipped mandatory") << textStage("risk:skipped") << "Skipped";
        // Only the mandatory flag differs from the row above. A skipped optional stage was simply
        // not chosen, which reads differently from a required one that was passed over.
        OrvexResearchStageView optional = textStage("risk:skipped");
        optional.mandatory = false;
        QTest::newRow("skipped optional") << optional << "Not selected for this run";
        QTest::newRow("canceled") << textStage("risk:canceled") << "Cancelled before it finished";
        QTest::newRow("failed without category") << textStage("risk:failed") << "Failed";
        OrvexResearchStageView raw = textStage("risk:failed");
        // Raw categories are trimmed and compared without case, so this reads as "rate_limited".
        raw.rawLastErrorCategory = QStringLiteral(" Rate_Limited ");
        QTest::newRow("raw category, normalised") << raw << "Model provider unavailable";
        // The status is not recognised, yet the error category still gives an explanation.
        OrvexResearchStageView parsed = textStage("risk:unknown");
        parsed.lastErrorCategory = OrvexResearchErrorCategory::budgetExhausted;
        QTest::newRow("parsed category") << parsed << "Spending limit reached";
        // The previous row already holds its own copy of the stage, so this change reaches only
        // the next row. Both categories are now set, and they disagree.
        parsed.rawLastErrorCategory = QStringLiteral("lease_lost");
        QTest::newRow("raw wins over parsed") << parsed << "Worker interrupted";
    }
    void stageExplanations()
    {
        QFETCH(OrvexResearchStageView, stage);
        QTEST(explainOrvexResearchStage(stage), "text");
    }

    void runExplanations_data()
    {
        QTest::addColumn<OrvexResearchRunView>("run");
        QTest::addColumn<QString>("stages");
        // The slot gives this number to each stage in the row, whatever its status.
        QTest::addColumn<int>("retryingAttempts");
        QTest::addColumn<OrvexResearchTone>("tone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("bodyStart");
        using R = OrvexResearchRunStatus;
        using T = OrvexResearchTone;
        QTest::newRow("queued") << reportRun(R::queued) << "" << 0 << T::neutral
                                << "Waiting to start"
                                << "This research is queued";
        QTest::newRow("running") << reportRun(R::running) << "risk:retrying" << 0 << T::neutral
                                 << "Research in progress"
                                 << "Layers appear below";
        // The stage status is the same as in the row above. One recorded attempt is what turns it
        // into a stage waiting to retry.
        QTest::newRow("running, retry waiting")
            << reportRun(R::running) << "risk:retrying" << 1 << T::neutral << "Research in progress"
            << "A stage is waiting to retry";
        QTest::newRow("canceling")
            << reportRun(R::canceling) << "" << 0 << T::warning << "Cancellation requested"
            << "Work already in flight";
        QTest::newRow("succeeded")
            << reportRun(R::succeeded) << "" << 0 << T::positive << "Research complete"
            << "Every layer finished";
        // The run itself succeeded, but the validity text, trimmed and compared without case,
        // changes both tone and title: success without a recommendation is a warning.
        OrvexResearchRunView abstained = reportRun(R::succeeded);
        abstained.rawValidity = QStringLiteral(" INSUFFICIENT_EVIDENCE");
        QTest::newRow("succeeded, insufficient evidence")
            << abstained << "" << 0 << T::warning << "Finished without a recommendation"
            << "The research completed";
        // A known category gives the title and softens the tone from negative to warning.
        OrvexResearchRunView failed = reportRun(R::failed);
        failed.rawTerminalCategory = QStringLiteral("permission_revoked");
        QTest::newRow("failed, terminal category")
            << failed << "" << 0 << T::warning << "Access changed"
            << "Research stopped";
        OrvexResearchRunView failedBare = reportRun(R::failed);
        // With the run's own category empty, the stages are asked next. The failed stage has none
        // either, so the plain failure text is used.
        failedBare.rawTerminalCategory = QString();
        QTest::newRow("failed, category from no stage")
            << failedBare << "risk:failed" << 0 << T::negative << "Research failed"
            << "Research stopped before finishing.";
        QTest::newRow("expired") << reportRun(R::expired) << "" << 0 << T::warning
                                 << "Time limit reached"
                                 << "Research stopped at its time limit";
        QTest::newRow("unknown") << reportRun(R::unknown) << "" << 0 << T::neutral
                                 << "Status not recognised"
                                 << "This client does not";
    }
    void runExplanations()
    {
        QFETCH(OrvexResearchRunView, run);
        QFETCH(QString, stages);
        QFETCH(int, retryingAttempts);
        QList<OrvexResearchStageView> stageList = reportStages(stages);
        for (OrvexResearchStageView &stage : stageList)
            stage.attempts = OrvexResearchIntegerView::of(retryingAttempts);
        const OrvexResearchExplanation explanation = explainOrvexResearchRun(run, stageList);
        QTEST(explanation.tone, "tone");
        QTEST(explanation.title, "title");
        // Only the opening words of the body are compared, so later sentences can be reworded
        // without touching the rows. On failure the full body is printed.
        QFETCH(QString, bodyStart);
        QVERIFY2(explanation.body.startsWith(bodyStart), qPrintable(explanation.body));
    }

    void failedRunTakesTheFirstFailedStageWithACategory()
    {
        // Three stages failed. The first has no category and is passed over, the second supplies
        // the title through its raw text, and the third is not reached although its parsed
        // category is set.
        QList<OrvexResearchStageView> stages
            = reportStages(QStringLiteral("evidence:failed,risk:failed,proposal:failed"));
        stages[1].rawLastErrorCategory = QStringLiteral("tool_error");
        stages[2].lastErrorCategory = OrvexResearchErrorCategory::budgetExhausted;
        QCOMPARE(explainOrvexResearchRun(reportRun(OrvexResearchRunStatus::failed), stages).title,
            "Data source outage");
    }

    void validityPredicates()
    {
        using V = OrvexResearchValidityState;
        // A recognised state is enough by itself. When it is unknown the raw text decides, trimmed
        // and without regard to case, and "actionable" then means the same as valid.
        QVERIFY(isOrvexResearchActionableValidity(V::valid, u""));
        QVERIFY(isOrvexResearchActionableValidity(V::unknown, u" Actionable "));
        QVERIFY(!isOrvexResearchActionableValidity(V::degraded, u"degraded"));
        QVERIFY(isOrvexResearchInsufficientEvidence(V::abstained, u""));
        // "Abstained" counts as insufficient evidence in the parsed state and in the raw text,
        // while invalid is a different outcome.
        QVERIFY(isOrvexResearchInsufficientEvidence(V::unknown, u"Abstained"));
        QVERIFY(!isOrvexResearchInsufficientEvidence(V::invalid, u"invalid"));
    }

    void elapsed_data()
    {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<QString>("text");
        // A negative duration has no sensible display and gives an empty text. Zero is a real
        // duration and is written out.
        QTest::newRow("negative") << qint64(-1) << "";
        QTest::newRow("zero") << qint64(0) << "0m 00s";
        QTest::newRow("under a minute") << qint64(42'000'000) << "0m 42s";
        // Parts of a second are cut off, not rounded; otherwise this would read as a full minute.
        QTest::newRow("truncated") << qint64(59'999'999) << "0m 59s";
        // 187 seconds are 3 * 60 + 7, and the seconds are padded to two digits.
        QTest::newRow("minutes") << qint64(187'000'000) << "3m 07s";
        // From one hour on, the format changes to hours and minutes and the seconds disappear.
        QTest::newRow("an hour") << qint64(3'600'000'000) << "1h 00m";
        QTest::newRow("hours") << qint64(3'900'000'000) << "1h 05m";
        // 90,061 seconds are 25 hours, 1 minute and 1 second. Hours go on past 24 because there is
        // no unit for days.
        QTest::newRow("a day") << qint64(90'061'000'000) << "25h 01m";
    }
    void elapsed()
    {
        QFETCH(qint64, microseconds);
        QTEST(formatOrvexResearchElapsed(std::chrono::microseconds(microseconds)), "text");
    }

    void instantUtc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("shown");
        const QDateTime none;
        // The offset is taken off first, giving 14:05:59 UTC, and the seconds are then cut.
        QTest::newRow("text with a zone")
            << "2025-03-07T15:05:59+01:00" << none << "2025-03-07 14:05 UTC";
        // Text without a zone is read as UTC. Reading it as local time would make the result
        // depend on the machine.
        QTest::newRow("text without a zone")
            << "2025-03-07T14:05:00" << none << "2025-03-07 14:05 UTC";
        // The zone is a fixed offset of 3600 seconds, so 09:01 becomes 08:01 UTC. The text names a
        // different year, which shows that it isn't used.
        QTest::newRow("instant wins")
            << "2020-01-01T00:00:00Z" << QDateTime(QDate(2025, 3, 7), QTime(9, 1), QTimeZone(3600))
            << "2025-03-07 08:01 UTC";
        // An instant at the epoch is treated as not set, so the text gets its turn.
        QTest::newRow("epoch instant falls back to the text")
            << "2025-03-07T14:05:00Z" << QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())
            << "2025-03-07 14:05 UTC";
        // The same rule holds for text: the epoch parses correctly but is shown as unknown.
        QTest::newRow("epoch text") << "1970-01-01T00:00:00Z" << none << "Unknown";
        QTest::newRow("unreadable") << "soon" << none << "Unknown";
        QTest::newRow("empty") << "" << none << "Unknown";
    }
    void instantUtc()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        // A column can hold an invalid QDateTime but the function expects an optional, so an
        // invalid one is turned into "no instant" here.
        QTEST(formatOrvexResearchInstantUtc(
                  text, instant.isValid() ? std::optional(instant) : std::nullopt),
            "shown");
    }

    void stringListsKeepNonEmptyTexts()
    {
        const json::Object payload = boost::json::parse(R"({"risks": [" a ", "", 3, null, "b"],
            "note": "text", "empty": []})")
                                         .as_object();
        // Empty texts and entries that are not strings are dropped. The rest are kept exactly, so
        // " a " is not trimmed.
        QCOMPARE(orvexResearchStringListFromMap(payload, "risks"), QStringList({" a ", "b"}));
        // A single text is not taken as a list of one; like a missing key, it gives an empty list.
        QCOMPARE(orvexResearchStringListFromMap(payload, "note"), QStringList());
        QCOMPARE(orvexResearchStringListFromMap(payload, "missing"), QStringList());
        QCOMPARE(orvexResearchStringListFromMap(payload, "empty"), QStringList());
    }
};

ORVEX_TEST_MAIN(ResearchReportTextsTest)
#include "tst_research_report_texts.moc"
