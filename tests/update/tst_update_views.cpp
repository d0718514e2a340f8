/*
 * Checks the texts and widgets that present an update, and the records that outlive a restart,
 * with a real controller over a fake engine and a clock moved by hand. A test sends engine events
 * or runs controller tasks, then reads the outcome from updateStatusText, from widgets looked up
 * by object name, or from the preferences. Offers are sent after the controller has started and a
 * check was made: staged() does both, checking() only the second. Where a test needs the
 * application after an update, it builds another fixture with a different build number instead of
 * restarting anything.
 */
#include "app/shell/update_records.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "app/update/software_update_section.h"
#include "app/update/update_dialogs.h"
#include "app/update/update_ready_banner.h"
#include "app/update/update_status.h"
#include "tests/support/test_main.h"
#include "tests/update/update_fixture.h"

#include <QAbstractButton>
#include <QTimeZone>

using namespace orvex;
using test::offer;
using Fixture = test::UpdateFixture;

// QFETCH carries the record through a QVariant, so the type is declared to Qt's meta-type system.
// The macro specialises a global template and has to stay outside any namespace.
Q_DECLARE_METATYPE(orvex::UpdateResume)

namespace {

// Searches the whole tree below root by object name. A missing widget yields a string holding its
// key, so the comparison fails and shows which name was not found instead of dereferencing null.
QString textOf(QWidget &root, const char *key)
{
    auto *text = root.findChild<StyledText *>(key);
    return text ? text->text() : QStringLiteral("<missing %1>").arg(key);
}

} // namespace

// What the user sees of updates: sentences, the Settings section, the banner, the restart
// question and the records kept across an update.
class UpdateViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Events sent after a manual check, and the sentence they leave.
    void statusSentences_data()
    {
        QTest::addColumn<QList<UpdateEngineEvent>>("events");
        QTest::addColumn<QString>("sentence");
        const UpdateCandidate newer = offer(4470);
        // With no event sent, the check made by checking() is still unanswered.
        QTest::newRow("checking") << QList<UpdateEngineEvent> {} << "Checking for updates…";
        QTest::newRow("up to date")
            << QList<UpdateEngineEvent> {UpdateNotFound {}} << "OrvexTolvin is up to date.";
        QTest::newRow("required available") << QList<UpdateEngineEvent> {
            UpdateFound {offer(4470, true)}} << "Required update 0.2.4470 is available.";
        // An empty progress event carries no fraction, so the sentence leaves the percentage out
        // rather than showing 0%.
        QTest::newRow("no size yet")
            << QList<UpdateEngineEvent> {UpdateFound {newer}, UpdateDownloadProgress {}}
            << "Downloading version 0.2.4470…";
        // 0.125 is 12.5 percent and reads 13%, so the figure is rounded, not cut off.
        QTest::newRow("an eighth")
            << QList<UpdateEngineEvent> {UpdateFound {newer}, UpdateDownloadProgress {0.125}}
            << "Downloading version 0.2.4470… 13%";
        // 99.5 percent rounds up to 100% although the engine has not yet reported the update
        // ready.
        QTest::newRow("nearly all")
            << QList<UpdateEngineEvent> {UpdateFound {newer}, UpdateDownloadProgress {0.995}}
            << "Downloading version 0.2.4470… 100%";
        QTest::newRow("ready") << QList<UpdateEngineEvent> {UpdateReady {newer}}
                               << "Version 0.2.4470 is ready. Restart to update, or it installs "
                                  "when you quit.";
        QTest::newRow("verification")
            << QList<UpdateEngineEvent> {UpdateFailed {UpdateErrorKind::verification, 4470}}
            << "The downloaded update failed verification and was deleted. That build will not "
               "be offered again.";
    }
    void statusSentences()
    {
        QFETCH(QList<UpdateEngineEvent>, events);
        Fixture f;
        // Automatic download is off so that a found offer stays at "available" until the loop
        // below asks for the download itself.
        f.preferences.setUpdateAutoDownload(false);
        f.run(f.controller.start());
        QCOMPARE(updateStatusText(f.controller), "Not checked yet this session.");
        f.checking();
        for (const UpdateEngineEvent &event : events) {
            // Progress comes once the offer is downloading.
            if (std::holds_alternative<UpdateDownloadProgress>(event))
                f.run(f.controller.download());
            f.engine.send(event);
        }
        QTEST(updateStatusText(f.controller), "sentence");
    }

    void lastChecked_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("expected");
        // The rows and the test's `now` both use the machine's own zone, so the expected local
        // times do not depend on where the test runs.
        const QTimeZone local = QTimeZone::systemTimeZone();
        // An invalid QDateTime stands for no check at all; the test body turns it into nullopt.
        QTest::newRow("never") << QDateTime() << "Never";
        QTest::newRow("today") << QDateTime(QDate(2026, 11, 2), QTime(9, 5), local)
                               << "Today at 09:05";
        QTest::newRow("another day")
            << QDateTime(QDate(2026, 10, 30), QTime(23, 30), local) << "2026-10-30 23:30";
    }
    void lastChecked()
    {
        QFETCH(QDateTime, at);
        const QDateTime now(QDate(2026, 11, 2), QTime(18, 0), QTimeZone::systemTimeZone());
        // The moment goes in as UTC, so formatLastChecked has to convert it back before choosing
        // the day or printing the time. In a zone two hours ahead, 09:05 arrives as 07:05 UTC and
        // must still read 09:05.
        QTEST(formatLastChecked(at.isValid() ? std::optional(at.toUTC()) : std::nullopt, now),
            "expected");
    }

    void aDevelopmentBuildListsItsDetailsWithEverythingOff()
    {
        Fixture f("0", "dev");
        // The controller is not started here, so the sentence and the disabled controls follow
        // from the build information alone.
        SoftwareUpdateSection section(f.controller, {}, f.clock);
        QCOMPARE(
            textOf(section, "software-update-status"), "Updates are off in development builds.");
        QCOMPARE(textOf(section, "software-update-Channel"), "dev");
        QCOMPARE(textOf(section, "software-update-Last checked"), "Never");
        QVERIFY(!section.findChild<QAbstractButton *>("software-update-check")->isEnabled());
        QVERIFY(!section.findChild<SwitchRow *>("software-update-auto-download")->isEnabled());
        QVERIFY(!section.findChild<SwitchRow *>("software-update-beta")->isEnabled());
    }

    void anInstallationWithoutFeedShowsUpdatesOffWithoutAnError()
    {
        Fixture f;
        // Set before start(), so that the controller meets the failures from its first command on.
        f.engine.failing = {"configure", "check"};
        f.engine.failure = "unconfigured";
        SoftwareUpdateSection section(f.controller, {}, f.clock);
        f.run(f.controller.start());
        // A day on the manual clock gives an automatic check time to come due; "Last checked" must
        // read "Never" even so.
        f.clock.advance(std::chrono::hours(24));
        QCOMPARE(textOf(section, "software-update-status"),
            "Updates are off: this installation has no update source.");
        QCOMPARE(textOf(section, "software-update-Channel"), "stable");
        QCOMPARE(textOf(section, "software-update-Last checked"), "Never");
        QVERIFY(!section.findChild<QAbstractButton *>("software-update-check")->isEnabled());
        QVERIFY(!section.findChild<SwitchRow *>("software-update-beta")->isEnabled());
    }

    void theSectionFollowsTheController()
    {
        Fixture f;
        f.preferences.setUpdateAutoDownload(false);
        SoftwareUpdateSection section(f.controller, {}, f.clock);
        // isVisible() is true only when the parents are shown as well, so the visibility checks
        // below need the section on screen.
        section.show();
        auto *download = section.findChild<QAbstractButton *>("software-update-download");
        QVERIFY(download->isHidden());
        f.run(f.controller.start());
        f.checking();
        f.engine.send(UpdateFound {offer(4470, false, "## Fixes\n- Faster charts")});
        QVERIFY(download->isVisible());
        QVERIFY(section.findChild<QAbstractButton *>("software-update-check")->isEnabled());
        QVERIFY(section.findChild<QWidget *>("software-update-notes")->isVisible());
        // Only the nine characters before the time are compared, because the time itself is not
        // fixed by this test.
        QCOMPARE(textOf(section, "software-update-Last checked").left(9), "Today at ");

        download->click();
        // checking() emptied the command list, so what take() returns here comes from the click
        // alone.
        QCOMPARE(f.engine.take(), QStringList {"download"});
        auto *progress = section.findChild<UpdateProgressBar *>("software-update-progress");
        QVERIFY(progress->isVisible());
        // Before the first progress event the bar has no fraction, which is different from a
        // fraction of 0.
        QVERIFY(!progress->fraction());
        f.engine.send(UpdateDownloadProgress {0.5});
        QCOMPARE(progress->fraction(), 0.5);

        section.findChild<SwitchRow *>("software-update-beta")->click();
        QCOMPARE(f.preferences.getUpdateChannel(), "beta");
        // The failure names no build. It has to take the progress bar away and leave the check
        // button usable for another try.
        f.engine.send(UpdateFailed {UpdateErrorKind::network, {}});
        QVERIFY(!progress->isVisible());
        QVERIFY(section.findChild<QAbstractButton *>("software-update-check")->isEnabled());
    }

    void theBannerAndPostponing_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("optional") << false;
        QTest::newRow("required") << true;
    }
    void theBannerAndPostponing()
    {
        QFETCH(bool, required);
        Fixture f;
        QWidget window;
        // The window owns the banner. It is declared after the fixture and so destroyed first,
        // which deletes the banner while the controller still exists.
        auto &banner = *new UpdateReadyBanner(f.controller, {}, &window);
        window.show();
        QVERIFY(!banner.isVisible());
        f.staged(offer(4470, required));
        QVERIFY(banner.isVisible());
        QCOMPARE(banner.findChild<StyledText *>()->text(),
            QString(required ? "Required update 0.2.4470 ready — Restart to update"
                             : "Update 0.2.4470 ready — Restart to update"));
        auto *later = banner.findChild<QAbstractButton *>("update-later");
        QCOMPARE(later->isVisible(), !required);
        // Called on the controller directly, since a required update shows no button for it; the
        // banner of a required update must stay up regardless.
        f.controller.postpone();
        QCOMPARE(banner.isVisible(), required);
    }

    void restartingAsksOnlyWhileWorkIsInFlight()
    {
        Fixture f;
        QWidget window;
        window.resize(800, 600);
        window.show();
        int hooks = 0;
        const auto hook = [&hooks] { ++hooks; };
        // Nothing staged: no restart.
        QVERIFY(!test::await(restartToUpdate(&window, f.controller, hook, {})));

        f.staged(offer(4470));
        // A QCoro task starts running when it is called, so the dialog exists before the result is
        // awaited. Awaiting right here would block on an answer that only the key press below
        // gives.
        auto refused = restartToUpdate(&window, f.controller, hook,
            {"Your Vaun voice session", "Unsaved changes to your AAPL note"});
        auto *dialog = window.findChild<ModalOverlay *>("update-restart-confirm");
        QVERIFY(dialog);
        QStringList lines;
        for (auto *line : dialog->findChildren<StyledText *>("update-restart-work"))
            lines << line->text();
        QCOMPARE(lines,
            (QStringList {"•  Your Vaun voice session", "•  Unsaved changes to your AAPL note"}));
        // A click beside it leaves it open; Escape answers no.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(window.findChild<ModalOverlay *>("update-restart-confirm"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!test::await(std::move(refused)));
        // A refusal runs no hook and sends no command. staged() cleared the engine's list, so
        // anything in it now would come from the refused restart.
        QCOMPARE(hooks, 0);
        QVERIFY(f.engine.calls.isEmpty());

        // With no work listed there is nothing to ask: the task finishes without an answer, after
        // one hook call and one install command.
        QVERIFY(test::await(restartToUpdate(&window, f.controller, hook, {})));
        QCOMPARE(hooks, 1);
        QCOMPARE(f.engine.calls, QStringList {"installAndRelaunch"});
    }

    void theUpdatedToastComesOncePerNewerBuild()
    {
        Fixture first("4466");
        // No earlier build is on record, so this start does not count as an update. It stores
        // 4466, and the second call finds the same build and stays silent too.
        QVERIFY(!takeUpdatedVersion(first.controller, first.preferences));
        QCOMPARE(first.preferences.getUpdateLastSeenBuild(), 4466);
        QVERIFY(!takeUpdatedVersion(first.controller, first.preferences));

        Fixture newer("4470");
        newer.preferences.setUpdateLastSeenBuild(4466);
        // 4470 is above the recorded 4466. The version returned is the running build's own, 0.1.1
        // from the fixture's BuildInfo.
        QCOMPARE(takeUpdatedVersion(newer.controller, newer.preferences), "0.1.1");
        Fixture older("4400");
        older.preferences.setUpdateLastSeenBuild(4466);
        QVERIFY(!takeUpdatedVersion(older.controller, older.preferences));
        // A step back from 4466 to 4400 gives no toast, yet the record still moves down to the
        // running build.
        QCOMPARE(older.preferences.getUpdateLastSeenBuild(), 4400);
    }

    void stagedNotesServeOnlyTheirBuild()
    {
        Fixture before;
        before.staged(offer(4470, false, "## New\n- Charts"));
        rememberStagedNotes(before.controller, before.preferences);

        // Plays the application after the restart. Each fixture has its own temporary directory,
        // so the record is written again by hand, and the check on `before` ties it to what
        // rememberStagedNotes stored.
        Fixture after("4470");
        after.preferences.setUpdateStagedNotes(4470, "## New\n- Charts", "0.2.4470");
        QCOMPARE(stagedNotesFor(after.controller, after.preferences), "## New\n- Charts");
        QCOMPARE(before.preferences.getUpdateStagedNotes()->at("build").as_int64(), 4470);
        Fixture later("4471");
        later.preferences.setUpdateStagedNotes(4470, "## New", "0.2.4470");
        QVERIFY(!stagedNotesFor(later.controller, later.preferences));
        // The build matches here, but notes made only of white space count as none.
        Fixture blank("4470");
        blank.preferences.setUpdateStagedNotes(4470, "  \n", "0.2.4470");
        QVERIFY(!stagedNotesFor(blank.controller, blank.preferences));
    }

    void theResumeRecordRoundTrips_data()
    {
        QTest::addColumn<UpdateResume>("resume");
        QTest::newRow("page") << UpdateResume {AppPage::panels, std::nullopt, false};
        QTest::newRow("stock from favourites") << UpdateResume {
            AppPage::detail, std::pair<QString, QString> {"AAPL", "Apple Inc."}, true};
    }
    void theResumeRecordRoundTrips()
    {
        QFETCH(UpdateResume, resume);
        Fixture f;
        f.preferences.setUpdateResume(resume.toJson());
        // Taking the record also removes it: the second take finds nothing, so one update reopens
        // a place only once.
        const auto record = f.preferences.takeUpdateResume();
        QVERIFY(record);
        QVERIFY(!f.preferences.takeUpdateResume());
        const UpdateResume::Reopen reopen = UpdateResume::read(*record);
        QCOMPARE(reopen.page, resume.page);
        QCOMPARE(reopen.stock, resume.stock);
        QCOMPARE(reopen.favorite, resume.favorite);
    }

    void aResumeRecordReadsLeniently()
    {
        // A bad field does not spoil the others. The unknown page is left empty, the symbol serves
        // as the name that is absent, and "yes" is a string rather than a boolean, so it reads as
        // false.
        const auto reopen = UpdateResume::read(
            boost::json::parse(R"({"page": "nowhere", "symbol": "MSFT", "favorite": "yes"})")
                .as_object());
        QVERIFY(!reopen.page);
        QCOMPARE(reopen.stock, (std::pair<QString, QString> {"MSFT", "MSFT"}));
        QVERIFY(!reopen.favorite);
    }
};

ORVEX_TEST_MAIN(UpdateViewsTest)
#include "tst_update_views.moc"
