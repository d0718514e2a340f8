/*
 * Shows the assessment panel and its frozen-checks dialog in a real window and uses them as a
 * reader would, by clicking buttons found by object name. A click goes through the panel to the
 * controller and on to the sample backend; the answer comes back through the event loop, so
 * results are awaited with QTRY macros, while the busy state is checked right after the click.
 * Most checks read label texts and whether a button exists, is visible or is enabled. The last
 * test saves pictures instead of checking behaviour.
 */
#include "app/research/evidence/orvex_research_assessment_controller.h"
#include "app/research/evidence/orvex_research_assessment_panel.h"
#include "app/research/evidence/orvex_research_frozen_checks_dialog.h"
#include "app/research/orvex_research_client.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"
#include "sample_backend/research_assessments.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace orvex;
using orvex::test::await;

namespace {

// A window over the sample backend with one finished run's final report, its assessment
// controller already holding the record, and the panel of that report.
struct AssessmentPanelWindow {
    // Without withController the panel gets a null controller, though the controller here still
    // loads its record. With foreignReport the report no longer matches that record.
    explicit AssessmentPanelWindow(
        UiPreferences &preferences, bool withController = true, bool foreignReport = false)
        : session(clock), client(OrvexResearchClient::fromApi(*session.api)), controller(*client)
    {
        auto &runs = sample::SampleResearchRuns::of(session.backend);
        const QString user = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
        runs.ensureSampleRuns(user);
        for (const sample::SampleResearchRun *run : runs.runsOf(user)) {
            // Takes the first succeeded run; the isEmpty test keeps later ones from replacing it.
            if (run->status == u"succeeded" && runId.isEmpty())
                runId = run->id;
        }
        const auto finalId = await(client->getRun(runId)).finalArtifactId;
        report = await(client->getArtifact(runId, *finalId));
        // A record binds to a report by more than the run: changing just the content hash is
        // enough to make this one foreign, although the run id stays the same.
        if (foreignReport)
            report.contentHash = QString(64, u'0');
        // Loaded before the panel is built, so the panel finds the record at once and tests need
        // not wait for it.
        controller.setRun(runId);
        await(controller.load());
        // Tall enough for the pictures, with the page's canvas colour behind the panel as the
        // window background.
        window.resize(720, 1080);
        QPalette backdrop = window.palette();
        backdrop.setColor(QPalette::Window, canvas());
        window.setPalette(backdrop);
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        // The layout hands the panel to the window, which deletes it. The callback captures this,
        // so the struct must not be moved or copied once built.
        panel = new OrvexResearchAssessmentPanel(
            report, withController ? &controller : nullptr, [this] { ++inspects; }, preferences);
        column->addWidget(panel);
        column->addStretch();
        window.show();
    }

    // Null when there is no such child. Tests use the difference: a null part was never built,
    // while a part that is not visible was built and hidden.
    template<typename T = QWidget>
    T *part(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    // Null before the dialog opens and again once it has closed and been deleted, which the tests
    // wait for.
    OrvexResearchFrozenChecksDialog *dialog() const
    {
        return window.findChild<OrvexResearchFrozenChecksDialog *>();
    }

    // The order matters: session is initialised from clock, client from session and controller
    // from client. Members are destroyed in reverse, so window and its panel go before the
    // controller they use.
    ManualClock clock;
    test::SampleSession session;
    std::unique_ptr<OrvexResearchClient> client;
    OrvexResearchAssessmentController controller;
    QString runId;
    OrvexResearchArtifact report;
    QWidget window;
    OrvexResearchAssessmentPanel *panel = nullptr;
    // Counts calls of the callback given to the panel, so a test can tell that route from the
    // opening of the dialog.
    int inspects = 0;
};

// Collects hidden labels too, since it looks at names and not at visibility. A complete name also
// works as the prefix.
QStringList labelTexts(const QWidget *root, const QString &keyPrefix)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->objectName().startsWith(keyPrefix))
            texts << label->text();
    }
    return texts;
}

} // namespace

class ResearchAssessmentPanelTest : public QObject {
    Q_OBJECT
private slots:
    // Windows take their preferences from this object, so it has to exist before a test builds
    // one.
    void init() { _palette = std::make_unique<test::PictureDisplayMode>(DisplayMode::light); }
    void cleanup() { _palette.reset(); }

    void withoutAControllerTheReportShowsItsOwnQuality()
    {
        // With no record to go by, the grade comes from the report itself. The buttons are checked
        // for null rather than for being hidden, as they are not built at all.
        AssessmentPanelWindow w(_palette->preferences, false);
        QCOMPARE(w.part<StyledText>(QStringLiteral("quality-grade"))->text(),
            QStringLiteral("Qualified evidence"));
        QVERIFY(!w.part(QStringLiteral("quality-reassess")));
        QVERIFY(!w.part(QStringLiteral("orvex-research-inspect-frozen-checks")));
        QVERIFY(!w.part(QStringLiteral("orvex-research-assessment-reassessed")));
    }

    void aRecordOfAnotherReportHidesTheQualityButKeepsItsLine()
    {
        // The record exists but assessed different content, so its grade must not be lent to this
        // report, which falls back to "Legacy / unverified". Reassessing stays on offer, while the
        // checks of the foreign record cannot be opened.
        AssessmentPanelWindow w(_palette->preferences, true, true);
        QVERIFY(w.part<StyledText>(QStringLiteral("orvex-research-assessment-reassessed"))
                    ->text()
                    .startsWith(u"Frozen inputs reassessed "));
        QCOMPARE(w.part<StyledText>(QStringLiteral("quality-grade"))->text(),
            QStringLiteral("Legacy / unverified"));
        QVERIFY(w.part(QStringLiteral("quality-reassess"))->isVisible());
        QVERIFY(!w.part(QStringLiteral("orvex-research-inspect-frozen-checks"))->isVisible());
    }

    void reassessingDisablesItsButtonsUntilTheNewRecordArrives()
    {
        // The inspect pointer is fetched once and used again after the new record has arrived, so
        // the panel has to update its buttons in place; rebuilding them would leave it dangling.
        AssessmentPanelWindow w(_palette->preferences);
        auto *inspect
            = w.part<QAbstractButton>(QStringLiteral("orvex-research-inspect-frozen-checks"));
        QVERIFY(inspect->isVisible() && inspect->isEnabled());
        w.part<QAbstractButton>(QStringLiteral("quality-reassess"))->click();
        // Checked without waiting: the controller is busy before click() returns, which closes the
        // gap in which a second click could land.
        QVERIFY(w.controller.busy());
        auto *reassess = w.part<KitButton>(QStringLiteral("quality-reassess"));
        QCOMPARE(reassess->text(), QStringLiteral("Checking frozen inputs…"));
        QVERIFY(!reassess->isEnabled());
        QVERIFY(!inspect->isEnabled());
        QTRY_VERIFY(!w.controller.busy());
        QVERIFY(inspect->isEnabled());
        // One click led to exactly one reassessment on the backend.
        QCOMPARE(
            sample::SampleResearchAssessments::of(w.session.backend).reassessments(w.runId), 1);
        QCOMPARE(w.part<StyledText>(QStringLiteral("quality-grade"))->text(),
            QStringLiteral("Qualified evidence"));
    }

    void theDialogPagesThroughTheChecksAndLinksOnlyWellFormedFilings()
    {
        AssessmentPanelWindow w(_palette->preferences);
        w.part<QAbstractButton>(QStringLiteral("orvex-research-inspect-frozen-checks"))->click();
        QTRY_VERIFY(w.dialog());
        OrvexResearchFrozenChecksDialog *dialog = w.dialog();
        // The subtitle joins requirement id and member key with " · ". The general button passes
        // neither, so just the separator is left.
        QCOMPARE(dialog->findChild<StyledText *>(QStringLiteral("frozen-checks-subtitle"))->text(),
            QStringLiteral(" · "));
        QCOMPARE(labelTexts(dialog, QStringLiteral("frozen-check-item-")).size(), 50);
        // Only the source with a complete, well-formed filing reference links out.
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("frozen-source-open-0")));
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("frozen-source-open-1")));
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("frozen-source-open-2")));

        auto *next = dialog->findChild<QAbstractButton *>(QStringLiteral("frozen-checks-next"));
        QVERIFY(next->isVisible());
        next->click();
        // Disabled as soon as it is clicked, so a second click cannot ask for the same page again
        // while the first is loading.
        QVERIFY(!next->isEnabled());
        // The second page replaces the first: 10 labels, not 60. It has no cursor, so the button
        // is hidden rather than left disabled.
        QTRY_COMPARE(labelTexts(dialog, QStringLiteral("frozen-check-item-")).size(), 10);
        QVERIFY(!next->isVisible());
        QVERIFY(labelTexts(dialog, QStringLiteral("frozen-check-item-"))
                    .contains(QStringLiteral("filings.annual · unknown · mismatch")));

        // The link goes through the outside-address confirmation.
        dialog->findChild<QAbstractButton *>(QStringLiteral("frozen-source-open-0"))->click();
        // The click leads to a confirmation dialog, found here under the same window, and not
        // straight to the browser.
        QTRY_VERIFY(w.part(QStringLiteral("external-url-dialog")));

        dialog->findChild<QAbstractButton *>(QStringLiteral("frozen-checks-close"))->click();
        QTRY_VERIFY(!w.dialog());
    }

    void aReasonOpensTheChecksUnderItsOwnLabels()
    {
        AssessmentPanelWindow w(_palette->preferences);
        // Read from the record before the click; index 0 matches the "-0" at the end of the
        // button's name.
        const OrvexResearchEvidenceReason reason
            = w.controller.record()->quality().reasons().value(0);
        w.part<QAbstractButton>(QStringLiteral("quality-reason-inspect-0"))->click();
        QTRY_VERIFY(w.dialog());
        QCOMPARE(
            w.dialog()->findChild<StyledText *>(QStringLiteral("frozen-checks-subtitle"))->text(),
            reason.requirementId + QStringLiteral(" · ") + reason.memberKey);
        // With a record at hand the reason opens the checks dialog, and the panel's own inspect
        // callback stays unused.
        QCOMPARE(w.inspects, 0);
    }

    void serverTextsShowAsPlainText()
    {
        // Needs no window or backend: a page made by hand goes straight to the metadata widget,
        // with an empty function for opening links.
        OrvexResearchAssessmentCheckPage page;
        page.facts.append(json::Object {
            {"id", "<img src=\"https://example.com/x.png\">"}, {"concept", "<b>bold</b>"}});
        const OrvexResearchFrozenMetadata metadata(page, [](const QString &) {});
        const auto *fact = metadata.findChild<QLabel *>(QStringLiteral("frozen-fact-0"));
        // QLabel's default format guesses from the text and would render these tags as markup.
        // With PlainText they appear literally, as the expected start of the text shows.
        QCOMPARE(fact->textFormat(), Qt::PlainText);
        QVERIFY(fact->text().startsWith(
            QStringLiteral("Fact <img src=\"https://example.com/x.png\"> · <b>bold</b> · ")));
    }

    void aFailedFirstPageOpensTheDialogWithTheError()
    {
        AssessmentPanelWindow w(_palette->preferences);
        // Injected after the window has loaded its record, and on the checks route alone, so the
        // panel has a record and just the page fails.
        w.session.backend.injectFault(
            QStringLiteral("/api/v1/orvex-research/runs/{id}/evidence-assessment/checks"),
            sample::Fault {.status = 503});
        // Calls the panel directly to choose the requirement and member key. The task is kept so
        // the dialog can be examined and closed before its end is awaited.
        auto opening
            = w.panel->openFrozenChecks(QStringLiteral("market.price"), QStringLiteral("p"));
        QTRY_VERIFY(w.dialog());
        OrvexResearchFrozenChecksDialog *dialog = w.dialog();
        QCOMPARE(dialog->findChild<StyledText *>(QStringLiteral("frozen-checks-subtitle"))->text(),
            QStringLiteral("market.price · p"));
        // Exactly one error label in the dialog. The subtitle still names what was asked for, and
        // with no page there is no cursor, so the next button is hidden.
        QCOMPARE(labelTexts(dialog, QStringLiteral("frozen-checks-error")),
            QStringList {QStringLiteral("Frozen check details unavailable.")});
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("frozen-checks-next"))->isVisible());
        // The panel behind the dialog shows the failure as well, since both read the same
        // controller.
        QVERIFY(w.part<StyledText>(QStringLiteral("orvex-research-assessment-error"))->isVisible());
        dialog->findChild<QAbstractButton *>(QStringLiteral("frozen-checks-close"))->click();
        await(std::move(opening));
    }

    // Not a check: the panel while reassessing and the dialog on its second page, in both
    // palettes, for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("research-assessment")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Reset first: a plain assignment would build the new display mode while the old one
            // is still alive and destroy the old one after it.
            _palette.reset();
            _palette = std::make_unique<test::PictureDisplayMode>(mode);
            const QString suffix = u'-' + displayModeName(mode) + QStringLiteral(".png");
            AssessmentPanelWindow w(_palette->preferences);
            // Runs a few rounds of pending events so that layout and painting catch up before a
            // grab. It does not wait for an answer; the QTRY lines do that.
            const auto settle = [] {
                for (int turn = 0; turn < 5; ++turn)
                    QCoreApplication::processEvents();
            };
            // Photographed before the wait for the controller below, to catch the panel in its
            // reassessing state.
            w.part<QAbstractButton>(QStringLiteral("quality-reassess"))->click();
            settle();
            QVERIFY(w.window.grab().save(folder + QStringLiteral("1-panel-reassessing") + suffix));
            QTRY_VERIFY(!w.controller.busy());

            w.part<QAbstractButton>(QStringLiteral("orvex-research-inspect-frozen-checks"))
                ->click();
            QTRY_VERIFY(w.dialog());
            w.dialog()->findChild<QAbstractButton *>(QStringLiteral("frozen-checks-next"))->click();
            // Waits for the second page; otherwise the grab could show the dialog still loading.
            QTRY_VERIFY(!w.controller.busy());
            settle();
            QVERIFY(w.window.grab().save(folder + QStringLiteral("2-checks-second-page") + suffix));
            auto *scroll
                = w.dialog()->findChild<QScrollArea *>(QStringLiteral("frozen-checks-list"));
            // The sources may lie outside the visible part of the list. The margins keep 200
            // pixels above and below the link in view, so its surroundings show too.
            scroll->ensureWidgetVisible(
                w.dialog()->findChild<QWidget *>(QStringLiteral("frozen-source-open-0")), 0, 200);
            settle();
            QVERIFY(w.window.grab().save(folder + QStringLiteral("3-checks-sources") + suffix));
        }
    }

private:
    // Windows are given a reference to its preferences, so it must outlive them. They are locals
    // of the tests and gone before cleanup resets it; in pictures each one ends with its loop
    // round.
    std::unique_ptr<test::PictureDisplayMode> _palette;
};

// The test class with Q_OBJECT is defined in this source file, so the .moc include that follows is
// needed to bring in its meta-object code.
ORVEX_TEST_MAIN(ResearchAssessmentPanelTest)
#include "tst_research_assessment_panel.moc"
