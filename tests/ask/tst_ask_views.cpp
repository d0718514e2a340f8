/*
 * Checks how research answers are shown: which tool call a piece of evidence opens, what its
 * detail says, which status and failure lines a thread gives, and how the thread widget behaves
 * while text streams in. The function tests feed small JSON literals, parsed by the helpers below,
 * and compare the resulting text. The widget tests build an AskThread on an AskThreadController,
 * show it, and then attach a call whose events are pushed by hand through a scripted source. The
 * view is shown first because visibility, focus and scroll position are read from it. A
 * ManualClock stands still until a test advances it, so streaming refreshes come at chosen
 * moments.
 */
#include "app/ask/ask_thread.h"
#include "app/ui/display_mode.h"
#include "app/ui/styled_text.h"
#include "tests/ask/ask_test_support.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QScrollBar>
#include <QTest>

using namespace orvex;

namespace {

// Returns the object by value because the parsed value is a temporary that ends with the
// statement. Text that is not valid JSON throws, which fails the test using it.
boost::json::object objectOf(const char *text)
{
    return boost::json::parse(text).as_object();
}

QList<boost::json::object> objectsOf(std::initializer_list<const char *> texts)
{
    QList<boost::json::object> objects;
    for (const char *text : texts)
        objects.append(objectOf(text));
    return objects;
}

// Sets just the three fields the status line is tested on and leaves streaming at its default, so
// the snapshot describes a turn that has ended.
AskThreadSnapshot finished(
    std::optional<AskEngine> engine, AskStatus status, AskPersistence persistence)
{
    AskThreadSnapshot snapshot;
    snapshot.engine = engine;
    snapshot.status = status;
    snapshot.persistence = persistence;
    return snapshot;
}

} // namespace

class TestAskViews : public QObject {
    Q_OBJECT

private slots:
    void evidenceOpensTheKthToolCallOfItsTool()
    {
        // Items and calls are paired by counting within one tool: item 2 is the second "quotes",
        // so it takes the second "quotes" call. Item 3 is the third, but there are two such calls,
        // so it finds nothing. Item 4 carries its own output, which is used without any matching.
        const auto items
            = objectsOf({R"({"tool": "quotes"})", R"({"tool": "news"})", R"({"tool": "quotes"})",
                R"({"tool": "quotes"})", R"({"tool": "quotes", "output": 7})"});
        const auto calls = objectsOf({R"({"tool": "quotes", "output": "first"})",
            R"({"tool": "news", "output": "story"})", R"({"tool": "quotes", "output": "second"})"});
        // The output is serialized, so a JSON string keeps its quotation marks and cannot be
        // mistaken for the bare word none, which stands for a missing observation.
        const auto outputOf = [&](qsizetype index) {
            const auto observation = evidenceObservation(items, calls, index);
            return observation
                ? QString::fromStdString(boost::json::serialize(observation->at("output")))
                : QStringLiteral("none");
        };
        QCOMPARE(outputOf(0), QStringLiteral(R"("first")"));
        QCOMPARE(outputOf(1), QStringLiteral(R"("story")"));
        QCOMPARE(outputOf(2), QStringLiteral(R"("second")"));
        QCOMPARE(outputOf(3), QStringLiteral("none"));
        QCOMPARE(outputOf(4), QStringLiteral("7"));
    }

    void evidenceDetails_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("source");
        // In the lines column a bar separates the state line from the unavailable line, and in the
        // source column "-" means no address. The kind comes from the pin's operation before the
        // tool: create_table gives "table" although the tool is "screener".
        QTest::newRow("create op")
            << R"({"label": "Screen", "tool": "screener", "pin": {"operation": {"op": "create_table"}}})"
            << "" << false << "table"
            << "Live evidence metadata · screener"
            << "-";
        // The kind joins the operation with its section. The evidence is marked as saved but has
        // no observation, which the state line must say, and without a tool the source is named as
        // unknown.
        QTest::newRow("stock section op")
            << R"({"pin": {"operation": {"op": "add_stock_sections", "section": "moat"}}})"
            << "" << true << "stock_section:moat"
            << "Saved observation unavailable · Unknown source"
            << "-";
        // The item gives no reason of its own, so the explanation is taken from the observation's
        // output. With no pin operation, the kind falls back to the tool.
        QTest::newRow("unavailable, data reason")
            << R"({"tool": "filings", "status": "unavailable"})"
            << R"({"reason": "Late filing"})" << true << "filings"
            << "Saved observation · filings|Observation unavailable · Late filing"
            << "-";
        // The output's "error" serves where it has no "reason". With neither an operation nor a
        // tool, the kind ends at "compass_evidence".
        QTest::newRow("unavailable, data error")
            << R"({"status": "unavailable"})"
            << R"({"error": "Timed out"})" << true << "compass_evidence"
            << "Saved observation · Unknown source|Observation unavailable · Timed out"
            << "-";
        // An empty reason counts as none, so the fixed sentence appears instead of a line that
        // ends after the separator.
        QTest::newRow("unavailable, no reason")
            << R"({"status": "unavailable", "reason": ""})"
            << "" << false << "compass_evidence"
            << "Live evidence metadata · Unknown source|Observation unavailable · The source "
               "returned no complete structured observation."
            << "-";
        QTest::newRow("https source") << R"({"source_url": "https://example.com/a?b=1"})"
                                      << "" << false << "compass_evidence"
                                      << "Live evidence metadata · Unknown source"
                                      << "https://example.com/a?b=1";
        // Without a source_url on the item, the output's url is used. Plain http is accepted as
        // well as https.
        QTest::newRow("source from the data's url")
            << R"({"tool": "web"})"
            << R"({"url": "http://example.com/x"})" << true << "web"
            << "Saved observation · web"
            << "http://example.com/x";
        // The address is dropped because its scheme is not a web one. The raw string needs the j
        // delimiter, since the text itself contains a closing parenthesis followed by a quotation
        // mark, which would end a plain raw string early.
        QTest::newRow("javascript source") << R"j({"source_url": "javascript:alert(1)"})j"
                                           << "" << false << "compass_evidence"
                                           << "Live evidence metadata · Unknown source"
                                           << "-";
        QTest::newRow("file source") << R"({"source_url": "file:///etc/passwd"})"
                                     << "" << false << "compass_evidence"
                                     << "Live evidence metadata · Unknown source"
                                     << "-";
        // The scheme is accepted but the host between the slashes is empty, so the address is
        // dropped.
        QTest::newRow("no host") << R"({"source_url": "https:///path"})"
                                 << "" << false << "compass_evidence"
                                 << "Live evidence metadata · Unknown source"
                                 << "-";
        // A scheme has to begin with a letter, so the leading dash spoils the address even though
        // a valid one follows it.
        QTest::newRow("option-like") << R"({"source_url": "-https://example.com"})"
                                     << "" << false << "compass_evidence"
                                     << "Live evidence metadata · Unknown source"
                                     << "-";
    }
    void evidenceDetails()
    {
        QFETCH(QString, item);
        QFETCH(QString, output);
        QFETCH(bool, saved);
        QFETCH(QString, kind);
        QFETCH(QString, lines);
        QFETCH(QString, source);
        std::optional<boost::json::object> observation;
        // An empty column stands for no observation at all; parsing it would throw. Other values
        // are wrapped under "output", the key that evidenceObservation's results are read by
        // above.
        if (!output.isEmpty())
            observation
                = boost::json::object {{"output", boost::json::parse(output.toStdString())}};
        const EvidenceDetail detail
            = evidenceDetail(objectOf(item.toUtf8().constData()), observation, saved);
        QCOMPARE(detail.kind, kind);
        // Joins both lines with a bar so that one column also checks that the second line is
        // absent: a row without a bar fails if an unavailable line turns up.
        QString shown = detail.stateLine;
        if (detail.unavailableLine)
            shown += u'|' + *detail.unavailableLine;
        QCOMPARE(shown, lines);
        QCOMPARE(detail.sourceAddress.value_or(QStringLiteral("-")), source);
    }

    void chipsLabelAndOpenTheirDetail()
    {
        QStringList opened;
        QWidget window;
        // The three items cover the label's fallbacks in order: its own label, then the tool name,
        // then the word "Evidence" for an empty item. The openSource callback records the address,
        // so the test can check it without opening anything.
        auto *chips = new CompassEvidenceChips(
            objectsOf({R"({"label": "10-K", "source_url": "https://example.com/k"})",
                R"({"tool": "news"})", R"({})"}),
            {}, false, {.openSource = [&](const QString &address) { opened << address; }}, &window);
        QStringList labels;
        for (const char *name :
            {"ask-evidence-chip-0", "ask-evidence-chip-1", "ask-evidence-chip-2"})
            labels << chips->findChild<QAbstractButton *>(name)->text();
        QCOMPARE(labels, (QStringList {"10-K", "news", "Evidence"}));
        window.resize(700, 500);
        window.show();
        QWidget *dialog = chips->openDetail(0);
        auto *show
            = dialog->findChild<QAbstractButton *>(QStringLiteral("ask-evidence-show-source"));
        // Guards the click below, because findChild gives null when the button does not exist.
        QVERIFY(show);
        show->click();
        QCOMPARE(opened, QStringList {"https://example.com/k"});
        QWidget *other = chips->openDetail(1);
        // This item has no source address, so its detail has to leave the button out.
        QVERIFY(!other->findChild<QAbstractButton *>(QStringLiteral("ask-evidence-show-source")));
    }

    void threadLines_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("persistence");
        QTest::addColumn<QString>("line");
        // Enums travel through the table as ints and are cast back in threadLines. In the row
        // names, engine 0 is called panels and engine 1 compass.
        QTest::newRow("saved") << 0 << int(AskStatus::completed) << int(AskPersistence::saved)
                               << "Saved";
        QTest::newRow("panels stopped")
            << 0 << int(AskStatus::cancelled) << int(AskPersistence::unknown)
            << "Stopped locally · checking server state";
        QTest::newRow("compass stopped") << 1 << int(AskStatus::cancelled)
                                         << int(AskPersistence::notSaved) << "Stopped — not saved";
        QTest::newRow("failed") << 0 << int(AskStatus::failed) << int(AskPersistence::unknown)
                                << "Server status: failed";
    }
    void threadLines()
    {
        QFETCH(int, engine);
        QFETCH(int, status);
        QFETCH(int, persistence);
        QFETCH(QString, line);
        QCOMPARE(askThreadStatusLine(
                     finished(AskEngine(engine), AskStatus(status), AskPersistence(persistence))),
            line);
        // A running answer has no status line. This must hold with the engine unset, as it is in
        // this snapshot.
        AskThreadSnapshot streaming;
        streaming.streaming = true;
        QCOMPARE(askThreadStatusLine(streaming), QString());
    }

    void failureLinesExplainBusyRefusals()
    {
        // The parameter is a by-value auto so that make_exception_ptr stores the concrete type.
        // Taking a common base class instead would slice the object and lose the status and body
        // that the lines are built from.
        const auto linesOf
            = [](auto failure) { return askFailureLines(std::make_exception_ptr(failure)); };
        // A 409 with an empty body is worded as the account limit. When the body has a code and a
        // status, as in the next case, those two are shown instead.
        QCOMPARE(linesOf(ApiResponseFailure(QStringLiteral("Busy."), 409, {})),
            (QStringList {"Busy.", "Busy · account limit · wait or stop an answer"}));
        QCOMPARE(linesOf(ApiResponseFailure(QStringLiteral("Busy."), 409,
                     {{"code", "turn_running"}, {"status", "running"}})),
            (QStringList {"Busy.", "Busy · turn_running · running"}));
        // This failure gets a fixed sentence of its own, and the second line is built from its
        // turn id and attempt number.
        QCOMPARE(linesOf(AskTurnBusy(QStringLiteral("t-1"), QString(), 3)),
            (QStringList {"This research answer is already running. Reload its conversation.",
                "Turn t-1 · attempt 3"}));
        QCOMPARE(linesOf(std::runtime_error("plain")), QStringList {"plain"});
    }

    void liveTextAndRepeatedAnswers()
    {
        AskThreadSnapshot idle;
        const auto messages = objectsOf({R"({"role": "assistant", "content": "Done."})"});
        // The idle snapshot has no text, so the stored partial text is the candidate. "Done." is
        // already the saved answer and gives nothing, which keeps it from appearing twice; "Half"
        // is new and is shown.
        QCOMPARE(askLiveText(idle, messages, objectOf(R"({"partial_text": "Done."})")), QString());
        QCOMPARE(askLiveText(idle, messages, objectOf(R"({"partial_text": "Half"})")),
            QStringLiteral("Half"));
        AskThreadSnapshot live;
        live.text = QStringLiteral("Done.");
        // The same duplicate seen from the other side: a saved answer repeats the live one when
        // their texts match. An idle snapshot has no live text, so nothing is repeated.
        QVERIFY(askRepeatsLiveAnswer(messages.first(), live));
        QVERIFY(!askRepeatsLiveAnswer(messages.first(), idle));
    }

    void streamingThreadShowsStopAndKeysStopIt()
    {
        test::ScriptedAskSource source;
        ManualClock clock;
        AskThreadController controller;
        int stops = 0;
        AskThread view(
            controller, {.heading = QStringLiteral("Why?"), .stop = [&] { ++stops; }}, {}, clock);
        view.resize(480, 600);
        view.show();
        // The call is built straight from the source's opener and does not pass through a
        // transport's start, so empty identifiers are enough here.
        controller.attach(createAskCall(source.opener(),
            PanelAskRequest {
                QString(), QString(), QString(), QStringLiteral("Why?"), false, std::nullopt}));
        source.send(QStringLiteral("tool_use"),
            QStringLiteral(R"({"name": "quotes", "status": "loading", "symbols": ["A", "B"]})"));
        source.send(QStringLiteral("token"), QStringLiteral(R"({"text": "Because"})"));
        auto *stop = view.findChild<QWidget *>(QStringLiteral("ask-thread-stop"));
        QVERIFY(stop->isVisible());
        // The chip joins the name, the status and the symbols, with the symbols separated by
        // commas.
        QCOMPARE(view.findChild<QAbstractButton *>(QStringLiteral("ask-tool-chip-0"))->text(),
            QStringLiteral("quotes · loading · A, B"));
        view.activateWindow();
        // setFocus takes effect just when its window is active, so activation is awaited before
        // the focus is set and the key is sent.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Period, Qt::ControlModifier);
        QCOMPARE(stops, 1);
        // The callback merely counts, so the key press has not ended the stream; the test ends it
        // here itself.
        controller.stop();
        QVERIFY(!stop->isVisible());
        QCOMPARE(view.findChild<StyledText *>(QStringLiteral("ask-thread-status"))->text(),
            QStringLiteral("Stopped locally · checking server state"));
        // Once the answer has stopped, the same key must no longer reach the callback, so the
        // count stays at 1.
        QTest::keyClick(&view, Qt::Key_Period, Qt::ControlModifier);
        QCOMPARE(stops, 1);
    }

    // A follow-up under a long thread: its question, answer and Stop come into view and follow
    // the answer until its turn fills the view; a reader who scrolls away stays where they are.
    void aNewAnswerIsBroughtIntoView()
    {
        // Eight question and answer pairs make the thread taller than the 520 pixel view, so a new
        // turn starts out of sight. The last question has no saved answer, which leaves the live
        // answer to follow it.
        QList<boost::json::object> messages;
        for (int turn = 0; turn < 8; ++turn)
            messages
                << objectOf(R"({"role": "user", "content": "How are orders?"})")
                << objectOf(
                       R"({"role": "assistant", "content": "Orders rose for a third quarter, with backlog up 14% on the year and rates steady since spring."})");
        messages << objectOf(R"({"role": "user", "content": "And the margins?"})");
        test::ScriptedAskSource source;
        ManualClock clock;
        AskThreadController controller;
        AskThread view(controller, {.messages = messages, .stop = [] {}}, {}, clock);
        view.resize(420, 520);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QScrollBar *bar = view.verticalScrollBar();
        // Showing a thread does not scroll it by itself, so any later movement comes from the
        // attached answer.
        QCOMPARE(bar->value(), 0);
        const auto stream = [&](int tokens) {
            for (int token = 0; token < tokens; ++token) {
                source.send(QStringLiteral("token"),
                    QStringLiteral(R"({"text": "Margins held while freight rates fell. "})"));
                // The clock moves by one refresh interval per token and the events are then
                // handled, so each token gets its chance to be drawn. Without the advance, time
                // would stand still and text could wait undrawn.
                clock.advance(ResearchMarkdown::kStreamingRefresh);
                QCoreApplication::processEvents();
            }
        };
        // Gives a part's top edge in viewport coordinates, or -1 if it is hidden. A check for a
        // value above 0 thus fails both for a hidden part and for one scrolled past the top.
        const auto shownAt = [&](const char *name) {
            auto *part = view.findChild<QWidget *>(QString::fromLatin1(name));
            return part->isVisible() ? part->mapTo(view.viewport(), QPoint()).y() : -1;
        };
        controller.attach(createAskCall(source.opener(),
            PanelAskRequest {
                QString(), QString(), QString(), QStringLiteral("Why?"), false, std::nullopt}));
        stream(2);
        QVERIFY(bar->value() > 0);
        // Two tokens leave the turn shorter than the view, so following it means resting at the
        // very bottom, with Stop in sight.
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(shownAt("ask-thread-stop") > 0);
        QVERIFY(shownAt("ask-thread-stop") < view.viewport()->height());

        // Grown past the view: the question stays at its top, the answer below it.
        stream(40);
        QVERIFY(bar->value() < bar->maximum());
        QVERIFY(shownAt("ask-thread-live") > 0);
        // The answer starts less than 160 pixels below the top, and the gap above it is where the
        // question stays.
        QVERIFY(shownAt("ask-thread-live") < 160);

        // triggerAction emits actionTriggered as a reader's own scrolling does, whereas setValue
        // would just change the number. The position is read after the step, and 40 more tokens
        // must not move it.
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        const int readingAt = bar->value();
        stream(40);
        QCOMPARE(bar->value(), readingAt);
    }

    // Not a check: the thread while it streams and once it failed busy, in both palettes.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("ask-thread")) + u'/';
        // Saving an image does not create directories, so the folder has to exist before the first
        // picture is written.
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Declared before the view, so it is destroyed after it and the mode holds for as long
            // as the view exists.
            const test::PictureDisplayMode palette(mode);
            test::ScriptedAskSource source;
            ManualClock clock;
            AskThreadController controller;
            AskThread view(controller,
                {.heading = QStringLiteral("Is freight demand turning up?"),
                    .messages
                    = objectsOf({R"({"role": "user", "content": "Is freight demand turning up?"})",
                        R"({"role": "assistant", "id": "m1", "content": "**Yes.** Orders at [[stock:ALPN]] rose.", "evidence": [{"label": "Orders", "status": "available", "tool": "financials"}, {"label": "Filing", "status": "unavailable"}], "tool_calls": []})"}),
                    .scopeLabel = QStringLiteral("This panel"),
                    .stop = [] {},
                    .retry = [] {}},
                {}, clock);
            view.resize(460, 640);
            view.show();
            controller.attach(createAskCall(source.opener(),
                PanelAskRequest {
                    QString(), QString(), QString(), QStringLiteral("Why?"), false, std::nullopt}));
            // One event of each kind is sent, so a single picture shows the thinking line, both
            // tool states, live evidence and formatted text together.
            source.send(QStringLiteral("thinking"),
                QStringLiteral(R"({"message": "Reading order reports"})"));
            source.send(QStringLiteral("tool_use"),
                QStringLiteral(R"({"name": "financials", "status": "done", "symbols": ["ALPN"]})"));
            source.send(QStringLiteral("tool_use"),
                QStringLiteral(R"({"name": "filings", "status": "loading"})"));
            source.send(QStringLiteral("evidence"),
                QStringLiteral(R"({"label": "Rates", "status": "available"})"));
            source.send(QStringLiteral("token"),
                QStringLiteral(R"({"text": "Freight rates have **held** since spring."})"));
            clock.advance(Millis(500));
            // Handling one event may post another, such as a layout request after a text change,
            // so several rounds run before the picture is taken.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            QVERIFY(view.grab().save(
                folder + QStringLiteral("streaming-%1.png").arg(displayModeName(mode))));
            // The inputs are replaced as a whole: messages is not named here and returns to its
            // default. The 409 has an empty body, the case that failureLinesExplainBusyRefusals
            // expects to be worded as the account limit.
            view.setInputs({.heading = QStringLiteral("Is freight demand turning up?"),
                .failure = std::make_exception_ptr(ApiResponseFailure(
                    QStringLiteral("Another answer is running for this widget."), 409, {})),
                .scopeLabel = QStringLiteral("This panel"),
                .stop = [] {},
                .retry = [] {}});
            controller.stop();
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            // Waits in real time with the event loop running, because advancing the ManualClock
            // does not move Qt's own timers.
            QTest::qWait(100);
            QVERIFY(view.grab().save(
                folder + QStringLiteral("busy-%1.png").arg(displayModeName(mode))));
        }
    }
};

ORVEX_TEST_MAIN(TestAskViews)
#include "tst_ask_views.moc"
