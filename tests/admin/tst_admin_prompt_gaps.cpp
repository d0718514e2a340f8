/*
 * Checks the prompt gaps section from its pure text helpers up to the whole screen against the
 * sample backend. The screen tests build a session, a fake save panel and a page in that order,
 * wait for the first report, then drive the page's controller and compare its state with the
 * widgets found by object name. Most controller calls return before their request is done, so the
 * tests wait on loading(), isPending() or exporting() before they read results. Pages and dialogs
 * share one window that stays shown for the whole run.
 */
#include "app/admin/kit/admin_data_table.h"
#include "app/admin/prompt_gaps/prompt_gaps_screen.h"
#include "app/admin/prompt_gaps/prompt_gaps_view.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/modal_overlay.h"
#include "sample_backend/sample_backend.h"
#include "tests/admin/admin_dialogs.h"
#include "tests/admin/admin_session.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

#include <stdexcept>

using namespace orvex;
using orvex::test::DialogAnswers;
using orvex::test::jsonObject;

namespace {

// What the save panel was offered, and what it answers.
struct SavePanel {
    // One name for each time the panel was asked, also when it then throws.
    QStringList offered;
    // Left empty, it stands for a cancelled save.
    std::optional<QString> answer;
    // Makes the panel throw after the name has been recorded, as a failed write would.
    bool fails = false;

    // The callback holds a pointer to this panel, so the panel has to outlive the screen; the
    // tests declare it first for that reason. Fields are read at each call, so a test can change
    // the answer between exports. The content is ignored and no file is written.
    SaveDownload saver()
    {
        return [this](const QString &name, const QString &) -> std::optional<QString> {
            offered.append(name);
            if (fails)
                throw std::runtime_error("The disk is full.");
            return answer;
        };
    }
};

} // namespace

class AdminPromptGapsTest : public QObject {
    Q_OBJECT

    QWidget _window;

private slots:
    // The window is shown before the first test, since pages and dialogs are opened on it.
    void initTestCase()
    {
        _window.resize(1200, 800);
        _window.show();
    }

    // Rows pair a name as offered with the one that may be saved: spaces and slashes each become
    // an underscore, leading dots go, and a plain name passes unchanged.
    void saveFileName_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("safe");
        QTest::newRow("spaces and slashes") << "prompt gaps/open 30d.csv"
                                            << "prompt_gaps_open_30d.csv";
        QTest::newRow("plain") << "prompt-gaps_open.csv"
                               << "prompt-gaps_open.csv";
        QTest::newRow("leading dots") << "..hidden.csv"
                                      << "hidden.csv";
        // Control characters are dropped and not replaced, so "a", "b" and "c" close up to
        // "abc.csv".
        QTest::newRow("control characters") << "a\u0001b\nc.csv"
                                            << "abc.csv";
        // With its dots stripped nothing remains, so the default name steps in, as it does for an
        // empty name.
        QTest::newRow("nothing left") << "..."
                                      << "prompt-gaps.csv";
        QTest::newRow("empty") << ""
                               << "prompt-gaps.csv";
    }
    void saveFileName()
    {
        QFETCH(QString, offered);
        QFETCH(QString, safe);
        QCOMPARE(adminSaveFileName(offered), safe);
    }

    // A reason that the report no longer lists stays in the drop-down by its code while it
    // filters; "All reasons" stands only for no reason.
    void reasonItems()
    {
        const PromptGapsReport report = PromptGapsReport::fromJson(
            jsonObject(R"({"report":{"categories":{"missing_data":"Missing data"}}})"));
        using Items = QList<QPair<QString, QString>>;
        // The empty code comes first and means no filter. A code that is already listed must not
        // add a second entry.
        const Items listed {{"", "All reasons"}, {"missing_data", "Missing data"}};
        QCOMPARE(promptGapCategoryItems(report, QString()), listed);
        QCOMPARE(promptGapCategoryItems(report, QStringLiteral("missing_data")), listed);
        // The unlisted code goes to the end and serves as its own label, so the drop-down can
        // still show what is filtering.
        const Items kept = listed + Items {{"retired", "retired"}};
        QCOMPARE(promptGapCategoryItems(report, QStringLiteral("retired")), kept);
        QCOMPARE(
            promptGapCategoryLabel(report, QStringLiteral("retired")), QStringLiteral("retired"));
        // Done on 1 June and last seen on 3 June gives a note with the done date; last seen on 30
        // May, before it was done, gives none.
        PromptGapGroup group;
        group.doneAt = QStringLiteral("2025-06-01T10:00:00Z");
        group.lastSeen = QStringLiteral("2025-06-03T10:00:00Z");
        QCOMPARE(promptGapDoneNote(group), QStringLiteral("Done 2025-06-01, new requests since"));
        group.lastSeen = QStringLiteral("2025-05-30T10:00:00Z");
        QCOMPARE(promptGapDoneNote(group), std::nullopt);
    }

    // The sample report: page 3 asks offset 100, a reason the report does not list stays shown,
    // and a selection without groups has no groups card.
    void pagesAndFilters()
    {
        test::AdminSampleSession s;
        SavePanel panel;
        AdminPromptGapsScreen page(*s.api, panel.saver(), &_window);
        page.resize(_window.size());
        page.show();
        PromptGapsController &gaps = page.controller();
        // The page loads its first report by itself; the filters are changed after that load has
        // arrived.
        QTRY_VERIFY(gaps.data());
        gaps.changeFilters(std::nullopt, 90, QStringLiteral("all"));
        QTRY_VERIFY(!gaps.loading());
        QCOMPARE(gaps.data()->total, 120);
        QVERIFY(page.findChild<AdminDataTable *>(QStringLiteral("gaps-groups")));
        // Pages count from 1 and hold 50 requests: page 3 starts at (3 - 1) * 50 = 100, which
        // leaves 20 of the 120.
        gaps.goToPage(3);
        QTRY_VERIFY(!gaps.loading());
        QCOMPARE(gaps.data()->requests.size(), 20);
        QCOMPARE(s.queries("/api/v1/admin/dashboard/prompt-gaps").last(),
            QStringLiteral("days=90&offset=100&status=all"));
        // Changing a filter goes back to the first page, so the offset falls from 100 to 0; kept,
        // it could point past the end of a shorter list.
        gaps.changeFilters(QStringLiteral("retired"), std::nullopt, std::nullopt);
        QTRY_VERIFY(!gaps.loading());
        QCOMPARE(gaps.offset(), 0);
        auto *reason = page.findChild<CompactDropdown *>(QStringLiteral("gaps-filter-category"));
        // Index 0 is "All reasons", 1 to 3 are the reasons the sample report lists, and the
        // unlisted one follows at 4.
        QCOMPARE(reason->selectedIndex(), 4);
        QVERIFY(gaps.data()->groups.isEmpty());
        // The groups table is gone altogether, while the requests table stays and shows its empty
        // state.
        QVERIFY(!page.findChild<AdminDataTable *>(QStringLiteral("gaps-groups")));
        QCOMPARE(
            page.findChild<AdminDataTable *>(QStringLiteral("gaps-requests"))->state().rowCount, 0);
    }

    // Checking a group off asks for the confirmation the server wants and reloads.
    void checkOff()
    {
        test::AdminSampleSession s;
        SavePanel panel;
        AdminPromptGapsScreen page(*s.api, panel.saver(), &_window);
        PromptGapsController &gaps = page.controller();
        QTRY_VERIFY(gaps.data());
        // A copy, because the reload replaces the report that this group came from.
        const PromptGapGroup group = gaps.data()->groups.first();
        QVERIFY(!group.isDone());
        // Has to be in place before setDone() opens the confirmation.
        DialogAnswers answers(&_window, {true});
        gaps.setDone(group, true, &page);
        // The group counts as pending as soon as the call returns, before the confirmation and the
        // request are through.
        QVERIFY(gaps.isPending(group));
        // Both are awaited: the pending mark covers the change itself, loading() the reload that
        // shows its result.
        QTRY_VERIFY(!gaps.isPending(group) && !gaps.loading());
        QCOMPARE(gaps.doneError(), std::nullopt);
        // Done groups leave the open selection.
        for (const PromptGapGroup &open : gaps.data()->groups)
            QVERIFY(open.capability != group.capability);
    }

    // The export offers the server's bare name; a cancelled save is no failure; a failed save
    // or download says so.
    void exporting()
    {
        test::AdminSampleSession s;
        SavePanel panel;
        AdminPromptGapsScreen page(*s.api, panel.saver(), &_window);
        PromptGapsController &gaps = page.controller();
        QTRY_VERIFY(gaps.data());
        QSignalSpy saved(&gaps, &PromptGapsController::exported);
        gaps.exportCsv();
        QVERIFY(gaps.exporting());
        QTRY_VERIFY(!gaps.exporting());
        // The panel gets the name with its spaces, so adminSaveFileName() has not been applied to
        // it at this point.
        QCOMPARE(panel.offered, QStringList {QStringLiteral("open last 30 days.csv")});
        QCOMPARE(gaps.exportError(), std::nullopt);
        // A cancelled save sets no error, but it doesn't announce an export either.
        QCOMPARE(saved.count(), 0);

        // The path is just the panel's answer; returning one is what makes the controller emit
        // exported() and the dialog appear.
        panel.answer = QStringLiteral("/tmp/gaps.csv");
        gaps.exportCsv();
        QTRY_COMPARE(saved.count(), 1);
        QTRY_VERIFY(_window.findChild<ModalOverlay *>(QStringLiteral("gaps-export-dialog")));
        _window.findChild<QAbstractButton *>(QStringLiteral("gaps-export-close"))->click();

        panel.fails = true;
        gaps.exportCsv();
        QTRY_COMPARE(gaps.exportError(), QStringLiteral("Export failed: The disk is full."));
        // The panel is still set to fail, so seeing the server's sentence also shows that a failed
        // download never gets as far as the panel.
        s.backend.injectFault(QStringLiteral("/api/v1/admin/prompt-gaps/export"),
            {.status = 503, .sentence = QStringLiteral("Exports are paused.")});
        gaps.exportCsv();
        QTRY_COMPARE(gaps.exportError(), QStringLiteral("Export failed: Exports are paused."));
        // This page is never shown, so isVisible() would be false; isVisibleTo() tells whether the
        // message would appear along with the page.
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("gaps-export-error"))->isVisibleTo(&page));
    }
};

ORVEX_TEST_MAIN(AdminPromptGapsTest)
#include "tst_admin_prompt_gaps.moc"
