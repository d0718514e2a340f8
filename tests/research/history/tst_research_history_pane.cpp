/*
 * Drives the history pane as a user would, over a controller of the sample backend, and checks the
 * rule functions behind its texts directly. A pane test loads or filters the controller through
 * f(), builds the pane with makePane() and then reaches widgets by object name. The fixture and
 * the pane are members shared by the helpers, so find(), button() and field() need makePane() to
 * have run first. Work that finishes later, such as a reload or a layout pass, is polled with the
 * QTRY macros, while immediate effects are checked at once.
 */
#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/history/orvex_research_history_pane.h"
#include "app/research/orvex_research_controller.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "tests/research/history/history_fixture.h"
#include "tests/support/test_main.h"

#include <QLineEdit>

using namespace orvex;
using orvex::test::await;

namespace {

// Goes through resolve() so the pane gets the same title and message as in the app. The parameters
// come as ai, pilot, but the access record takes pilot before ai; swapping them in the call would
// turn a missing entitlement into a missing invitation.
OrvexResearchGenerationAvailability paneAvailability(bool ai, bool pilot = true)
{
    return OrvexResearchGenerationAvailability::resolve(
        {true, QStringLiteral("u-1001"), pilot, ai});
}

// Every text shown under `widget`, in creation order.
QStringList paneTexts(const QWidget *widget)
{
    // findChildren searches the whole subtree and also returns texts inside hidden widgets, so a
    // match here does not prove that the text can be seen. Tests that care about that check
    // isVisible() on the container.
    QStringList texts;
    for (const StyledText *text : widget->findChildren<StyledText *>())
        texts.append(text->text());
    return texts;
}

} // namespace

// The history pane over a controller of the sample backend: availability, empty and error
// states, the compare bar, rows kept in place, and the row and label texts.
class ResearchHistoryPaneTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and after each data row, so every row starts
    // without a pane and with a fresh backend.
    void cleanup()
    {
        // The pane goes first because it was built over the controller that the fixture holds; the
        // other order would leave it pointing at a destroyed controller.
        _pane.reset();
        _fixture.reset();
    }

    void resolvesAvailability_data()
    {
        QTest::addColumn<OrvexResearchViewerAccess>("access");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        const QString user = QStringLiteral("u-1001");
        // A default-made access record is the signed-out case. It is refused with a title but
        // without a code, so the empty code column does not mean that generation is allowed.
        QTest::newRow("signed out") << OrvexResearchViewerAccess {} << false << ""
                                    << "Sign in required";
        QTest::newRow("no AI") << OrvexResearchViewerAccess {true, user, true, false} << false
                               << "ai_entitlement_required"
                               << "AI entitlement required";
        // With both requirements missing, the AI one must win. This row fixes the order of the two
        // checks in resolve(); testing the invitation first would give pilot_invitation_required.
        QTest::newRow("no AI, no pilot") << OrvexResearchViewerAccess {true, user, false, false}
                                         << false << "ai_entitlement_required"
                                         << "AI entitlement required";
        QTest::newRow("no pilot") << OrvexResearchViewerAccess {true, user, false, true} << false
                                  << "pilot_invitation_required"
                                  << "Pilot invitation required";
        QTest::newRow("allowed") << OrvexResearchViewerAccess {true, user, true, true} << true << ""
                                 << "";
    }
    void resolvesAvailability()
    {
        QFETCH(OrvexResearchViewerAccess, access);
        QFETCH(bool, allowed);
        QFETCH(QString, code);
        QFETCH(QString, title);
        const auto availability = OrvexResearchGenerationAvailability::resolve(access);
        QCOMPARE(availability.allowed, allowed);
        // An absent code and an empty one compare alike here, so the table can write "" for both.
        // The next check then ties the reason to the code: signed out has a title and a message
        // but no reason.
        QCOMPARE(availability.code.value_or(QString()), code);
        QCOMPARE(availability.reason.has_value(), !code.isEmpty());
        QCOMPARE(availability.title, title);
        QCOMPARE(availability.message.isEmpty(), allowed);
    }

    void theSampleSwitchTurnsAiOff()
    {
        sample::SampleAccounts &accounts = sample::SampleAccounts::of(f().session->backend);
        // Reads the user again on every call, so the second call sees the switch that was flipped
        // in between. The JSON object is copied into a local first because fromUser() takes its
        // address.
        const auto availability = [&] {
            const boost::json::object user = *accounts.user(f().ordinaryUser());
            return OrvexResearchGenerationAvailability::resolve(
                OrvexResearchViewerAccess::fromUser(&user));
        };
        QVERIFY(availability().allowed);
        accounts.setLlmFeaturesEnabled(f().ordinaryUser(), false);
        QCOMPARE(availability().title, QStringLiteral("AI entitlement required"));
    }

    void labels_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("rawPreset");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("presetLabel");
        QTest::addColumn<QString>("horizonLabel");
        const int unknown = int(OrvexResearchPresetId::unknown);
        QTest::newRow("six months investing") << int(OrvexResearchPresetId::balanced) << "balanced"
                                              << "investing" << 6 << "months"
                                              << "Balanced"
                                              << "6 months · Investing";
        // A duration of 1 takes the singular: "sessions" becomes "1 session", where the row above
        // keeps "6 months".
        QTest::newRow("one session trading") << int(OrvexResearchPresetId::deep) << "deep"
                                             << "trading" << 1 << "sessions"
                                             << "Deep"
                                             << "1 session · Trading";
        // Words the app does not know are shown as they came: the preset falls back to the raw
        // "turbo", the unit loses its outer spaces and the style stays in lower case, giving "2
        // fortnights · swing".
        QTest::newRow("server's own words") << unknown << "turbo"
                                            << "swing" << 2 << " fortnights "
                                            << "turbo"
                                            << "2 fortnights · swing";
        // A duration of 0 counts as no length, so the number is left out while the unit stays:
        // "years · Investing", not "0 years". The empty raw preset falls back to "Standard".
        QTest::newRow("no length") << unknown << ""
                                   << "investing" << 0 << "years"
                                   << "Standard"
                                   << "years · Investing";
        QTest::newRow("nothing known") << unknown << ""
                                       << "" << 0 << ""
                                       << "Standard"
                                       << "Standard horizon";
        // Without a unit the number means nothing, so the 3 is dropped along with it and the style
        // stands alone.
        QTest::newRow("style only") << int(OrvexResearchPresetId::fast) << "fast"
                                    << "trading" << 3 << ""
                                    << "Fast"
                                    << "Trading";
    }
    void labels()
    {
        QFETCH(int, preset);
        QFETCH(QString, rawPreset);
        QFETCH(QString, style);
        QFETCH(int, duration);
        QFETCH(QString, unit);
        QFETCH(QString, presetLabel);
        QFETCH(QString, horizonLabel);
        // The horizon is built from JSON rather than field by field, so each row covers the
        // parsing and the label together.
        const OrvexResearchHorizon horizon = OrvexResearchHorizon::fromJson(
            {{"style", style.toStdString()}, {"duration", duration}, {"unit", unit.toStdString()}});
        QCOMPARE(orvexResearchPresetLabel(OrvexResearchPresetId(preset), rawPreset), presetLabel);
        QCOMPARE(orvexResearchHorizonSummaryLabel(horizon), horizonLabel);
    }

    void rowTextsOfASavedClone()
    {
        OrvexResearchRunSummary run;
        run.id = QStringLiteral("11111111-1111-4111-8111-111111111111");
        run.symbol = QStringLiteral("MRDN");
        run.inputMode = OrvexResearchInputMode::saved;
        // The offset is chosen so that the local and UTC dates differ: 23:30 at -05:00 is 04:30 on
        // 2024-03-15 in UTC. The texts below expect 2024-03-14, the date as written in the
        // timestamp, so a conversion to UTC would fail here.
        run.rawCreatedAt = QStringLiteral("2024-03-14T23:30:00-05:00");
        run.rawPresetId = QStringLiteral("fast");
        run.presetId = OrvexResearchPresetId::fast;
        const auto texts = orvexResearchHistoryRowTexts(run, QStringLiteral("Failed"));
        QCOMPARE(texts.evidence, QStringLiteral("Using evidence captured on 2024-03-14"));
        QVERIFY(texts.savedEvidence);
        // The run's horizon was left unset, which is why the name says "Standard horizon". The
        // status word is the one passed in by the caller, not one derived from the run.
        QCOMPARE(texts.accessibleName,
            QStringLiteral("MRDN, Status: Failed, Standard horizon, Fast, Started 2024-03-14, "
                           "Using evidence captured on 2024-03-14"));
    }

    void emptyStates_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("actionKey");
        QTest::newRow("filtered") << true << true << "No saved runs match this filter"
                                  << "orvex-research-empty-clear-filters";
        QTest::newRow("allowed") << true << false << "No saved research runs yet"
                                 << "orvex-research-empty-new-run";
        QTest::newRow("no AI") << false << false << "No saved research runs yet"
                               << "orvex-research-empty-generation-disabled";
    }
    void emptyStates()
    {
        QFETCH(bool, allowed);
        QFETCH(bool, filtered);
        QFETCH(QString, heading);
        QFETCH(QString, actionKey);
        // The filter has to be in place before the pane exists, since the field is later expected
        // to show it, and in upper case: "zzzz" is applied and "ZZZZ" appears. The unfiltered rows
        // start no load here, so they test the pane before its first page.
        if (filtered)
            await(f().history->applyFilters(QVariant(), QStringLiteral("zzzz")));
        makePane(paneAvailability(allowed));
        QWidget *empty
            = _pane->findChild<QWidget *>(QStringLiteral("orvex-research-history-empty"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(paneTexts(empty).contains(heading));
        QWidget *action = empty->findChild<QWidget *>(actionKey);
        QVERIFY(action);
        // The empty state carries its own notice when generation is not allowed, so the banner
        // stays hidden in every row; otherwise the "no AI" row would show the same refusal twice.
        QVERIFY(!find("orvex-research-generation-disabled-banner")->isVisible());
        if (!allowed)
            QVERIFY(paneTexts(action).contains(QStringLiteral("AI entitlement required")));
        if (filtered) {
            QCOMPARE(field()->text(), QStringLiteral("ZZZZ"));
            // The field empties during the click, but the unfiltered list has to be fetched again,
            // so the check on the runs has to poll.
            static_cast<QAbstractButton *>(action)->click();
            QVERIFY(field()->text().isEmpty());
            QTRY_VERIFY(f().history->hasLoaded() && !f().history->runs().isEmpty());
            QVERIFY(!f().history->filters().isActive());
        }
    }

    void savedRunsStayReadableWithoutAi()
    {
        await(f().history->loadInitial());
        makePane(paneAvailability(false));
        // The same pointer is used again after setAvailability(), so the pane must hide this
        // banner and not delete it when generation becomes allowed.
        QWidget *banner = find("orvex-research-generation-disabled-banner");
        QVERIFY(banner->isVisible());
        // The title must be the first text in the banner, ahead of the longer message.
        QCOMPARE(paneTexts(banner).first(), QStringLiteral("AI entitlement required"));
        QVERIFY(!find("orvex-research-new-run-button")->isVisible());
        QVERIFY(find("orvex-research-history-list")->isVisible());

        _pane->setAvailability(paneAvailability(true));
        QVERIFY(!banner->isVisible());
        QVERIFY(find("orvex-research-new-run-button")->isVisible());
    }

    void aFailedFirstPageOffersRetry()
    {
        // Makes the list route answer with status 500 and this message before any load starts, so
        // the very first page fails and there are no earlier rows to fall back on.
        f().session->backend.injectFault(QString::fromLatin1(f().kListRoute),
            {sample::Fault::Kind::Fail, 0, 500, QStringLiteral("read_unavailable"),
                QStringLiteral("Saved runs are unavailable.")});
        makePane(paneAvailability(true));
        // The task starts running when it is called and is kept without being awaited. That leaves
        // the request in flight, so the loading state and the disabled refresh button can be
        // checked before await() lets it finish.
        auto loading = f().history->loadInitial();
        QVERIFY(find("orvex-research-history-loading")->isVisible());
        QVERIFY(!find("orvex-research-history-refresh")->isEnabled());
        await(std::move(loading));
        QWidget *error = find("orvex-research-history-error");
        QVERIFY(paneTexts(error).contains(QStringLiteral("Saved runs are unavailable.")));
        // The fault is lifted before the click; otherwise the retry could meet the same error and
        // the list would not appear.
        f().session->backend.clearFaults();
        button("orvex-research-history-retry")->click();
        QTRY_VERIFY(find("orvex-research-history-list")->isVisible());
        // Uses findChild because the error widget must be gone, not just hidden, and find() would
        // abort the program on a missing widget.
        QVERIFY(!_pane->findChild<QWidget *>(QStringLiteral("orvex-research-history-error")));
    }

    void theCompareBarNeedsTwoPicks()
    {
        await(f().history->loadInitial());
        QStringList compared;
        makePane(paneAvailability(true), [&](const QString &first, const QString &second) {
            compared = {first, second};
        });
        const QStringList ids = f().ids();
        QVERIFY(!find("orvex-research-compare-bar")->isVisible());
        // The fourth row is picked before the second on purpose, so that pick order and list order
        // differ in the checks below.
        _pane->row(ids[3])->compareToggle()->click();
        QVERIFY(find("orvex-research-compare-bar")->isVisible());
        QVERIFY(paneTexts(find("orvex-research-compare-bar"))
                    .contains(QStringLiteral("1 of 2 runs selected for comparison")));
        QCOMPARE(_pane->row(ids[3])->compareToggle()->text(), QStringLiteral("Compare #1"));
        // With one pick the launch button is there, but clicking it must not reach the callback.
        button("orvex-research-compare-launch")->click();
        QVERIFY(compared.isEmpty());

        _pane->row(ids[1])->compareToggle()->click();
        QVERIFY(paneTexts(find("orvex-research-compare-bar"))
                    .contains(QStringLiteral("2 runs selected for comparison")));
        QCOMPARE(_pane->row(ids[1])->compareToggle()->accessibleName(),
            QStringLiteral("Remove %1 run %2 from comparison")
                .arg(f().history->runs()[1].symbol, ids[1]));
        button("orvex-research-compare-launch")->click();
        // The callback gets the ids in the order they were picked, ids[3] and then ids[1]. Sorting
        // them by place in the list would swap the two sides of the comparison.
        QCOMPARE(compared, (QStringList {ids[3], ids[1]}));
        button("orvex-research-compare-clear")->click();
        QVERIFY(!find("orvex-research-compare-bar")->isVisible());
    }

    void rowsStayInPlace()
    {
        await(f().history->loadInitial());
        makePane(paneAvailability(true));
        const QStringList ids = f().ids();
        // Keeps the row widgets themselves, since the test is about identity: rebuilding the rows
        // with equal texts would still fail the comparison further down.
        QList<QWidget *> before;
        for (const QString &id : ids)
            before.append(_pane->row(id));
        const QString older = f().newRun();
        const QString newer = f().newRun();
        // refreshNewest() reports how many runs it added, here the two just made.
        QCOMPARE(await(f().history->refreshNewest()), 2);
        for (qsizetype i = 0; i < ids.size(); ++i)
            QCOMPARE(static_cast<QWidget *>(_pane->row(ids[i])), before[i]);
        // Positions settle in a later layout pass, so this polls. The newest run must be on top,
        // then the older new one, then the row that was first before.
        QTRY_VERIFY(_pane->row(newer)->y() < _pane->row(older)->y()
            && _pane->row(older)->y() < before[0]->y());
    }

    void rowTapsSelectOnlyRunIds()
    {
        await(f().history->loadInitial());
        QStringList selected;
        makePane(paneAvailability(true), {}, [&](const QString &id) { selected.append(id); });
        const QStringList ids = f().ids();
        QTest::mouseClick(_pane->row(ids[15]), Qt::LeftButton);
        // This row stands for a run whose id the controller does not accept: clicking it selects
        // nothing, and its compare toggle adds nothing to the picks.
        QVERIFY(!f().history->selectedRunId());
        _pane->row(ids[15])->compareToggle()->click();
        QVERIFY(f().history->compareRunIds().isEmpty());

        // Key events need the focus on the row. Space must select just as a click does, and move
        // the selected look to that row alone.
        _pane->row(ids[2])->setFocus();
        QTest::keyClick(_pane->row(ids[2]), Qt::Key_Space);
        QCOMPARE(f().history->selectedRunId(), std::optional<QString>(ids[2]));
        QVERIFY(_pane->row(ids[2])->isSelected() && !_pane->row(ids[1])->isSelected());
        // One entry proves two things: the key press was reported once, and the earlier click on
        // the refused row was not reported at all.
        QCOMPARE(selected, QStringList {ids[2]});
    }

    void theTickerFieldFollowsTheFilters()
    {
        await(f().history->loadInitial());
        makePane(paneAvailability(true));
        const QString symbol = f().history->runs().first().symbol;
        field()->setText(QStringLiteral("1bad"));
        QTest::keyClick(field(), Qt::Key_Return);
        // The notice exists only while there is something to say, so its presence is tested with
        // findChild here and its absence in the same way below. The refused text stays in the
        // field so that it can be corrected.
        QTRY_VERIFY(_pane->findChild<QWidget *>(QStringLiteral("orvex-research-filter-notice")));
        QCOMPARE(field()->text(), QStringLiteral("1bad"));
        QVERIFY(find("orvex-research-filter-clear")->isVisible());

        field()->setText(symbol.toLower());
        button("orvex-research-filter-apply")->click();
        // The symbol was typed in lower case, yet the filter must hold the form used by the runs,
        // so the input is normalised before it is applied.
        QTRY_COMPARE(f().history->filters().symbol, std::optional<QString>(symbol));
        QVERIFY(!_pane->findChild<QWidget *>(QStringLiteral("orvex-research-filter-notice")));

        // Signing out forgets the filter and empties the field.
        await(f().session->api->signOut());
        QVERIFY(field()->text().isEmpty());
        QVERIFY(!find("orvex-research-filter-clear")->isVisible());
    }

private:
    void makePane(OrvexResearchGenerationAvailability availability,
        std::function<void(const QString &, const QString &)> onCompare = {},
        std::function<void(const QString &)> onRunSelected = {})
    {
        // The callbacks are filled by position, with the first slot left empty. Evaluating f()
        // here also creates the fixture if the test has not used it yet.
        _pane = std::make_unique<OrvexResearchHistoryPane>(*f().history, std::move(availability),
            OrvexResearchHistoryPane::Callbacks {
                {}, std::move(onCompare), std::move(onRunSelected)});
        _pane->resize(320, 900);
        _pane->show();
        // On failure QVERIFY returns from this helper only, not from the test that called it; the
        // failure is recorded and the caller carries on.
        QVERIFY(QTest::qWaitForWindowExposed(_pane.get()));
    }
    // For widgets that must exist, hidden ones included. A missing key ends the whole test
    // program, which avoids a null dereference in the callers; use findChild when absence is a
    // valid result.
    QWidget *find(const char *key) const
    {
        QWidget *found = _pane->findChild<QWidget *>(QLatin1String(key));
        if (!found)
            qFatal("no widget %s", key);
        return found;
    }
    QAbstractButton *button(const char *key) const
    {
        // The cast is unchecked, so the key must name a widget that derives from QAbstractButton.
        return static_cast<QAbstractButton *>(find(key));
    }
    QLineEdit *field() const
    {
        return static_cast<QLineEdit *>(find("orvex-research-filter-symbol-input"));
    }

    // Made on first use: the tables of pure rules need no backend.
    test::HistoryFixture &f()
    {
        if (!_fixture)
            _fixture = std::make_unique<test::HistoryFixture>();
        return *_fixture;
    }

    // Members are destroyed in reverse order, so declaring the fixture before the pane makes the
    // pane go first, as in cleanup().
    std::unique_ptr<test::HistoryFixture> _fixture;
    std::unique_ptr<OrvexResearchHistoryPane> _pane;
};

// The test class is declared in this .cpp file, so the moc output has to be included after it for
// its signal and slot tables to be built.
ORVEX_TEST_MAIN(ResearchHistoryPaneTest)
#include "tst_research_history_pane.moc"
