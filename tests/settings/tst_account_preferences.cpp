/*
 * Tests the account preferences from the parsing rules up to the dialog. The rules are plain
 * functions checked with tables of values. The controller tests load from the sample backend,
 * change one setting, wait for the task to end, and then compare the request that was sent with
 * the value, error and saving state the controller reports. Faults are put on single routes,
 * before the load or between load and save, and that order decides which of the two fails. The
 * last test goes through the dialog's own widgets.
 */
#include "app/core/orvex_api.h"
#include "app/settings/account_preferences_controller.h"
#include "app/settings/account_preferences_dialog.h"
#include "app/settings/account_preferences_rules.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/styled_text.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace orvex;

// Lets a JSON value be a column of the stored flags table and be fetched from it.
Q_DECLARE_METATYPE(boost::json::value)

namespace {

struct Fixture {
    // The members are built in the order they are declared below: the session needs the clock, and
    // the controller needs the session's api. Nothing is loaded yet, so a test can put a fault in
    // place before it calls load().
    Fixture() : session(clock), preferences(*session.api) { }
    void load() { test::await(preferences.load()); }
    // The body of the last request to `path`, parsed.
    boost::json::value lastBody(const QString &path) const
    {
        // Gives JSON null if the path was not requested, which differs from the objects the tests
        // expect, so a missing request fails the comparison.
        const auto seen = session.backend.requestsTo(path);
        if (seen.empty())
            return nullptr;
        return boost::json::parse(seen.back().body.toStdString());
    }
    // Counts the writes only. Loading reads from the same paths, and those requests must not hide
    // whether a save went out.
    int posts(const QString &path) const
    {
        int count = 0;
        for (const auto &request : session.backend.requestsTo(path))
            count += request.method == "POST" || request.method == "PATCH";
        return count;
    }

    ManualClock clock;
    test::SampleSession session;
    AccountPreferencesController preferences;
};

} // namespace

// The account's server-kept preferences: how they are read, what goes on the wire and how
// failures degrade one section at a time.
class AccountPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void storedFlags_data()
    {
        QTest::addColumn<boost::json::value>("stored");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        // Each fallback is the opposite of what a more lenient reader would return, so a row shows
        // which rule was used. "ON" and "0" are understood and override the fallback. "yes", "
        // true " with its blanks and the number 1 are not, and give the fallback false.
        QTest::newRow("boolean") << boost::json::value(false) << true << false;
        QTest::newRow("ON in capitals") << boost::json::value("ON") << false << true;
        QTest::newRow("text 0") << boost::json::value("0") << true << false;
        QTest::newRow("yes is the default") << boost::json::value("yes") << false << false;
        QTest::newRow("blanks around") << boost::json::value(" true ") << false << false;
        QTest::newRow("number") << boost::json::value(1) << false << false;
        QTest::newRow("missing") << boost::json::value() << true << true;
    }
    void storedFlags()
    {
        QFETCH(boost::json::value, stored);
        QFETCH(bool, fallback);
        // A JSON null in the table stands for a preference that is not there, which the reader
        // gets as a null pointer.
        QTEST(readPreferenceFlag(stored.is_null() ? nullptr : &stored, fallback), "expected");
    }

    void nameProblems_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("blank") << "Last name"
                               << "   "
                               << "Last name is required.";
        // The limit is inclusive: 80 letters pass and 81 do not. A name of blanks alone counts as
        // empty.
        QTest::newRow("81 letters")
            << "First name" << QString(81, 'a') << "First name must be 80 characters or fewer.";
        QTest::newRow("80 letters") << "First name" << QString(80, 'a') << "";
        QTest::newRow("digit") << "First name"
                               << "Ann3"
                               << "First name may contain only letters, spaces, hyphens and "
                                  "apostrophes.";
        // Both the curly and the straight apostrophe are allowed, and so are letters with accents.
        QTest::newRow("punctuation allowed") << "Last name"
                                             << "O’Brien-d'Arc Le Blé"
                                             << "";
    }
    void nameProblems()
    {
        QFETCH(QString, label);
        QFETCH(QString, value);
        // No problem is given as an empty optional, which the table writes as an empty text.
        QTEST(profileNameProblem(label, value).value_or(QString()), "problem");
    }

    void thresholds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The range is 1 to 50 with both ends included, and blanks around the number are ignored.
        QTest::newRow("0.5") << "0.5" << false;
        QTest::newRow("51") << "51" << false;
        QTest::newRow("words") << "ten" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("50") << " 50 " << true;
    }
    void thresholds()
    {
        QFETCH(QString, typed);
        QTEST(parseThreshold(typed).has_value(), "accepted");
        // A whole number is shown without decimals. A value that is not a number, such as the text
        // "7", is not converted: it shows 5, as a missing value does.
        const boost::json::value whole = 5.0, part = 7.25, text = "7";
        QCOMPARE(thresholdText(&whole), "5");
        QCOMPARE(thresholdText(&part), "7.25");
        QCOMPARE(thresholdText(&text), "5");
        QCOMPARE(thresholdText(nullptr), "5");
    }

    // Each change goes out at once with the type its preference is stored with.
    void wireValues_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("news filter") << 0 << "/api/v1/preferences"
                                     << R"({"name":"filter_law_firm_news","value":true})";
        // This preference is stored as the text "false", while the news filter above is stored as
        // a JSON boolean. Both go through setFlag(), so the name decides the type that is sent.
        QTest::newRow("briefing as text") << 1 << "/api/v1/preferences"
                                          << R"({"name":"market_news_morning","value":"false"})";
        QTest::newRow("email rule") << 2 << "/api/v1/alerts/preferences"
                                    << R"({"enabled":false})";
        QTest::newRow("direction") << 3 << "/api/v1/alerts/preferences"
                                   << R"({"direction":"down"})";
        QTest::newRow("threshold") << 4 << "/api/v1/alerts/preferences"
                                   << R"({"threshold":12.5})";
        // The one in-app switch sets its three kinds of alert together.
        QTest::newRow("in-app channel")
            << 5 << "/api/v1/preferences"
            << R"({"name":"alert_channels","value":{"in_app":{"price_move":false,"all_time_high":false,"week52":false}}})";
    }
    void wireValues()
    {
        QFETCH(int, change);
        QFETCH(QString, path);
        Fixture f;
        f.load();
        QVERIFY(!f.preferences.failed());
        QVERIFY(f.preferences.inApp());
        auto &p = f.preferences;
        // Only the chosen branch of the conditional is evaluated, so one save is started for each
        // row.
        QCoro::Task<> task = change == 0 ? p.setFlag("filter_law_firm_news", true)
            : change == 1                ? p.setFlag("market_news_morning", false)
            : change == 2                ? p.setRule("enabled", false)
            : change == 3                ? p.setRule("direction", "down")
            : change == 4                ? p.commitThreshold("12.5")
                                         : p.setInApp(false);
        test::await(std::move(task));
        QFETCH(QString, body);
        // Both sides are compared as parsed JSON, so the order of the keys and the spacing do not
        // matter.
        QCOMPARE(f.lastBody(path), boost::json::parse(body.toStdString()));
        QVERIFY(!p.anySaving());

        // What was saved is what the next opening shows.
        AccountPreferencesController reopened(*f.session.api);
        test::await(reopened.load());
        QCOMPARE(reopened.flag("filter_law_firm_news"), change == 0);
        QCOMPARE(reopened.flag("market_news_morning"), change != 1);
        QCOMPARE(reopened.inApp(), change != 5);
    }

    void aLoadThatFailsOffersRetry()
    {
        Fixture f;
        // The alert rules are needed for the whole page: without them the load as a whole fails,
        // unlike the two routes in the next test.
        f.session.backend.injectFault("/api/v1/alerts/preferences", {});
        f.load();
        QVERIFY(f.preferences.failed());
        QVERIFY(!f.preferences.loading());
        f.session.backend.clearFaults();
        f.load();
        QVERIFY(!f.preferences.failed());
        QVERIFY(f.preferences.loadedNames());
    }

    void sectionsDegradeOnTheirOwn_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("names") << "/api/v1/me/profile";
        // The query is part of the route, so the fault meets this one preference and the others
        // still load.
        QTest::newRow("channels") << "/api/v1/preferences?name=alert_channels";
    }
    void sectionsDegradeOnTheirOwn()
    {
        QFETCH(QString, route);
        Fixture f;
        f.session.backend.injectFault(route, {});
        f.load();
        QVERIFY(!f.preferences.failed());
        // The section whose route did not fail must be there: names in the "channels" row,
        // channels in the "names" row.
        QCOMPARE(f.preferences.loadedNames().has_value(), route.contains("channels"));
        QCOMPARE(f.preferences.channels().has_value(), route.contains("profile"));
        // Without channels the in-app switch changes nothing.
        test::await(f.preferences.setInApp(false));
        // One write is expected where the channels were loaded and none where they are missing.
        QCOMPARE(f.posts("/api/v1/preferences"), route.contains("profile") ? 1 : 0);
    }

    void aFailedSavePutsTheOldValueBack()
    {
        Fixture f;
        f.load();
        // Set after the load, so the values are known and only the save fails. The flag starts on,
        // is switched off, and must read as on again once the save has failed.
        f.session.backend.injectFault("/api/v1/preferences", {});
        test::await(f.preferences.setFlag("market_news_morning", false));
        QVERIFY(f.preferences.flag("market_news_morning"));
        QCOMPARE(
            f.preferences.error("market_news_morning"), "Could not save this setting. Try again.");
        QVERIFY(!f.preferences.saving("market_news_morning"));
    }

    void theThresholdSendsOnlyNewNumbersInRange()
    {
        Fixture f;
        f.load();
        QCOMPARE(f.preferences.thresholdText(), "5");
        test::await(f.preferences.commitThreshold("51"));
        QCOMPARE(f.preferences.error("alert:threshold"), "Enter a number from 1 to 50.");
        // 5 is the value already stored, so nothing is sent, but the error left by 51 still has to
        // go. The count of 0 below covers both attempts.
        test::await(f.preferences.commitThreshold("5"));
        QCOMPARE(f.preferences.error("alert:threshold"), "");
        QCOMPARE(f.posts("/api/v1/alerts/preferences"), 0);
        test::await(f.preferences.commitThreshold("50"));
        QCOMPARE(f.preferences.thresholdText(), "50");
    }

    void savingTheName()
    {
        Fixture f;
        f.load();
        const auto loaded = *f.preferences.loadedNames();
        // Blanks at the ends are ignored, so adding them is not a change.
        QVERIFY(!f.preferences.namesDirty({" " + loaded.given + " ", loaded.family}));
        // The digit is caught before anything is sent, hence no write to the profile.
        test::await(f.preferences.saveName({"Ann3", "Lee"}));
        QCOMPARE(f.preferences.error("name"),
            "First name may contain only letters, spaces, hyphens and apostrophes.");
        QCOMPARE(f.posts("/api/v1/me/profile"), 0);

        // These names pass the local check, so the refusal comes from the server, and its own
        // sentence is shown instead of the general text for a failed save.
        f.session.backend.injectFault(
            "/api/v1/me/profile", {.status = 400, .code = "invalid_name", .sentence = "Bad name."});
        test::await(f.preferences.saveName({"Zoë", "O’Neil"}));
        QCOMPARE(f.preferences.error("name"), "Bad name.");
        f.session.backend.clearFaults();
        test::await(f.preferences.saveName({"Zoë", "O’Neil"}));
        QCOMPARE(f.preferences.error("name"), "");
        QVERIFY(f.preferences.nameSaved());
        QCOMPARE(f.preferences.loadedNames()->given, "Zoë");
        // The saved mark belongs to the names as they were sent and goes away with the next edit.
        f.preferences.nameEdited();
        QVERIFY(!f.preferences.nameSaved());
    }

    void closingDropsTheResultOfASaveInFlight()
    {
        Fixture f;
        f.load();
        f.session.backend.injectFault(
            "/api/v1/preferences", {.kind = sample::Fault::Kind::Delay, .delayMs = 50});
        f.session.backend.injectFault("/api/v1/preferences", {});
        // A QCoro task runs up to its first wait as soon as it is called, so the save is under way
        // when close() comes. Awaiting it afterwards lets the answer reach the closed controller,
        // which must not report an error any more.
        QCoro::Task<> saving = f.preferences.setFlag("market_news_email", false);
        f.preferences.close();
        test::await(std::move(saving));
        QCOMPARE(f.preferences.error("market_news_email"), "");
    }

    void theDialogShowsOneFailedSectionAndRetries()
    {
        ManualClock clock;
        test::SampleSession session(clock);
        session.backend.injectFault("/api/v1/me/profile", {});
        AccountPreferencesDialog dialog(new AccountPreferencesController(*session.api));
        dialog.resize(520, 640);
        dialog.show();
        // Checked before the event loop runs again, while the load cannot have finished.
        QVERIFY(dialog.findChild<QWidget *>("pref-loading")->isVisible());
        QTRY_VERIFY(!dialog.controller().loading());
        // Only the name section gives way to its message; the briefing switch and the threshold
        // below show their loaded values.
        QVERIFY(dialog.findChild<QWidget *>("pref-name-missing")->isVisible());
        QVERIFY(!dialog.findChild<QLineEdit *>("pref-given-name")->isVisible());
        QVERIFY(dialog.findChild<CheckRow *>("pref-market_news_morning")->isChecked());
        QCOMPARE(dialog.findChild<QLineEdit *>("pref-threshold")->text(), "5");

        // This adds a fault on the alert rules to the one on the profile, so the retry fails as a
        // whole. Clearing both makes the next retry bring back the name field as well.
        session.backend.injectFault("/api/v1/alerts/preferences", {});
        dialog.findChild<QAbstractButton *>("pref-retry")->click();
        QTRY_VERIFY(dialog.findChild<QWidget *>("pref-retry")->isVisible());
        session.backend.clearFaults();
        dialog.findChild<QAbstractButton *>("pref-retry")->click();
        QTRY_VERIFY(dialog.findChild<QLineEdit *>("pref-given-name")->isVisible());

        auto *email = dialog.findChild<CheckRow *>("pref-market_news_email");
        email->click();
        // The switch is locked from the click until its save has ended, so a second change cannot
        // overtake the first. It was on before the click and stays off after the save.
        QVERIFY(!email->isEnabled());
        QTRY_VERIFY(email->isEnabled());
        QVERIFY(!email->isChecked());
    }
};

ORVEX_TEST_MAIN(AccountPreferencesTest)
#include "tst_account_preferences.moc"
