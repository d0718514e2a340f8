/*
 * Exercises the thesis widgets, the opening of a thesis panel and the private note for a memo on a
 * loaded sample workspace, then saves pictures of the related sheets in both palettes.
 * ThesisFixture finds the ALPN thesis panel and supplies a scope whose operations run through the
 * workspace to the backend. Widget tests swap in their own criteria, act on the widget, wait for
 * the asynchronous result and read it from named child widgets or the recorded command. The
 * scope's callback captures the fixture, so the fixture must outlive the widgets.
 */
#include "app/panels/panels_api.h"
#include "app/panels/templates/add_analysis_sheet.h"
#include "app/panels/templates/add_stock_to_panel.h"
#include "app/panels/templates/new_panel_sheet.h"
#include "app/panels/thesis/kill_criterion_dialog.h"
#include "app/panels/thesis/thesis_bodies.h"
#include "app/panels/thesis/thesis_note_editor.h"
#include "app/panels/thesis/thesis_notes.h"
#include "app/panels/thesis/thesis_opener.h"
#include "app/panels/thesis/thesis_rules.h"
#include "app/panels/thesis/thesis_widget.h"
#include "app/panels/widgets/panel_evidence_feed.h"
#include "app/panels/widgets/panels_visibility.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace orvex;

namespace {

struct ThesisFixture : test::PanelsWorkspaceFixture {
    ThesisFixture()
    {
        // The workspace must be loaded first: thesis() and killId() look the panel up in its
        // state.
        load();
        visibility.setPageVisible(true);
    }
    // Looked up afresh on each call, so a test sees the panel as it stands after a command. The
    // title is the key; without a match the result is null, which killId() does not expect.
    PanelTabRef thesis() const
    {
        for (const PanelTabRef &tab : workspace->state()->tabs())
            if (tab->title() == QStringLiteral("Thesis: ALPN"))
                return tab;
        return nullptr;
    }
    QString killId() const
    {
        for (const PanelWidget &widget : thesis()->document().widgets())
            if (widget.isKillCriteria())
                return widget.id();
        return {};
    }
    // The thesis panel's kill-criteria widget holding `criteria` instead of its own.
    PanelWidget killWith(const char *criteria) const
    {
        // Keeps the real widget id, so a command built from this widget names one the backend
        // knows. The criteria exist just in this copy; the workspace's own widget is untouched.
        return PanelWidget::fromJson(
            boost::json::object {{"id", killId().toStdString()}, {"type", "kill_criteria"},
                {"symbol", "ALPN"}, {"criteria", boost::json::parse(criteria)}});
    }
    PanelsScope scope()
    {
        return {.api = *session.api,
            .clock = clock,
            .visibility = visibility,
            .runOperations = [this](QString tabId, boost::json::array operations) {
                // The panel id passed by the widget is handed on, so the operations are addressed
                // to that panel and not left to depend on the active tab.
                return workspace->runOperations(std::move(operations), {.tabId = tabId});
            }};
    }
    PanelsVisibility visibility;
};

} // namespace

class ThesisWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    // Eleven stored criteria leave room for one more; at twelve the add button is disabled.
    void addingStopsAtTwelveCriteria_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("11") << 11 << true;
        QTest::newRow("12") << 12 << false;
    }
    void addingStopsAtTwelveCriteria()
    {
        QFETCH(int, stored);
        QFETCH(bool, enabled);
        ThesisFixture f;
        QStringList items;
        for (int index = 0; index < stored; ++index)
            items.append(QStringLiteral(R"({"id": "c%1"})").arg(index));
        // The button depends on the number of criteria, so bare ids are enough. The bytes stay in
        // a named local because constData() points into them.
        const QByteArray criteria = ('[' + items.join(u',') + ']').toUtf8();
        ThesisWidget widget(f.scope(), f.thesis(), f.killWith(criteria.constData()));
        QCOMPARE(
            widget.findChild<QAbstractButton *>(QStringLiteral("thesis-kill-add"))->isEnabled(),
            enabled);
    }

    // Evaluation keys never go back to the server; both items sharing the removed id go.
    void removingSendsTheRestOfTheDefinitions()
    {
        ThesisFixture f;
        ThesisWidget widget(f.scope(), f.thesis(), f.killWith(R"([
            {"id": "a", "label": "Margin", "metric": "gross_margin", "operator": "lt",
             "threshold": 30, "status": "tripped", "value": 41.5},
            {"id": "b", "label": "Drawdown", "metric": "drawdown", "operator": "lt",
             "threshold": -25, "window": 60, "reason": "ok"},
            {"id": "a", "label": "Margin again"}])"));
        // An id is enough to name the criterion. Both "a" entries go, although their other fields
        // differ.
        widget.removeCriterion(boost::json::parse(R"({"id": "a"})").as_object());
        // The widget must be running as soon as the call returns; otherwise the wait below could
        // succeed before anything was sent.
        QVERIFY(widget.running());
        QVERIFY(f.until([&] { return !widget.running(); }));
        const boost::json::object body = f.body(QStringLiteral("commands"), 0);
        // The expected text fixes key order as well: window stands before operator although it
        // came last in the input. Status, value and reason are gone.
        QCOMPARE(QString::fromStdString(boost::json::serialize(body.at("operations"))),
            QStringLiteral(R"([{"op":"update_kill_criteria","widget_id":"%1","criteria":[)"
                           R"({"id":"b","label":"Drawdown","metric":"drawdown","window":60,)"
                           R"("operator":"lt","threshold":-25}]}])")
                .arg(f.killId()));
        QCOMPARE(widget.message(), QStringLiteral("Panel updated."));
    }

    // A whole new list written over a panel changed elsewhere could drop a criterion: after a
    // conflict it is not sent again by itself.
    void aConflictedListIsNotSentAgain()
    {
        ThesisFixture f;
        ThesisWidget widget(f.scope(), f.thesis(), f.killWith(R"([{"id": "a"}, {"id": "b"}])"));
        // Moves the backend's panel on behind the workspace's back, so the command goes out with
        // an outdated revision and conflicts.
        ++f.server().revision;
        widget.removeCriterion(boost::json::parse(R"({"id": "a"})").as_object());
        QVERIFY(f.until([&] { return !widget.running(); }));
        // Leaves real time for an automatic retry to show up; the command count must still be 1
        // afterwards.
        QTest::qWait(100);
        QCOMPARE(f.count(QStringLiteral("commands")), 1);
        // The user has to be told something other than success; the exact sentence is left open.
        QVERIFY(widget.message() && !widget.message()->isEmpty());
        QVERIFY(widget.message() != QStringLiteral("Panel updated."));
    }

    void aCriterionWithoutStatusWaitsInTheCautionColour()
    {
        ThesisFixture f;
        ThesisWidget widget(f.scope(), f.thesis(), f.killWith(R"([{"id": "kc-1"}])"));
        // Evidence arrives asynchronously, so the status label is not looked up until the feed has
        // some.
        QVERIFY(f.until([&] { return widget.feed().evidence().has_value(); }));
        auto *status = widget.findChild<StyledText *>(QStringLiteral("thesis-kill-status-kc-1"));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("waiting"));
        // Compared by address: the label must refer to the named caution colour itself, not to one
        // that merely has the same shade.
        QVERIFY(status->color() == &warningAmber);
        // Signed out, the widget only says so.
        f.session.api->connection().setUser(nullptr);
        // The user was cleared directly on the connection, so the signal that makes the widget
        // react is sent by hand.
        emit f.session.api->changed();
        QVERIFY(widget.findChild<StyledText *>(QStringLiteral("thesis-stale")));
        QVERIFY(!widget.current());
    }

    void risksArePlacedBySeverityAndProbability()
    {
        // Severity comes first in the cell names: "Pricing", with severity 2 and probability 3,
        // belongs in cell 2-3 and not in 3-2.
        RiskMatrixBody body(boost::json::parse(R"({"risks": [
            {"name": "Pricing", "severity": 2, "probability": 3},
            {"name": "Debt", "severity": 2, "probability": 2}],
            "unplaced": [{"name": "Rules", "reason": "No reading."}]})")
                                .as_object());
        // Collects the texts of one cell. The heading comes first and the names of its risks
        // follow, so an empty cell such as 3-1 gives the heading alone.
        const auto names = [&body](const char *cell) {
            QStringList texts;
            for (auto *text :
                body.findChild<QWidget *>(QLatin1String(cell))->findChildren<StyledText *>())
                texts.append(text->text());
            return texts;
        };
        QCOMPARE(names("thesis-risk-cell-2-3"), QStringList({"Moderate / High", "Pricing"}));
        QCOMPARE(names("thesis-risk-cell-2-2"), QStringList({"Moderate / Medium", "Debt"}));
        QCOMPARE(names("thesis-risk-cell-3-1"), QStringList({"Severe / Low"}));
    }

    void openingFindsTheExistingThesisOrMakesOne()
    {
        ThesisFixture f;
        const auto current = [] { return true; };
        // The blank, the dollar sign and the lower case are all cleaned away before the lookup.
        // The existing panel becomes the active tab, and no command is sent.
        const std::optional<QString> existing
            = test::await(openThesisPanel(*f.session.api, *f.workspace, " $alpn", current));
        QCOMPARE(existing, f.thesis()->id());
        QCOMPARE(f.workspace->activeTabId(), existing);
        QCOMPARE(f.count(QStringLiteral("commands")), 0);

        // Busy with another command: nothing is made.
        f.session.backend.injectFault("/api/v1/panels/commands", delayedByMs(300));
        // The task starts running as soon as it is created, and the 300 ms delay keeps its command
        // in flight while the next call tries to open a panel.
        QCoro::Task<PanelCommandOutcome> other = f.workspace->runOperations(
            boost::json::parse(R"([{"op": "create_tab"}])").as_array());
        QCOMPARE(test::await(openThesisPanel(*f.session.api, *f.workspace, "BLUF", current)),
            std::nullopt);
        // The other command has to finish before the next attempt, or the workspace would still be
        // busy.
        test::await(std::move(other));
        f.session.backend.clearFaults();

        const std::optional<QString> made
            = test::await(openThesisPanel(*f.session.api, *f.workspace, "bluf", current));
        QVERIFY(made);
        QCOMPARE(f.workspace->state()->tabById(*made)->title(), QStringLiteral("Thesis: BLUF"));
        // The BLUF panel exists by now, so the empty result comes from the callback saying that
        // the request is no longer wanted.
        QCOMPARE(test::await(
                     openThesisPanel(*f.session.api, *f.workspace, "BLUF", [] { return false; })),
            std::nullopt);
    }

    void aBlankNoteStaysOutOfTheMemo()
    {
        ThesisFixture f;
        const auto current = [] { return true; };
        ThesisNoteController *note = NativeNotes::forApi(*f.session.api).forSymbol("ALPN");
        test::await(note->load());
        // Flushed like any other edit, so the memo helper is tested against the backend's state
        // and not against pending text.
        note->edit(QStringLiteral("   "));
        test::await(note->flush());
        QCOMPARE(
            test::await(savedThesisNoteForMemo(*f.session.api, f.thesis(), current)), std::nullopt);
        note->edit(QStringLiteral(" Hold "));
        test::await(note->flush());
        const std::optional<PanelWidget> memo
            = test::await(savedThesisNoteForMemo(*f.session.api, f.thesis(), current));
        QCOMPARE(memo->id(), QStringLiteral("thesis-private-note-ALPN"));
        QCOMPARE(memo->title(), QStringLiteral("Private note · ALPN"));
        // Blanks around real text are kept as typed; a note is left out just when it holds nothing
        // else.
        QCOMPARE(memo->json().at("content").as_string(), " Hold ");
    }

    // Not a check: the sheets, a thesis panel and the add-to-panel flow in both palettes.
    void picturesInBothPalettes()
    {
        ThesisFixture f;
        const QString folder = test::outputPath(QStringLiteral("panels-thesis")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        // The 150 ms let pending layout and painting run before the grab. QVERIFY returns from
        // this lambda and not from the test, so a picture that cannot be saved marks the test as
        // failed while the remaining ones are still taken.
        const auto shoot = [&](DisplayModeHost &host, const QString &name) {
            QTest::qWait(150);
            QVERIFY(host.grab().save(folder + name + QStringLiteral(".png")));
        };
        // Light has to come first: its pass stores the criteria that the dark pass shows again.
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            test::PictureDisplayMode palette(mode);
            const QString suffix = mode == DisplayMode::dark ? QStringLiteral("-dark") : QString();
            {
                // The host lives in its own block, so one window is gone before the next is
                // opened.
                DisplayModeHost host(palette.display, nullptr);
                auto *content = new QWidget;
                host.setContent(content);
                host.resize(820, 780);
                host.show();
                QVERIFY(QTest::qWaitForWindowExposed(&host));
                ModalOverlay *sheet
                    = openNewPanelSheet(content, f.clock, panelTickerSearch(*f.session.api));
                shoot(host, "new-panel-screen" + suffix);
                auto *draft = &sheet->findChild<NewPanelSheet *>()->draft();
                draft->setKind(PanelTemplateKind::compare);
                draft->type(QStringLiteral("alpn, bluf,"));
                draft->type(QStringLiteral("c"));
                // The two tickers end in commas, and the lone "c" is left as the text to search
                // for. The search delay runs on the manual clock, so it is advanced by hand; the
                // wait then covers the backend's answer.
                f.clock.advance(Millis(250));
                QVERIFY(f.until([&] { return !draft->searching(); }));
                shoot(host, "new-panel-compare" + suffix);
                sheet->finish(0);
            }
            // The same sheet is taken wide and narrow, with the width in the file name so that
            // neither picture overwrites the other.
            for (const int width : {820, 460}) {
                DisplayModeHost host(palette.display, nullptr);
                auto *content = new QWidget;
                host.setContent(content);
                host.resize(width, 720);
                host.show();
                QVERIFY(QTest::qWaitForWindowExposed(&host));
                ModalOverlay *sheet = openAddAnalysisSheet(content,
                    boost::json::parse(R"({"widgets": {"working_capital": {}, "call_digest": {},
                        "stock_tldr": {}, "revenue_mix": {}, "why_it_moved": {},
                        "benchmark_strip": {}, "multiples_bands": {}}})")
                        .as_object());
                shoot(host, QStringLiteral("add-analysis-%1").arg(width) + suffix);
                sheet->finish(0);
            }
            {
                // Three shapes of criterion: with a label, without a label but with a window, and
                // with a threshold of zero.
                const std::vector<boost::json::object> criteria {
                    boost::json::parse(R"({"id": "k1", "label": "Margin floor",
                        "metric": "gross_margin", "operator": "lt", "threshold": 35})")
                        .as_object(),
                    boost::json::parse(R"({"id": "k2", "metric": "drawdown", "operator": "lt",
                        "threshold": -10, "window": 252})")
                        .as_object(),
                    boost::json::parse(R"({"id": "k3", "metric": "free_cash_flow",
                        "operator": "lt", "threshold": 0})")
                        .as_object()};
                boost::json::array update {killCriteriaOperation(f.killId(), criteria)};
                // The criteria stay in the workspace after this, so sending the same list again in
                // the dark pass would add nothing.
                if (mode == DisplayMode::light)
                    test::await(f.workspace->runOperations(update, {.tabId = f.thesis()->id()}));
                DisplayModeHost host(palette.display, nullptr);
                auto *panel = new QWidget;
                auto *column = new QVBoxLayout(panel);
                column->addWidget(new ThesisNoteEditor(*f.session.api, QStringLiteral("ALPN")));
                for (const PanelWidget &widget : f.thesis()->document().widgets())
                    if (widget.isKillCriteria())
                        column->addWidget(new ThesisWidget(f.scope(), f.thesis(), widget));
                // A stand-alone risk matrix is used if the panel has none; the loop below replaces
                // it with the panel's own when there is one.
                PanelWidget risks = PanelWidget::fromJson(boost::json::object {
                    {"id", "risk"}, {"type", "risk_matrix"}, {"symbol", "ALPN"}});
                for (const PanelWidget &widget : f.thesis()->document().widgets())
                    if (widget.isRiskMatrix())
                        risks = widget;
                column->addWidget(new ThesisWidget(f.scope(), f.thesis(), risks));
                QWidget *content = sheetScroll(panel);
                host.setContent(content);
                host.resize(720, 1500);
                host.show();
                QVERIFY(QTest::qWaitForWindowExposed(&host));
                // The picture waits until both widgets have evidence. The count is tested first,
                // so at(0) and at(1) are not reached while the list is shorter; it also expects
                // one kill-criteria widget beside the risk matrix.
                QVERIFY(f.until([&] {
                    return host.findChildren<ThesisWidget *>().size() == 2
                        && host.findChildren<ThesisWidget *>().at(0)->feed().evidence()
                        && host.findChildren<ThesisWidget *>().at(1)->feed().evidence();
                }));
                shoot(host, "thesis-panel" + suffix);
                ModalOverlay *dialog = openKillCriterionDialog(content,
                    thesisMetrics(test::await(PanelsApi(*f.session.api).panelsAlertCatalog())),
                    std::nullopt);
                // "a lot" is no number, so save() cannot accept it and the dialog stays open to be
                // pictured with the rejected input.
                dialog->findChild<QLineEdit *>(QStringLiteral("thesis-kill-threshold"))
                    ->setText(QStringLiteral("a lot"));
                dialog->findChild<KillCriterionDialog *>()->save();
                // The window was 1500 high for the whole panel; a lower one suits the dialog and
                // the pictures after it.
                host.resize(720, 760);
                shoot(host, "criterion-dialog" + suffix);
                dialog->finish(0);
                // The callback is empty because the sheet is just shown and closed, with no panel
                // chosen.
                ModalOverlay *destination = openPanelDestinationSheet(
                    content, f.workspace->state()->tabs(), [](QString) {});
                shoot(host, "destination" + suffix);
                destination->finish(0);
                SnackBar::showWithAction(content, QStringLiteral("Added to Thesis: ALPN"),
                    QStringLiteral("Undo"), [] {});
                shoot(host, "added-notice" + suffix);
            }
        }
    }

private:
    // Nothing scrolls here: the content sits in a plain column, and the stretch below takes the
    // spare height so that the panel is not pulled apart in a tall window. The layout makes the
    // holder the content's parent, so deleting the holder deletes both.
    static QWidget *sheetScroll(QWidget *content)
    {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->addWidget(content);
        column->addStretch(1);
        return holder;
    }
    // Slows a request without making it fail, for tests that need a command to stay in flight.
    static sample::Fault delayedByMs(int ms)
    {
        return {.kind = sample::Fault::Kind::Delay, .delayMs = ms};
    }
};

ORVEX_TEST_MAIN(ThesisWidgetsTest)
#include "tst_thesis_widgets.moc"
