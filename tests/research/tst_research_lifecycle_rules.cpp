/*
 * Checks, with Qt Test, the functions that decide which actions a research run offers and why,
 * what its exported file is called, which draft a repeat run starts from, and what form
 * idempotency keys take. Most tests are tables: a slot ending in _data fills the rows, the slot of
 * the same name runs once per row, QFETCH reads the inputs and QTEST compares a result with its
 * column. The current time is passed to the rules as an argument, so no outcome depends on when
 * the tests run.
 */
#include "app/research/orvex_research_idempotency_key.h"
#include "app/research/orvex_research_lifecycle_rules.h"
#include "tests/support/test_main.h"

#include <QRegularExpression>

using namespace orvex;

// Lets both types travel through QVariant as test columns. The macro specialises a global
// template, so it must stand outside every namespace, hence the fully qualified name on the second
// one.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(orvex::OrvexResearchRunView)

namespace {

// Deadlines below are offsets from this instant, which makes the exact boundary testable to the
// second.
const QDateTime kRulesNow(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);

// A failed run that may be recovered until one of its fields says otherwise.
OrvexResearchRunView recoverableRun(OrvexResearchRunStatus status = OrvexResearchRunStatus::failed)
{
    OrvexResearchRunView run;
    run.id = QStringLiteral("0123456789abcdef");
    run.symbol = QStringLiteral("ACME");
    run.status = status;
    run.generation = OrvexResearchIntegerView::of(2);
    // One hour ahead, so the time limit never decides a result unless a row overwrites it.
    run.deadlineAt = kRulesNow.addSecs(3600);
    return run;
}

// These texts are compared word for word, so a change of wording in the rules has to be repeated
// here.
const QString kBlockedDefault
    = QStringLiteral("Starting paid research is not available for this account right now.");
const QString kRecoverNormally
    = QStringLiteral("Retries from the saved layers within the original time and spending limits. "
                     "This can make paid model calls.");
const QString kStartAgainText = QStringLiteral(
    "Opens the builder with this configuration. Nothing starts until you confirm there. This run "
    "is not changed.");

} // namespace

class ResearchLifecycleRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Cancelling and starting again are never both offered: queued and running allow the first,
    // the three finished statuses shown allow the second, and canceling allows neither.
    void cancelAndStartAgainFollowTheStatus_data()
    {
        QTest::addColumn<OrvexResearchRunStatus>("status");
        QTest::addColumn<bool>("canCancel");
        QTest::addColumn<QString>("cancelWhy");
        QTest::addColumn<bool>("canStartAgain");
        QTest::addColumn<QString>("startAgainWhy");
        const QString stops
            = QStringLiteral("Stops work that has not started. Committed layers stay available.");
        const QString finished = QStringLiteral("This research has already finished.");
        const QString notYet = QStringLiteral("Available once this research has finished.");
        using S = OrvexResearchRunStatus;
        QTest::newRow("queued") << S::queued << true << stops << false << notYet;
        QTest::newRow("running") << S::running << true << stops << false << notYet;
        QTest::newRow("canceling")
            << S::canceling << false << QStringLiteral("Cancellation was already requested.")
            << false << notYet;
        QTest::newRow("succeeded") << S::succeeded << false << finished << true << kStartAgainText;
        QTest::newRow("canceled") << S::canceled << false << finished << true << kStartAgainText;
        QTest::newRow("expired") << S::expired << false << finished << true << kStartAgainText;
        // An unrecognised status blocks both actions, and the two texts disagree on purpose:
        // cancelling reads it as finished, while starting again reads it as not finished yet.
        QTest::newRow("unknown") << S::unknown << false << finished << false << notYet;
    }
    void cancelAndStartAgainFollowTheStatus()
    {
        QFETCH(OrvexResearchRunStatus, status);
        const auto eligibility
            = orvexResearchActionEligibility(recoverableRun(status), true, {}, kRulesNow);
        QTEST(eligibility.canCancel, "canCancel");
        QTEST(eligibility.cancelWhy, "cancelWhy");
        QTEST(eligibility.canStartAgain, "canStartAgain");
        QTEST(eligibility.startAgainWhy, "startAgainWhy");
    }

    // The rows follow the order of the checks: status, account block, policy change, quarantine,
    // deadline. Where two rules could apply, a row sets both conditions so that swapping the
    // checks would change the text and fail.
    void recoverTakesTheFirstRuleThatApplies_data()
    {
        QTest::addColumn<OrvexResearchRunView>("run");
        QTest::addColumn<bool>("canStart");
        QTest::addColumn<QString>("blockedReason");
        QTest::addColumn<bool>("canRecover");
        QTest::addColumn<QString>("recoverWhy");

        QTest::newRow("not failed")
            << recoverableRun(OrvexResearchRunStatus::succeeded) << true << QString() << false
            << QStringLiteral("Only failed research can be recovered.");
        QTest::newRow("blocked, default text")
            << recoverableRun() << false << QString() << false << kBlockedDefault;
        // A reason supplied by the caller replaces the default text; the row above shows that an
        // empty one selects the default.
        QTest::newRow("blocked, given text")
            << recoverableRun() << false << QStringLiteral("Quota used up.") << false
            << QStringLiteral("Quota used up.");
        auto policyChanged = recoverableRun();
        policyChanged.accounting.budgetPolicyChanged = true;
        // With quarantine set as well, only a policy check that runs first can produce the
        // expected text.
        policyChanged.accounting.quarantined = true;
        QTest::newRow("policy changed before quarantine")
            << policyChanged << true << QString() << false
            << QStringLiteral("Monetary policy changed. Start a new run under current settings.");
        auto quarantined = recoverableRun();
        quarantined.accounting.quarantined = true;
        // This deadline alone would already block recovery, so getting the quarantine text proves
        // that quarantine is tested earlier.
        quarantined.deadlineAt = kRulesNow;
        QTest::newRow("quarantined before deadline")
            << quarantined << true << QString() << false
            << QStringLiteral("Spending records need review before recovery.");
        const QString passed = QStringLiteral("The original time limit has passed.");
        // The limit is inclusive: a deadline of 12:00:00 has already passed when the clock reads
        // 12:00:00.
        auto deadlineNow = recoverableRun();
        deadlineNow.deadlineAt = kRulesNow;
        QTest::newRow("deadline now") << deadlineNow << true << QString() << false << passed;
        auto deadlineBefore = recoverableRun();
        deadlineBefore.deadlineAt = kRulesNow.addSecs(-1);
        // An unlimited budget does not lift the time limit. This run ended at 11:59:59 and stays
        // blocked.
        deadlineBefore.accounting.budgetUnlimited = true;
        QTest::newRow("deadline passed") << deadlineBefore << true << QString() << false << passed;
        // Recovery is allowed just as for a limited budget; only the explanation differs, because
        // there is no spending limit to mention.
        auto unlimited = recoverableRun();
        unlimited.accounting.budgetUnlimited = true;
        QTest::newRow("unlimited budget")
            << unlimited << true << QString() << true
            << QStringLiteral("Retries saved layers within the original time limit; the budget is "
                              "unlimited (server policy). This can make paid model calls.");
        QTest::newRow("recoverable")
            << recoverableRun() << true << QString() << true << kRecoverNormally;
    }
    void recoverTakesTheFirstRuleThatApplies()
    {
        QFETCH(OrvexResearchRunView, run);
        QFETCH(bool, canStart);
        QFETCH(QString, blockedReason);
        const auto eligibility
            = orvexResearchActionEligibility(run, canStart, blockedReason, kRulesNow);
        QTEST(eligibility.canRecover, "canRecover");
        QTEST(eligibility.recoverWhy, "recoverWhy");
    }

    void startAgainSaysWhyItIsBlocked()
    {
        // A succeeded run could normally be started again, so the refusal comes from the account
        // flag alone. The empty reason falls back to the same default text that recovery uses.
        const auto eligibility = orvexResearchActionEligibility(
            recoverableRun(OrvexResearchRunStatus::succeeded), false, {}, kRulesNow);
        QVERIFY(!eligibility.canStartAgain);
        QCOMPARE(eligibility.startAgainWhy, kBlockedDefault);
    }

    // A server name is used, after trimming, only if it passes the checks. Otherwise the name is
    // built from the cleaned symbol and the first eight characters of the run id: ACME and
    // 0123456789abcdef give orvexresearch-ACME-01234567.md.
    void exportNameIsTheServersOnlyWhenSafe_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("runId");
        QTest::addColumn<std::optional<QString>>("serverName");
        QTest::addColumn<QString>("expected");
        const QString id = QStringLiteral("0123456789abcdef");
        const QString built = QStringLiteral("orvexresearch-ACME-01234567.md");
        const QString acme = QStringLiteral("ACME");
        // Wraps the text in the exact column type, since Qt Test requires each streamed value to
        // match the type declared by addColumn.
        auto name
            = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("trimmed") << acme << id << name(" report-1.md ")
                                 << QStringLiteral("report-1.md");
        // The extension is matched by case, so .MD is refused even though the rest of the name is
        // fine.
        QTest::newRow("upper-case extension") << acme << id << name("Report.MD") << built;
        QTest::newRow("double dot") << acme << id << name("a..b.md") << built;
        QTest::newRow("hidden") << acme << id << name(".hidden.md") << built;
        QTest::newRow("path") << acme << id << name("../etc/x.md") << built;
        // Longest accepted name: 121 characters plus the 3 of .md make 124. The next row has 125
        // and gets the built name.
        QTest::newRow("121 characters before .md")
            << acme << id << std::optional<QString>(QString(121, u'a') + ".md")
            << QStringLiteral("%1.md").arg(QString(121, u'a'));
        QTest::newRow("122 characters before .md")
            << acme << id << std::optional<QString>(QString(122, u'a') + ".md") << built;
        QTest::newRow("none") << acme << id << std::optional<QString>() << built;
        QTest::newRow("symbol cleaned") << QStringLiteral("BRK.B") << id << name("")
                                        << QStringLiteral("orvexresearch-BRKB-01234567.md");
        // The slash and the accented letter are dropped, which shows that being a letter is not
        // enough to be kept.
        QTest::newRow("symbol keeps case and hyphen") << QStringLiteral(
            "ab-C/é") << id << name("") << QStringLiteral("orvexresearch-ab-C-01234567.md");
        // When cleaning removes every character, the word run takes the symbol's place, so the
        // name has no empty part.
        QTest::newRow("nothing left of the symbol") << QStringLiteral(
            "./ é") << id << name("") << QStringLiteral("orvexresearch-run-01234567.md");
        // An id shorter than eight characters is used whole, without padding.
        QTest::newRow("short id") << acme << QStringLiteral("abc") << name("")
                                  << QStringLiteral("orvexresearch-ACME-abc.md");
    }
    void exportNameIsTheServersOnlyWhenSafe()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, runId);
        QFETCH(std::optional<QString>, serverName);
        OrvexResearchRunView run;
        run.symbol = symbol;
        run.id = runId;
        QTEST(orvexResearchExportFilename(run, serverName), "expected");
    }

    void cloneDraftStartsFromTheRunWithFreshInputs()
    {
        auto run = recoverableRun();
        // Set to saved so that the refresh expected below can only come from the draft function,
        // not from a copied value.
        run.inputMode = OrvexResearchInputMode::saved;
        run.config.symbol = QStringLiteral("ACME");
        run.evidenceCutoff = kRulesNow.addDays(-3);
        run.accounting.budgetPolicyChanged = true;
        const OrvexResearchCloneDraft draft = orvexResearchCloneDraftFor(run);
        QCOMPARE(draft.sourceRunId, run.id);
        QCOMPARE(draft.config, run.config);
        QCOMPARE(draft.inputMode, OrvexResearchInputMode::refresh);
        QCOMPARE(draft.evidenceCutoff, run.evidenceCutoff);
        QVERIFY(draft.budgetPolicyChanged);
    }

    void idempotencyKeysAreRandomVersionFourUuids()
    {
        // The fixed 4 is the UUID version digit, and 8, 9, a or b is the variant digit. Upper-case
        // digits or surrounding braces would fail the match.
        static const QRegularExpression uuid(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        // A set drops duplicates, so a size of 64 after 64 rounds means that no key came up twice.
        QSet<QString> seen;
        for (int round = 0; round < 64; ++round) {
            const QString key = generateOrvexResearchBuilderIdempotencyKey();
            QVERIFY2(uuid.match(key).hasMatch(), qPrintable(key));
            seen.insert(key);
        }
        QCOMPARE(seen.size(), 64);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it,
// under a name that matches this source file.
ORVEX_TEST_MAIN(ResearchLifecycleRulesTest)
#include "tst_research_lifecycle_rules.moc"
