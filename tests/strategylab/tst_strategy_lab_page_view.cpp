/*
 * Checks what the lab page shows without opening a window: sentences for outcomes, the status
 * card, the plan's shown state, and the geometry and painting of the equity curve. Runs are parsed
 * from small JSON texts and failures are built by hand, so each row states the whole input behind
 * a result. The chart tests first work out a scale from a curve and then map dates and values
 * through it to positions with y growing downwards. The last test paints into an image and reads
 * single pixels.
 */
#include "app/core/api_failure.h"
#include "app/strategylab/page/strategy_lab_chart_geometry.h"
#include "app/strategylab/page/strategy_lab_sentences.h"
#include "app/strategylab/page/strategy_lab_status_card.h"
#include "app/ui/palette.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QPainter>

using namespace orvex;

namespace {

// The text must describe a run that fromJson accepts, since the result is dereferenced without a
// check.
StrategyLabRun viewRun(const char *json)
{
    const boost::json::value value = boost::json::parse(json);
    return *StrategyLabRun::fromJson(&value);
}

// The default code has no meaning to the sentence functions, so the status decides the wording
// unless a row passes a code such as "csrf".
std::exception_ptr viewFailure(int status, const char *code = "x", const char *message = "Busy.")
{
    return std::make_exception_ptr(
        ApiFailure(QString::fromLatin1(message), status, QString::fromLatin1(code)));
}

StrategyLabEquitySeries viewSeries(const QString &name, const QList<QPair<QDate, double>> &points)
{
    return {name, points};
}

} // namespace

class StrategyLabPageViewTest : public QObject {
    Q_OBJECT
private slots:
    void sentencesByOutcome_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // The temporary byte array lives until viewRun returns, so the pointer from constData()
        // stays valid throughout the parse.
        const auto run = [](const char *status) {
            return viewRun(
                QStringLiteral(R"({"id": "r7", "status": "%1"})").arg(status).toUtf8().constData());
        };
        // The sentences are worked out here while the table is filled, and the test slot merely
        // compares two strings. A mistake in one of these functions therefore shows as a mismatch
        // in its own row.
        QTest::newRow("cancel of a succeeded run") << strategyLabCancelNotice(
            run("succeeded")) << "Run r7 already finished (Succeeded), so it was not cancelled.";
        QTest::newRow("cancel while cancelling") << strategyLabCancelNotice(
            run("cancelling")) << "Run r7 is cancelling. Its backtest is stopping.";
        QTest::newRow("cancelled") << strategyLabCancelNotice(run("cancelled"))
                                   << "Run r7 was cancelled. No backtest will run.";
        // The run is queued, but the true flag says it is gone, and that takes precedence over any
        // wording by status.
        QTest::newRow("gone wins") << strategyLabConfirmationSentence(run("queued"), true)
                                   << "This run is no longer available.";
        QTest::newRow("confirmed") << strategyLabConfirmationSentence(run("running"), false)
                                   << "This run was already confirmed (Running).";
        // A status the app knows is shown as a label in brackets. An unknown one, as in the next
        // row, has its underscore turned into a space and is set into the sentence.
        QTest::newRow("refused") << strategyLabConfirmationSentence(run("compile_failed"), false)
                                 << "This run cannot be confirmed (Compile Failed).";
        QTest::newRow("other") << strategyLabConfirmationSentence(run("on_hold"), false)
                               << "This run is on hold.";
        // The same 409 reads differently for each action: here there is no suggestion to run, for
        // a compile it is the server's message, and for a plan start the backtest has not
        // succeeded yet.
        QTest::newRow("closest 409") << strategyLabRunClosestFailureMessage(viewFailure(409))
                                     << "This refusal has no suggested strategy to run. Edit the "
                                        "prompt and compile it again.";
        QTest::newRow("closest csrf")
            << strategyLabRunClosestFailureMessage(viewFailure(403, "csrf"))
            << "The session security check expired, so nothing ran. "
               "Select Run this instead to try again.";
        QTest::newRow("compile 500") << strategyLabCompileFailureMessage(viewFailure(500))
                                     << "Strategy Lab could not compile this prompt (500). Busy.";
        QTest::newRow("compile 409 has no sentence of its own")
            << strategyLabCompileFailureMessage(viewFailure(409)) << "Busy.";
        QTest::newRow("plan start 409") << strategyLabPlanStartFailureMessage(viewFailure(409))
                                        << "A trading plan can be generated once the backtest has "
                                           "succeeded.";
        QTest::newRow("plan start 503") << strategyLabPlanStartFailureMessage(
            viewFailure(503)) << "Strategy Lab could not start the trading plan (503). Busy.";
        QTest::newRow("download 404") << strategyLabDownloadFailureMessage(viewFailure(404))
                                      << "The trade ledger for this run is not available.";
        // Unlike the compile and plan sentences, a download failure with a 500 gets no opening and
        // no status, just the message.
        QTest::newRow("download 500 as sent")
            << strategyLabDownloadFailureMessage(viewFailure(500)) << "Busy.";
        QTest::newRow("write error") << strategyLabDownloadFailureMessage(
            std::make_exception_ptr(std::runtime_error("Disk full")))
                                     << "The trades could not be saved. Disk full";
    }
    void sentencesByOutcome()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void runClosestFinalOnlyForStatusesARetryCannotMend()
    {
        // With these statuses another try would meet the same refusal. A 403, a 500 or an error
        // without a status may pass, so those leave the choice open.
        for (int status : {404, 409, 422})
            QVERIFY(strategyLabRunClosestFinal(viewFailure(status)));
        for (int status : {403, 500})
            QVERIFY(!strategyLabRunClosestFinal(viewFailure(status)));
        QVERIFY(
            !strategyLabRunClosestFinal(std::make_exception_ptr(std::runtime_error("offline"))));
    }

    void statusCardProgress_data()
    {
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<double>("bar");
        // The bar is the share of completed items, here 3 / 4 = 0.75. A value of -1.0 in this
        // column stands for a card without a bar.
        QTest::newRow("three of four") << R"({"completed": 3, "total": 4})"
                                       << "3 of 4 work items complete." << 0.75;
        // A total of zero gives no share to work out, so the bar is left off while the sentence
        // still shows the counts.
        QTest::newRow("total 0: no bar") << R"({"completed": 0, "total": 0})"
                                         << "0 of 0 work items complete." << -1.0;
        // 7 / 5 would be 1.4, so the bar stops at 1.0, while the sentence keeps the counts as they
        // were sent.
        QTest::newRow("over the total: full") << R"({"completed": 7, "total": 5})"
                                              << "7 of 5 work items complete." << 1.0;
        // Without a completed count there is neither a progress sentence nor a bar, even though a
        // total and a message are present.
        QTest::newRow("no completed count") << R"({"total": 5, "message": "Warming up."})"
                                            << "" << -1.0;
    }
    void statusCardProgress()
    {
        QFETCH(QString, progress);
        QFETCH(QString, sentence);
        QFETCH(double, bar);
        // The row's text is inserted as a JSON object, not as a quoted string, so it must be valid
        // JSON by itself.
        const StrategyLabRun run
            = viewRun(QStringLiteral(R"({"id": "r1", "status": "running", "progress_json": %1})")
                          .arg(progress)
                          .toUtf8()
                          .constData());
        const StrategyLabStatusCard card = strategyLabStatusCard(run, false);
        QCOMPARE(card.title, QStringLiteral("Backtest running"));
        // Stays empty when no paragraph has the progress key, which is what the row without a
        // completed count expects.
        QString shown;
        for (const StrategyLabParagraph &paragraph : card.body) {
            if (paragraph.key == u"strategy-lab-run-progress")
                shown = paragraph.text;
        }
        QCOMPARE(shown, sentence);
        QCOMPARE(card.progress.value_or(-1.0), bar);
        QVERIFY(card.polled);
        QCOMPARE(card.action, StrategyLabRunAction::cancel);
    }

    void statusCardByStatus_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstLine");
        // The action is kept as an int, so the enum needs no metatype of its own to be a column.
        QTest::addColumn<int>("action");
        // A reason made up of spaces counts as missing, so the general line is shown instead of an
        // empty one.
        QTest::newRow("failed, blank reason")
            << R"({"id": "r1", "status": "failed", "error_message": "  "})"
            << "Backtest failed"
            << "The backtest could not be completed." << int(StrategyLabRunAction::tryAnother);
        // The card offers the download even though there is no report, because the trade ledger is
        // a separate request.
        QTest::newRow("succeeded without report")
            << R"({"id": "r1", "status": "succeeded"})"
            << "Backtest complete"
            << "The report is unavailable right now. You can still download the trade ledger."
            << int(StrategyLabRunAction::download);
        QTest::newRow("cancelling has no action")
            << R"({"id": "r1", "status": "cancelling"})"
            << "Cancellation requested"
            << "The worker is stopping the active backtest safely."
            << int(StrategyLabRunAction::none);
        // A status the app does not know still gives a readable card: the title uses its words,
        // the line its label, and no action is offered.
        QTest::newRow("unknown") << R"({"id": "r1", "status": "on_hold"})"
                                 << "Run on hold"
                                 << "This run has no backtest to show (On Hold)."
                                 << int(StrategyLabRunAction::none);
    }
    void statusCardByStatus()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(QString, firstLine);
        QFETCH(int, action);
        const StrategyLabStatusCard card = strategyLabStatusCard(viewRun(json.toUtf8()), false);
        QCOMPARE(card.title, title);
        QCOMPARE(card.body.first().text, firstLine);
        QCOMPARE(int(card.action), action);
    }

    void planShownStatusAndReason()
    {
        StrategyLabPlanState state;
        // The status says succeeded but no plan is set, so there is nothing to show and the state
        // is presented as failed.
        state.status = QStringLiteral("succeeded");
        QCOMPARE(strategyLabPlanShownStatus(state), QStringLiteral("failed"));
        QCOMPARE(strategyLabPlanFailureReason(state),
            QStringLiteral("The stored trading plan could not be displayed safely."));
        state.errorMessage = QStringLiteral("   ");
        QCOMPARE(strategyLabPlanFailureReason(state),
            QStringLiteral("The stored trading plan could not be displayed safely."));
        state.errorMessage = QStringLiteral("  Writer  timed out. ");
        // A reason with any text in it is returned exactly as stored, inner and outer spaces
        // included. Blank text, as above, falls back to the general sentence.
        QCOMPARE(strategyLabPlanFailureReason(state), *state.errorMessage);
    }

    void onePointMapsToTheBottomLeft()
    {
        // Both points share one day and one value, so each span would be zero. The scale raises
        // them to 1 day and 1.0, which keeps the mapping from dividing by zero.
        StrategyLabEquityCurve curve {true, QDate(2024, 1, 2),
            {viewSeries("Strategy", {{QDate(2024, 1, 2), 100.0}, {QDate(2024, 1, 2), 100.0}})}};
        const auto scale = strategyLabChartScale(curve);
        QVERIFY(scale);
        QCOMPARE(scale->daySpan, 1);
        QCOMPARE(scale->valueSpan, 1.0);
        // The value equals the lowest one, so it lands on the bottom edge: y is the full height of
        // 240, as y grows downwards.
        QCOMPARE(
            strategyLabChartPoint(*scale, QDate(2024, 1, 2), 100.0, {400, 240}), QPointF(0, 240));
        QCOMPARE(strategyLabHoldoutX(curve, *scale, 400), 0.0);
        QCOMPARE(strategyLabCurveRangeText(curve), QStringLiteral("Range $100.00 to $100.00"));
    }

    void holdoutOutsideTheRangeDrawsNoLine()
    {
        StrategyLabEquityCurve curve {true, std::nullopt,
            {viewSeries("Strategy", {{QDate(2020, 1, 1), 1.0}, {QDate(2020, 1, 11), 2.0}})}};
        // The scale depends on the series and not on the holdout date, so one scale serves all the
        // dates tried below.
        const auto scale = *strategyLabChartScale(curve);
        // The series runs from 1 to 11 January, and these dates lie one day outside it at either
        // end.
        for (const QDate holdout : {QDate(2019, 12, 31), QDate(2020, 1, 12)}) {
            curve.holdoutStart = holdout;
            QCOMPARE(strategyLabHoldoutX(curve, scale, 100), std::nullopt);
        }
        // The last day still counts as inside. Ten days across a width of 100 make 10 a day, so 11
        // January maps to 100 and 6 January to 50.
        curve.holdoutStart = QDate(2020, 1, 11);
        QCOMPARE(strategyLabHoldoutX(curve, scale, 100), 100.0);
        curve.holdoutStart = QDate(2020, 1, 6);
        QCOMPARE(strategyLabHoldoutX(curve, scale, 100), 50.0);
    }

    void rangeSpansEverySeries()
    {
        // Both extremes come from the second series, in value as well as in date, so a range taken
        // from the strategy alone would fail. The empty series must add nothing to either.
        const StrategyLabEquityCurve curve {true, std::nullopt,
            {viewSeries("Strategy", {{QDate(2020, 1, 1), 10000.0}, {QDate(2020, 2, 1), 11000.0}}),
                viewSeries("Index", {{QDate(2019, 12, 1), 9850.0}, {QDate(2020, 3, 1), 12400.5}}),
                viewSeries("Empty", {})}};
        QCOMPARE(strategyLabCurveRangeText(curve), QStringLiteral("Range $9,850.00 to $12,400.50"));
        const auto scale = *strategyLabChartScale(curve);
        // 1 December 2019 to 1 March 2020 is 31 + 31 + 29 = 91 days, so a width of 91 gives one
        // unit a day. The first day with the highest value is the top left corner.
        QCOMPARE(
            strategyLabChartPoint(scale, QDate(2019, 12, 1), 12400.5, {91, 100}), QPointF(0, 0));
        // With no series there are no points to take a range from, so there is no scale and
        // callers have to check for that.
        QVERIFY(!strategyLabChartScale(StrategyLabEquityCurve {true, std::nullopt, {}}));
    }

    void laterSeriesAreMutedAndTheStrategyIsOnTop()
    {
        // Addresses are compared, so this checks which palette entry is picked and not merely that
        // two colours look alike. From index 4 on, every index tried gives the muted one.
        QVERIFY(strategyLabSeriesColor(0) == &accent);
        QVERIFY(strategyLabSeriesColor(3) == &negative);
        QVERIFY(strategyLabSeriesColor(4) == &muted);
        QVERIFY(strategyLabSeriesColor(9) == &muted);

        // Two series along the middle over a third: the strategy's colour is the one on top.
        const QList<QPair<QDate, double>> middle {
            {QDate(2020, 1, 1), 1.0}, {QDate(2020, 1, 3), 1.0}};
        // The third series is there to stretch the values to 0 through 2. That puts the flat lines
        // at 1.0 halfway up; without it they would lie on the bottom edge.
        const StrategyLabEquityCurve curve {true, std::nullopt,
            {viewSeries("Strategy", middle), viewSeries("Index", middle),
                viewSeries("Range", {{QDate(2020, 1, 1), 0.0}, {QDate(2020, 1, 3), 2.0}})}};
        // Half of the height of 21 is 10.5, which falls in pixel row 10, the row read below.
        QImage image(40, 21, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The series colours are given in the order of the series. The other two colours are
        // white, so whatever they paint cannot be told from the background.
        paintStrategyLabEquityCurve(painter, curve,
            {{QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green)}, QColor(Qt::white),
                QColor(Qt::white)},
            image.size());
        // Painting is ended before the pixels are read, so the image holds the finished drawing.
        painter.end();
        // All three lines cross here, as the rising one also passes the middle at half width. Red
        // on top means the first series is painted last.
        QCOMPARE(image.pixelColor(20, 10), QColor(Qt::red));
        // No line passes this high at half width, so the pixel keeps the background colour.
        QCOMPARE(image.pixelColor(20, 2), QColor(Qt::white));
    }
};

ORVEX_TEST_MAIN(StrategyLabPageViewTest)
#include "tst_strategy_lab_page_view.moc"
