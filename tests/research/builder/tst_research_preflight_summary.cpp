/*
 * Tests for three views of the research builder: the preflight summary, the source qualification
 * preview and the evidence preparation card. A test fills an input struct or JSON object, hands it
 * to the view, then reads back the child widgets by object name or type and compares their texts
 * and enabled state. The summary and the preparation card take new input through setInput() and
 * must keep their children when it is unchanged, while the qualification preview gets its data in
 * the constructor. Money goes in as millionths of a dollar and is expected back as dollar text.
 */
#include "app/research/builder/orvex_research_model_assignments.h"
#include "app/research/builder/orvex_research_preflight_summary.h"
#include "app/research/builder/orvex_research_preparation_view.h"
#include "app/research/builder/orvex_research_qualification_preview.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

using namespace orvex;
using orvex::test::jsonObject;

namespace {

// Collects the styled texts below the named widget. A missing widget gives an empty list, so the
// caller's comparison fails instead of dereferencing null.
QStringList summaryTextsUnder(const QWidget *parent, const QString &key)
{
    const auto *widget = parent->findChild<QWidget *>(key);
    if (!widget)
        return {};
    QStringList texts;
    for (const StyledText *text : widget->findChildren<StyledText *>())
        texts.append(text->text());
    return texts;
}

// Returns the value text of a metric tile, leaving out its title. A null string stands for a tile
// that was not found.
QString tileValue(const QWidget &summary, const QString &key)
{
    const auto *tile = summary.findChild<QWidget *>(key);
    return tile ? tile->findChild<StyledText *>(QStringLiteral("metric-tile-value"))->text()
                : QString();
}

OrvexResearchPreflightPreview pricedPreview()
{
    OrvexResearchPreflightPreview preview;
    preview.ready = true;
    // The amounts are in micro-dollars and come back in the tiles as $25.00 for the cap, $0.25 for
    // the largest single call and $1.50 for the initial pass.
    preview.budget = {false, 25'000'000, 250'000, 1'500'000};
    OrvexResearchResolvedRole role;
    role.roleText = QStringLiteral("fundamentals");
    role.primaryModel = QStringLiteral("maker/model-a");
    // 90,000 micro-dollars must show as $0.09 in the role bounds card.
    role.firstAttemptMicroUsd = 90'000;
    preview.roles = {role};
    return preview;
}

} // namespace

class ResearchPreflightSummaryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with bannerPrecedence() by the _data suffix and runs that test once
    // per row. The rows set out the order of the banner states: expired, then stale, then ready or
    // blocked.
    void bannerPrecedence_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QStringList>("reasonTexts");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("bullets");
        // One code with its own message, one unknown code, and the first one again, so the rows
        // using this list also check that a repeated reason is not shown twice.
        const QStringList twoReasons {
            "budget_below_first_call", "foo_bar", "budget_below_first_call"};
        QTest::newRow("expired wins over stale")
            << true << true << true << twoReasons
            << "Preflight revision expired — re-run preflight to refresh quote" << 1;
        QTest::newRow("stale wins over ready")
            << true << true << false << QStringList()
            << "Configuration changed — re-run preflight to validate current settings" << 0;
        QTest::newRow("ready") << true << false << false << QStringList()
                               << "Ready for explicit paid run confirmation" << 0;
        // The three reasons come down to two messages. The first becomes the banner's status line,
        // which leaves one bullet for foo_bar.
        QTest::newRow("blocked: first message, the rest listed once")
            << false << false << false << twoReasons
            << "Run budget cap is below the largest single-call primary bound." << 1;
        // An unknown code is shown in words, with its underscore turned into a space. The repeat
        // adds no bullet because its message is already the status line.
        QTest::newRow("blocked with one message: no list")
            << false << false << false << QStringList {"foo_bar", "foo_bar"}
            << "Preflight blocked (foo bar)." << 0;
        QTest::newRow("blocked without a message")
            << false << false << false << QStringList()
            << "Preflight blocked — run cannot start with current configuration" << 0;
    }
    void bannerPrecedence()
    {
        QFETCH(bool, ready);
        QFETCH(bool, stale);
        QFETCH(bool, expired);
        QFETCH(QStringList, reasonTexts);
        QFETCH(QString, status);
        QFETCH(int, bullets);
        OrvexResearchPreflightPreview preview = pricedPreview();
        preview.ready = ready;
        // Both lists are filled in step, so the parsed reason and its wire text share an index.
        for (const QString &text : reasonTexts) {
            preview.reasons.append(research::fromWire<OrvexResearchPreflightReason>(text));
            preview.reasonTexts.append(text);
        }
        OrvexResearchPreflightSummary summary;
        summary.setInput({.preview = preview, .stale = stale, .expired = expired});
        const QStringList lines
            = summaryTextsUnder(&summary, QStringLiteral("orvex-research-preflight-status-banner"));
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first(), status);
        // Bullets are counted by their leading "• ", so the status line itself does not count.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^• "))).size(), bullets);
    }

    void readinessErrorShowsWithAndWithoutPreview()
    {
        OrvexResearchPreflightSummary summary;
        const QString key = QStringLiteral("orvex-research-preflight-error");
        // An error made of blanks counts as no error, so no notice may appear.
        summary.setInput({.readinessError = QStringLiteral("  ")});
        QVERIFY(!summary.findChild<Notice *>(key));
        summary.setInput({.readinessError = QStringLiteral("Preflight failed")});
        QVERIFY(summary.findChild<Notice *>(key));
        // An error does not replace the preview: the notice and the status banner must be there
        // together.
        summary.setInput({.preview = pricedPreview(), .readinessError = QStringLiteral("x")});
        QVERIFY(summary.findChild<Notice *>(key));
        QVERIFY(
            summary.findChild<QWidget *>(QStringLiteral("orvex-research-preflight-status-banner")));
    }

    void tilesOfPricedAndUnpricedPreviews()
    {
        OrvexResearchPreflightSummary summary;
        // Looks the tiles up afresh on each call, so the same lambda can be used after each
        // setInput() without holding on to old widgets.
        const auto values = [&summary] {
            return QStringList {
                tileValue(summary, QStringLiteral("orvex-research-initial-pass-bound")),
                tileValue(summary, QStringLiteral("orvex-research-largest-single-call-bound")),
                tileValue(summary, QStringLiteral("orvex-research-budget-policy-summary"))};
        };
        const QString warning = QStringLiteral("orvex-research-cost-unknown-warning");
        OrvexResearchPreflightPreview preview = pricedPreview();
        summary.setInput({.preview = preview});
        QCOMPARE(values(), QStringList({"$1.50", "$0.25", "$25.00 effective cap"}));
        QVERIFY(!summary.findChild<QWidget *>(warning));
        QVERIFY(
            summaryTextsUnder(&summary, QStringLiteral("orvex-research-preflight-role-bounds-card"))
                .contains("$0.09"));

        // The budget still holds its amounts here. The unavailable price alone turns both cost
        // tiles to Unknown and brings up the warning, and the unlimited flag takes precedence over
        // the $25.00 cap.
        preview.reasonText = QStringLiteral("price_unavailable");
        preview.budget.budgetUnlimited = true;
        summary.setInput({.preview = preview});
        QCOMPARE(values(), QStringList({"Unknown", "Unknown", "Unlimited (server policy)"}));
        QVERIFY(summary.findChild<QWidget *>(warning));
        QCOMPARE(summaryTextsUnder(&summary, QStringLiteral("orvex-research-budget-policy-summary"))
                     .first(),
            "Run Budget Policy");
    }

    void optionalAnalystChips()
    {
        OrvexResearchPreflightSummary summary;
        // News has no delta, so its chip asks for a preflight, while 120,000 micro-dollars for
        // sentiment reads as +$0.12. The padded " sentiment " must match after trimming, which
        // makes that chip "included" and not "optional".
        summary.setInput({.preview = pricedPreview(),
            .optionalAnalystDeltas
            = {{QStringLiteral("news"), std::nullopt}, {QStringLiteral("sentiment"), 120'000}},
            .selectedAnalysts = {QStringLiteral("fundamentals"), QStringLiteral(" sentiment ")}});
        QCOMPARE(summaryTextsUnder(&summary, QStringLiteral("orvex-research-optional-delta-news")),
            QStringList(
                orvexResearchRoleLabel("news") + " (optional): Run preflight for primary bound"));
        QCOMPARE(
            summaryTextsUnder(&summary, QStringLiteral("orvex-research-optional-delta-sentiment")),
            QStringList(orvexResearchRoleLabel("sentiment") + " (included): +$0.12 primary bound"));
    }

    void unchangedInputKeepsChildren()
    {
        OrvexResearchPreflightSummary summary;
        OrvexResearchPreflightSummaryInput input {
            .preview = pricedPreview(), .canRunPreflight = true};
        summary.setInput(input);
        // A QPointer turns null when its widget is destroyed, so testing it after a later
        // setInput() shows whether the child survived. A plain pointer would dangle and could not
        // tell.
        const QPointer<QWidget> banner = summary.findChild<QWidget *>(
            QStringLiteral("orvex-research-preflight-status-banner"));
        const QPointer<KitButton> button = summary.findChild<KitButton *>(
            QStringLiteral("orvex-research-refresh-preflight-button"));
        QVERIFY(banner && button);
        QCOMPARE(button->text(), "Re-check Readiness");
        summary.setInput(input);
        QVERIFY(banner && button);
        // A running check changes the button only.
        input.checking = true;
        summary.setInput(input);
        QVERIFY(banner);
        // The button is looked up again because this change may replace it; the banner is held to
        // the stricter rule and must be the same widget.
        const auto *checkingButton = summary.findChild<KitButton *>(
            QStringLiteral("orvex-research-refresh-preflight-button"));
        QVERIFY(!checkingButton->isEnabled());
        // Losing the right to run a preflight removes the button, where a running check just
        // disables it.
        input.canRunPreflight = false;
        summary.setInput(input);
        QVERIFY(!summary.findChild<KitButton *>(
            QStringLiteral("orvex-research-refresh-preflight-button")));
    }

    void qualificationPreview()
    {
        OrvexResearchQualificationPreview empty;
        const QList<StyledText *> emptyTexts = empty.findChildren<StyledText *>();
        QCOMPARE(emptyTexts.size(), 1);
        QCOMPARE(emptyTexts.first()->text(),
            "Source qualification: not available. Cached row "
            "presence does not establish verification.");

        // Each object ends in a comma, so the 7 placed after them in the template closes the array
        // properly. It is also a 31st entry that is not an object.
        QString items;
        for (int i = 0; i < 30; ++i)
            items += QStringLiteral("{\"requirement_id\": \"r%1\", \"state\": \"ok\"},").arg(i);
        // Of the counts, just the whole number 3 is accepted. The string "2", the fraction 1.5 and
        // the absent claim-supportable count each read as unknown, not as zero. Likewise "true" in
        // quotes is not a boolean, so the blocking line must not appear.
        const json::Object qualification = jsonObject(
            QStringLiteral("{\"counts\": {\"expected\": 3, \"raw_observed\": \"2\", \"verified\": "
                           "1.5}, \"blocking\": \"true\", \"items\": [%1 7]}")
                .arg(items));
        OrvexResearchQualificationPreview preview(qualification);
        QStringList texts;
        for (const StyledText *text : preview.findChildren<StyledText *>())
            texts.append(text->text());
        QVERIFY(texts.contains(
            "3 expected · unknown available · unknown verified · unknown claim-supportable"));
        QVERIFY(!texts.contains("Blocking source gaps or conflicts remain."));
        const auto *toggle = preview.findChild<KitButton *>(
            QStringLiteral("orvex-research-qualification-items-toggle"));
        // The toggle counts the raw array, 31 with the stray 7, while the list below stops at
        // maxListedItems.
        QCOMPARE(toggle->text(), "Inspect required items (31)");
        // findChildren() returns hidden widgets too, so the rows can be counted without clicking
        // the toggle. The exact count also means that the view may hold no other QLabel.
        const QList<QLabel *> rows = preview.findChildren<QLabel *>();
        QCOMPARE(rows.size(), OrvexResearchQualificationPreview::maxListedItems);
        // The items carry neither a period nor a reason, so the row falls back to a fixed text for
        // each.
        QCOMPARE(rows.first()->text(), "r0 · Unknown period\nok · No reason supplied");
    }

    void preparationButtons_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("canPrepare");
        QTest::addColumn<QString>("jobStatus"); // empty: no job
        QTest::addColumn<QString>("label");
        // Tells whether the refresh and cancel buttons should exist. They go with a running job; a
        // job that ended as "blocked" has neither, just like no job at all.
        QTest::addColumn<bool>("jobButtons");
        QTest::newRow("idle") << false << false << true << QString() << "Prepare evidence" << false;
        QTest::newRow("in flight") << true << false << false << "running"
                                   << "Preparing…" << true;
        // A pending request changes the label to a retry even though no job exists yet.
        QTest::newRow("pending retry")
            << false << true << true << QString() << "Retry preparation request" << false;
        QTest::newRow("running job") << false << false << false << "running"
                                     << "Prepare evidence" << true;
        QTest::newRow("terminal job") << false << false << true << "blocked"
                                      << "Prepare evidence" << false;
    }
    void preparationButtons()
    {
        QFETCH(bool, busy);
        QFETCH(bool, pending);
        QFETCH(bool, canPrepare);
        QFETCH(QString, jobStatus);
        QFETCH(QString, label);
        QFETCH(bool, jobButtons);
        OrvexResearchPreparationViewInput input {.plan = jsonObject("{\"items\": [{}]}"),
            .busy = busy,
            .pendingRequest = pending,
            .canPrepare = canPrepare};
        // An empty status leaves the job unset, which is a different case from a job whose status
        // is empty.
        if (!jobStatus.isEmpty()) {
            input.job = OrvexResearchPreparationJob {};
            input.job->status = jobStatus;
        }
        QWidget sheet;
        // The sheet owns the view through Qt's parent link and deletes it at the end of the test,
        // so the bare new does not leak.
        auto &view = *new OrvexResearchPreparationView(&sheet);
        view.setInput(input);
        const auto *prepare
            = view.findChild<KitButton *>(QStringLiteral("orvex-research-prepare-button"));
        QCOMPARE(prepare->text(), label);
        QCOMPARE(prepare->isEnabled(), canPrepare);
        for (const char *key : {"orvex-research-refresh-preparation-button",
                 "orvex-research-cancel-preparation-button"}) {
            const auto *button = view.findChild<KitButton *>(QString::fromLatin1(key));
            // Both buttons must exist or be absent together. When present they are disabled while
            // a request is in flight, even though the job itself is running.
            QCOMPARE(button != nullptr, jobButtons);
            if (button)
                QCOMPARE(button->isEnabled(), !busy);
        }
    }

    void preparationCardContent()
    {
        QWidget sheet;
        auto &view = *new OrvexResearchPreparationView(&sheet);
        // The sheet is never shown, so isVisible() would be false throughout. isHidden() still
        // reports the state of the view itself.
        QVERIFY(view.isHidden());
        QString items;
        for (int i = 0; i < 10; ++i)
            items += QStringLiteral("{\"family\": \"f%1\"},").arg(i);
        // The plan holds a string, ten families and an empty object, which also closes the list
        // after the last comma. The string must be passed over without a line of its own, so the
        // first line is f0, and the lines stop at maxPlanItems.
        const OrvexResearchPreparationViewInput input {
            .plan = jsonObject(QStringLiteral("{\"items\": [\"skip\", %1 {}], "
                                              "\"unrepairable_reasons\": [\"gap\"]}")
                                   .arg(items))};
        view.setInput(input);
        QVERIFY(!view.isHidden());
        QStringList texts;
        for (const StyledText *text : view.findChildren<StyledText *>())
            texts.append(text->text());
        const QStringList planLines = texts.filter(QStringLiteral(" · Repair required"));
        QCOMPARE(planLines.size(), OrvexResearchPreparationView::maxPlanItems);
        QCOMPARE(planLines.first(), "f0 · Repair required");
        QVERIFY(texts.contains("gap"));

        const QPointer<KitButton> prepare
            = view.findChild<KitButton *>(QStringLiteral("orvex-research-prepare-button"));
        // The copy is a separate object with equal content, so keeping the children depends on
        // comparing values, not addresses.
        view.setInput(OrvexResearchPreparationViewInput(input));
        QVERIFY(prepare); // an unchanged input keeps the card's children
        // An input without a plan or job hides the card again.
        view.setInput({});
        QVERIFY(view.isHidden());
    }
};

ORVEX_TEST_MAIN(ResearchPreflightSummaryTest)
#include "tst_research_preflight_summary.moc"
