/*
 * Runs the detail window program against a scripted host in the same process, and checks its spec,
 * client, message and title after each answer. Window joins both over one engine messenger;
 * HeldHost parks each "getState" until the test answers it by index, so a test decides in which
 * order answers arrive. Index 0 is the request made at start, and each "sessionChanged" leads to
 * another. The last tests need no host: they check the title bar and the card summaries directly.
 */
#include "app/core/orvex_api.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/compact_table.h"
#include "app/ui/display_controller.h"
#include "app/ui/styled_text.h"
#include "app/windows/detail_window_app.h"
#include "app/windows/detail_window_host.h"
#include "app/windows/detail_window_summary.h"
#include "app/windows/detail_window_title_bar.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"
#include "tests/support/test_main.h"

#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <qcoro/qcorofuture.h>

#include <deque>
#include <memory>

using namespace orvex;

namespace {

const QVariantMap kSession {{"origin", "http://127.0.0.1:9"}, {"cookies", QVariantList()},
    {"user", QVariantMap {{"id", "u1"}}}};

// Goes through the host's own conversion, so the window receives the same map layout that the host
// would send.
QVariantMap specMap(const QString &ticker, bool locked = false)
{
    return DetailWindowHost::specValue(
        DetailWindowSpec("w1", DetailCardKind::ratios, ticker, "Kestrel", std::nullopt, locked))
        .toMap();
}

// The host's side of one window's channel: every "getState" waits until the test answers it.
struct HeldHost {
    explicit HeldHost(engine::Engine &engine)
        : channel(
            engine.messenger(), engine::BinaryMessenger::Side::Host, DetailWindowHost::kChannel)
    {
        // The handler captures `this`, so a HeldHost must not move once it is built.
        channel.setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            calls << call.method;
            // Other calls are answered at once with an empty value, so only state requests can
            // hold the window up.
            if (call.method != QLatin1String("getState"))
                co_return QVariant();
            // Shared between the queue and this suspended call, so it stays alive until both are
            // through with it.
            auto promise = std::make_shared<QPromise<QVariant>>();
            promise->start();
            pending.push_back(promise);
            const QVariant answer = co_await promise->future();
            // A text answer turns into an exception with the code "host", which the window shows
            // in front of the text: "host: The host is gone."
            if (answer.typeId() == QMetaType::QString)
                throw engine::PlatformException("host", answer.toString());
            co_return answer;
        });
    }
    // Answers the `index`-th waiting "getState"; a text answers with that failure.
    void answer(int index, const QVariant &value)
    {
        // Waits for the request to arrive. Answered entries stay in the queue, so an index keeps
        // meaning the same request throughout a test.
        QTRY_VERIFY(int(pending.size()) > index);
        pending.at(index)->addResult(value);
        pending.at(index)->finish();
    }
    void send(const QString &method, const QVariant &arguments = {})
    {
        // The reply is not awaited; callers wait for the visible effect instead.
        auto task = channel.invokeMethod(method, arguments);
        Q_UNUSED(task);
    }

    engine::MethodChannel channel;
    QStringList calls;
    std::deque<std::shared_ptr<QPromise<QVariant>>> pending;
};

// The app is created in the constructor body, when all members exist, so the host's handler is in
// place before the first "getState" is sent.
struct Window {
    Window()
    {
        app = new DetailWindowApp(engine.messenger(), display, preferences, clock,
            [this](const boost::json::object &session) {
                // Counts each client made, which shows whether a stale session was acted on even
                // if its client was replaced afterwards.
                ++clientsMade;
                return OrvexApi::fromSession(session, &clock);
            });
        engine.setRootWidget(app);
    }
    QString message() const
    {
        // A missing label and an empty one both read as an empty text.
        auto *text = app->findChild<StyledText *>("detail-window-message");
        return text ? text->text() : QString();
    }

    // The order of these members matters: the preferences need the folder, the display needs the
    // preferences, and the host needs the engine.
    ManualClock clock;
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    DisplayController display {preferences, Brightness::light};
    engine::Engine engine;
    HeldHost host {engine};
    DetailWindowApp *app = nullptr;
    int clientsMade = 0;
};

} // namespace

// The window program: its state from the host, the stale answers it drops, and its bars.
class DetailWindowAppTest : public QObject {
    Q_OBJECT
private slots:
    void laterSessionAnswerWins_data()
    {
        QTest::addColumn<bool>("firstHasSession");
        QTest::addColumn<bool>("secondHasSession");
        QTest::newRow("signed out after a session") << true << false;
        QTest::newRow("session after signed out") << false << true;
    }
    void laterSessionAnswerWins()
    {
        QFETCH(bool, firstHasSession);
        QFETCH(bool, secondHasSession);
        Window w;
        QCOMPARE(w.message(), "Loading…");
        // Starts a second load while the first is still unanswered.
        w.host.send("sessionChanged");
        const auto state = [](bool withSession, const QString &ticker) {
            return QVariantMap {{"window", specMap(ticker)},
                {"session", withSession ? QVariant(kSession) : QVariant()}};
        };
        // The second load answers first; the first answer arrives late and is stale.
        w.host.answer(1, state(secondHasSession, "ORBT"));
        // The newer answer must have been applied before the older one is released, or the test
        // would not prove that the late one is dropped.
        QTRY_VERIFY(w.app->spec());
        w.host.answer(0, state(firstHasSession, "KSTL"));
        // That nothing happens cannot be waited for, so a few event loop turns give the stale
        // answer its chance to do harm.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();

        QCOMPARE(w.app->spec()->ticker(), "ORBT");
        QCOMPARE(w.app->client() != nullptr, secondHasSession);
        // When the session came only with the stale answer the count stays 0: the answer is
        // dropped before a client is made from it.
        QCOMPARE(w.clientsMade, secondHasSession ? 1 : 0);
        QCOMPARE(w.app->message(),
            secondHasSession ? std::nullopt
                             : std::optional<QString>("Sign in from the main window."));
    }

    void failedStateShowsItsText()
    {
        Window w;
        w.host.answer(0, QStringLiteral("The host is gone."));
        QTRY_COMPARE(w.message(), "host: The host is gone.");
        QVERIFY(!w.app->spec());
        // Without a spec the title falls back to the plain program name.
        QCOMPARE(w.app->title(), "OrvexTolvin");

        // Nothing retries until the host says the session changed.
        w.host.send("sessionChanged");
        // The failed request keeps index 0, so the new one is 1. An empty session means signed
        // out, yet the spec still sets the title and the footer.
        w.host.answer(1, QVariantMap {{"window", specMap("KSTL")}, {"session", QVariant()}});
        QTRY_COMPARE(w.app->title(), "Financial Ratios · KSTL");
        QCOMPARE(w.message(), "Sign in from the main window.");
        QCOMPARE(w.app->findChild<StyledText *>("detail-window-follows")->text(),
            "Following the main window · KSTL");
    }

    void updatesReplaceOnlyUsableSpecs()
    {
        Window w;
        w.host.answer(0, QVariantMap {{"window", specMap("KSTL")}});
        QTRY_VERIFY(w.app->spec());
        // This map has an id but neither card nor ticker. It goes ahead of the good update, which
        // must still get through and replace KSTL.
        w.host.send("update", QVariantMap {{"window", QVariantMap {{"id", "w1"}}}});
        w.host.send("update", QVariantMap {{"window", specMap("ORBT", true)}});
        QTRY_COMPARE(w.app->spec()->ticker(), "ORBT");
        QCOMPARE(w.app->findChild<StyledText *>("detail-window-follows")->text(), "Locked to ORBT");
        QVERIFY(w.host.calls.contains("getState"));
    }

    void displayModeFollowsTheMainWindow()
    {
        Window w;
        w.host.answer(0, QVariantMap {{"window", specMap("KSTL")}});
        // The main window wrote its choice to the shared preferences file.
        UiPreferences(w.dir.filePath("ui_preferences.json"))
            .setDisplayModeName(displayModeName(DisplayMode::dark));
        // The choice was written through another UiPreferences object, so the window's own one has
        // to pick it up from the file when this message comes.
        w.host.send("displayModeChanged");
        QTRY_COMPARE(w.display.mode(), DisplayMode::dark);
    }

    void titleBarShows_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("hasLock");
        QTest::addColumn<bool>("compact");
        // A name that only repeats the ticker is left out, so KSTL does not stand in the bar
        // twice.
        QTest::newRow("name equal to ticker") << "chart"
                                              << "KSTL" << 700 << "" << true << false;
        QTest::newRow("name beside ticker") << "chart"
                                            << "Kestrel" << 700 << "Kestrel" << true << false;
        // The two rows sit on either side of the limit: the lock toggle is compact at 559 and full
        // from 560 on.
        QTest::newRow("559 wide") << "chart"
                                  << "Kestrel" << 559 << "Kestrel" << true << true;
        QTest::newRow("560 wide") << "chart"
                                  << "Kestrel" << 560 << "Kestrel" << true << false;
        // A card that belongs to no single stock gets neither a lock toggle nor a verdict tag.
        QTest::newRow("market-wide") << "marketpulse"
                                     << "" << 700 << "" << false << false;
    }
    void titleBarShows()
    {
        QFETCH(QString, card);
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(QString, shownName);
        QFETCH(bool, hasLock);
        QFETCH(bool, compact);
        // The ticker is KSTL in the market-wide row too, so the missing lock there follows from
        // the card and not from an empty ticker.
        const auto spec = DetailWindowSpec::fromJson({{"id", "w"}, {"card", card.toStdString()},
            {"ticker", "KSTL"}, {"name", name.toStdString()}});
        DetailTitleBar bar(
            *spec, DetailCardSummary {"UNDERVALUED", DetailVerdictTone::positive, {}}, {}, {});
        // The width is set before the bar is shown, so the compact state checked below belongs to
        // the width in the row.
        bar.resize(width, 28);
        bar.show();
        QCOMPARE(bar.lockToggle() != nullptr, hasLock);
        QCOMPARE(bar.findChild<CompactTag *>("detail-window-verdict") != nullptr, hasLock);
        // The name label and the toggle are looked into only where a lock is expected; for the
        // market-wide row the toggle is null and must not be used.
        if (hasLock) {
            QCOMPARE(bar.findChild<StyledText *>("detail-window-name")->text(), shownName);
            QCOMPARE(bar.lockToggle()->compact(), compact);
            QCOMPARE(bar.lockToggle()->toolTip(), "Following page. Keep this window on KSTL");
        } else {
            QCOMPARE(DetailFooter::followText(*spec), "Market-wide · not tied to a stock");
        }
    }

    void valuationSummary_data()
    {
        QTest::addColumn<QString>("signal");
        // The tone is carried as an int, so a mismatch is printed as two numbers.
        QTest::addColumn<int>("tone");
        QTest::newRow("undervalued") << "undervalued" << int(DetailVerdictTone::positive);
        QTest::newRow("overvalued") << "overvalued" << int(DetailVerdictTone::negative);
        // The signal is matched with its case: a capital letter makes it unknown, and unknown
        // signals are neutral.
        QTest::newRow("capital U") << "Undervalued" << int(DetailVerdictTone::neutral);
    }
    void valuationSummary()
    {
        QFETCH(QString, signal);
        QFETCH(int, tone);
        OrvexValData data;
        data.signal = signal;
        // The label is the same in each row, so the differing tones can only come from the signal.
        data.signalLabel = "Fair";
        data.asOf = "2024-03-07";
        QCOMPARE(int(DetailCardSummary::fromOrvexVal(data).tone), tone);
        QCOMPARE(DetailCardSummary::fromOrvexVal(data).asOf, "2024-03-07");
    }

    void dividendSummary_data()
    {
        QTest::addColumn<QString>("tierKey");
        QTest::addColumn<QString>("generatedAt");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("asOf");
        // Unlike the valuation signal, this key is recognised with a capital letter. The timestamp
        // is cut down to its date.
        QTest::newRow("fortress") << "Fortress"
                                  << "2024-03-07T12:00:00Z" << int(DetailVerdictTone::positive)
                                  << "2024-03-07";
        QTest::newRow("adequate") << "adequate"
                                  << "" << int(DetailVerdictTone::warning) << "";
        // A text that is no timestamp gives an empty date, just as an empty one does, and leaves
        // the tone alone.
        QTest::newRow("at risk") << "at_risk"
                                 << "yesterday" << int(DetailVerdictTone::negative) << "";
        QTest::newRow("unknown") << "other"
                                 << "" << int(DetailVerdictTone::neutral) << "";
    }
    void dividendSummary()
    {
        QFETCH(QString, tierKey);
        QFETCH(QString, generatedAt);
        QFETCH(int, tone);
        QFETCH(QString, asOf);
        // Both values go in through one arg() call, so a percent sign in the first could not be
        // taken for the second placeholder.
        const DividendData data = DividendData::fromJson(boost::json::parse(
            QStringLiteral(
                R"({"symbol":"KSTL","generated_at":"%1","grade":{"tier":"Strong","tier_key":"%2","composite_score":80}})")
                .arg(generatedAt, tierKey)
                .toStdString())
                                                             .as_object());
        const DetailCardSummary summary = DetailCardSummary::fromDividend(data);
        QCOMPARE(int(summary.tone), tone);
        QCOMPARE(summary.asOf, asOf);
        // The label is the tier in capitals, "Strong" in each row, and does not follow the tier
        // key; without usable data it has to be empty.
        QCOMPARE(summary.label, data.hasUsableData() ? QString("STRONG") : QString());
    }
};

ORVEX_TEST_MAIN(DetailWindowAppTest)
#include "tst_detail_window_app.moc"
