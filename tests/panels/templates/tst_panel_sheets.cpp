/*
 * Tests the new-panel draft, the sheet built around it and the sheet that adds an analysis. The
 * draft cases run on a ManualClock, so the typing pause and the search delay pass only when a test
 * advances the clock, and the order of events is exact. Typed text goes into the draft, becomes
 * companies through separators or Return, and ends as a recipe once creation is allowed. The sheet
 * cases find widgets by object name, click them and compare the resulting operations as compact
 * JSON.
 */
#include "app/panels/templates/add_analysis_sheet.h"
#include "app/panels/templates/new_panel_draft.h"
#include "app/panels/templates/new_panel_sheet.h"
#include "app/ui/kit_text_field.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace orvex;

namespace {

// A ticker search that answers after 100 ms of the manual clock with one match per query, or
// fails for the query "down".
QCoro::Task<QList<PanelTickerMatch>> slowSheetSearch(
    Clock &clock, QStringList &asked, QString query)
{
    // Recorded before the sleep, so asked shows when a search started, even if its answer is later
    // dropped. The clock and the list are held by reference and must outlive the task; the query
    // is taken by value because it is used after the suspension.
    asked.append(query);
    co_await clock.sleep(Millis(100));
    if (query == u"down")
        throw std::runtime_error("search failed");
    co_return QList<PanelTickerMatch> {{query.toUpper(), QStringLiteral("Match"), "stock"}};
}

// The draft's search uses clock and asked, so they are declared before it: members are built in
// this order and destroyed in reverse.
struct SheetFixture {
    ManualClock clock;
    QStringList asked;
    NewPanelDraft draft {clock,
        [this](QString query) { return slowSheetSearch(clock, asked, std::move(query)); },
        PanelTemplateKind::compare};

    // Two separate steps: 250 ms ends the typing pause and starts the search, whose own 100 ms
    // begin only then.
    void typeAndSettle(const QString &text)
    {
        draft.type(text);
        clock.advance(Millis(250));
        clock.advance(Millis(100));
    }
};

QList<PanelTickerMatch> sheetMatches(const QStringList &symbols)
{
    QList<PanelTickerMatch> matches;
    for (const QString &symbol : symbols)
        matches.append({symbol, QStringLiteral("Name"), QStringLiteral("stock")});
    return matches;
}

} // namespace

class PanelSheetsTest : public QObject {
    Q_OBJECT
private slots:
    void pastedListsBecomeCompanies()
    {
        SheetFixture f;
        // A separator completes the ticker before it. The last piece has none after it, so it
        // stays in the input and is the only one searched for.
        f.draft.type(QStringLiteral("aapl, msft; nvda"));
        QCOMPARE(f.draft.companies(), QStringList({"AAPL", "MSFT"}));
        QCOMPARE(f.draft.input().trimmed(), QStringLiteral("nvda"));
        // Tests the edge of the pause: nothing is asked at 249 ms, and the search starts at 250.
        f.clock.advance(Millis(249));
        QVERIFY(f.asked.isEmpty());
        f.clock.advance(Millis(1));
        QCOMPARE(f.asked, QStringList {"nvda"});
        QVERIFY(f.draft.searching());
        f.clock.advance(Millis(100));
        QCOMPARE(f.draft.shownMatches().size(), 1);
        QCOMPARE(f.draft.compareNote(), QStringLiteral("Press Return to add the top result."));
    }

    void returnTakesAMatchOrTheTypedTickers_data()
    {
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("companies");
        // "zz" equals neither symbol, so the first match wins over the typed text.
        QTest::newRow("first match over the text")
            << QStringList {"AAPL", "AMZN"} << "zz" << QStringList {"AAPL"};
        // The text is normalised to AMZN before it is compared, and an equal match beats the one
        // listed first.
        QTest::newRow("the match equal to the text")
            << QStringList {"AAPL", "AMZN"} << "$amzn" << QStringList {"AMZN"};
        QTest::newRow("no matches: every piece")
            << QStringList {} << "aapl msft" << QStringList {"AAPL", "MSFT"};
        // Twelve characters is the longest typed ticker accepted; the next row goes one over and
        // adds nothing.
        QTest::newRow("twelve characters")
            << QStringList {} << "ABCDEFGHIJKL" << QStringList {"ABCDEFGHIJKL"};
        QTest::newRow("thirteen characters") << QStringList {} << "ABCDEFGHIJKLM" << QStringList {};
        // Pieces are judged one by one, so the two bad ones do not stop BRK.B. A dot is refused
        // only at the start.
        QTest::newRow("leading dot or dash")
            << QStringList {} << ".A -B BRK.B" << QStringList {"BRK.B"};
    }
    void returnTakesAMatchOrTheTypedTickers()
    {
        QFETCH(QStringList, matches);
        QFETCH(QString, input);
        QFETCH(QStringList, companies);
        ManualClock clock;
        const QList<PanelTickerMatch> answer = sheetMatches(matches);
        NewPanelDraft draft(
            clock, [answer](QString) -> QCoro::Task<QList<PanelTickerMatch>> { co_return answer; },
            PanelTemplateKind::compare);
        draft.type(input);
        clock.advance(Millis(250));
        // Gives the event loop a turn before Return is simulated, so that work queued by the
        // search can finish.
        QTest::qWait(0);
        draft.submitInput();
        QCOMPARE(draft.companies(), companies);
        // The input is cleared even in the row where the text was refused.
        QCOMPARE(draft.input(), QString());
    }

    void oneCompanyNeedsItsPeers()
    {
        SheetFixture f;
        // Return on an empty input adds nothing: ALPN is still the only company afterwards.
        f.draft.submitInput();
        f.draft.type(QStringLiteral("alpn"));
        // The clock has not moved, so there are no matches yet and the typed text itself is taken.
        f.draft.submitInput();
        QVERIFY(!f.draft.canCreate());
        QCOMPARE(
            f.draft.compareNote(), QStringLiteral("Add a second company, or include its peers."));
        QCOMPARE(f.draft.peersTitle(), QStringLiteral("Also add the peers of ALPN"));
        f.draft.setIncludePeers(true);
        QVERIFY(f.draft.canCreate());
        QCOMPARE(QString::fromStdString(compactJson(*f.draft.create())),
            QString::fromStdString(compactJson(compareTemplate({"ALPN"}, QStringLiteral("ALPN")))));
        // Removing the only company also switches the peers off, and they cannot be switched on
        // again while the list is empty, since there is no company to take peers from.
        f.draft.removeCompany(QStringLiteral("ALPN"));
        QVERIFY(!f.draft.includePeers());
        f.draft.setIncludePeers(true);
        QVERIFY(!f.draft.includePeers());
    }

    void theEleventhCompanyIsRefusedWithANote()
    {
        SheetFixture f;
        // The trailing comma completes A11, so an eleventh company really is tried; without it the
        // text would just stay in the input.
        f.draft.type(QStringLiteral("A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,A11,"));
        QCOMPARE(f.draft.companies().size(), 10);
        QVERIFY(f.draft.limitReached());
        QCOMPARE(f.draft.compareNote(), QStringLiteral("A comparison holds up to 10 companies."));
        f.draft.removeCompany(QStringLiteral("A3"));
        QVERIFY(!f.draft.limitReached());
        QCOMPARE(f.draft.compareNote(), QStringLiteral("Up to 10 companies."));
    }

    void staleSearchAnswersAreDropped()
    {
        SheetFixture f;
        f.draft.type(QStringLiteral("ab"));
        f.clock.advance(Millis(250));
        // The answer for "ab" is due at 350 ms, when "abc" is already typed. The search for "abc"
        // starts at 500 ms and answers at 600, and only that result may be shown.
        f.draft.type(QStringLiteral("abc"));
        f.clock.advance(Millis(250));
        f.clock.advance(Millis(100));
        QCOMPARE(f.asked, QStringList({"ab", "abc"}));
        QCOMPARE(f.draft.shownMatches().first().symbol, QStringLiteral("ABC"));

        f.draft.type(QStringLiteral("xyz"));
        f.clock.advance(Millis(250));
        // Cleared while the search for "xyz" is still running, so its answer arrives with nothing
        // to belong to and must not bring matches back.
        f.draft.clearInput();
        f.clock.advance(Millis(100));
        QVERIFY(f.draft.shownMatches().isEmpty());
        QVERIFY(!f.draft.searching());

        f.typeAndSettle(QStringLiteral("down"));
        QCOMPARE(f.draft.searchError(),
            QStringLiteral("Search is unavailable right now. Type the ticker and press Return."));
        // A failed search does not block entry: the typed ticker is still taken.
        f.draft.submitInput();
        QCOMPARE(f.draft.companies(), QStringList {"DOWN"});
    }

    void theSheetCreatesWhatItShows()
    {
        ManualClock clock;
        const auto noSearch = [](QString) -> QCoro::Task<QList<PanelTickerMatch>> { co_return {}; };
        NewPanelSheet screen(clock, noSearch, PanelTemplateKind::screen);
        screen.findChild<QAbstractButton *>(QStringLiteral("new-panel-create"))->click();
        QCOMPARE(QString::fromStdString(compactJson(**screen.result())),
            QString::fromStdString(compactJson(screenTemplate(defaultScreenPreset()))));

        NewPanelSheet sheet(clock, noSearch, PanelTemplateKind::screen);
        sheet.findChild<QAbstractButton *>(QStringLiteral("new-panel-kind-compare"))->click();
        auto *create = sheet.findChild<QAbstractButton *>(QStringLiteral("new-panel-create"));
        QVERIFY(!create->isEnabled());
        sheet.tickerInput()->setText(QStringLiteral("alpn"));
        // QLineEdit::setText() does not emit textEdited, which stands for typing by the user, so
        // the signal is sent by hand.
        emit sheet.tickerInput()->textEdited(QStringLiteral("alpn"));
        emit sheet.tickerInput()->returnPressed();
        QVERIFY(sheet.findChild<QWidget *>(QStringLiteral("new-panel-chip-ALPN")));
        // One company without its peers is not enough for a comparison, the same rule as in
        // oneCompanyNeedsItsPeers().
        QVERIFY(!create->isEnabled());
        // Changing the kind drops the comparison's requirements, and the ALPN chip leaves no trace
        // in the created recipe.
        sheet.findChild<QAbstractButton *>(QStringLiteral("new-panel-kind-blank"))->click();
        QVERIFY(create->isEnabled());
        create->click();
        QCOMPARE(QString::fromStdString(compactJson(**sheet.result())),
            QStringLiteral(R"([{"op":"create_tab"}])"));
    }

    void analysisTickersFollowTheirPattern_data()
    {
        QTest::addColumn<QString>("ticker");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dollar and dot") << "$brk.b" << true;
        QTest::newRow("dash") << "BRK-B" << true;
        QTest::newRow("blank inside") << "brk b" << false;
        // The limit here is 32 characters, not the 12 that apply to tickers typed into a new panel
        // draft.
        QTest::newRow("32 characters") << QString(32, u'A') << true;
        QTest::newRow("33 characters") << QString(33, u'A') << false;
    }
    void analysisTickersFollowTheirPattern()
    {
        QFETCH(QString, ticker);
        QFETCH(bool, valid);
        QCOMPARE(isAnalysisTicker(ticker), valid);
    }

    void theAnalysisSheetAddsOneOperation()
    {
        AddAnalysisSheet sheet({{"working_capital", "Earnings quality & working capital"},
            {"call_digest", "Call digest"}});
        // The first entry is selected from the start, without a click.
        QCOMPARE(sheet.selectedKind(), QStringLiteral("working_capital"));
        auto *ticker = sheet.findChild<KitTextField *>(QStringLiteral("analysis-ticker"));
        ticker->setText(QStringLiteral("brk b"));
        sheet.add();
        QCOMPARE(ticker->error(), QStringLiteral("Enter one ticker, such as AAPL."));
        // The outer value can be read at any time; the inner one stays empty after a refused add,
        // so the same sheet can be corrected and used again below.
        QVERIFY(!*sheet.result());
        sheet.findChild<QAbstractButton *>(QStringLiteral("analysis-option-call_digest"))->click();
        ticker->setText(QStringLiteral(" $alpn "));
        sheet.add();
        QCOMPARE(QString::fromStdString(compactJson(**sheet.result())),
            QStringLiteral(R"([{"op":"create_call_digest","widget":{"symbol":"ALPN"}}])"));

        // With no analyses to offer, the sheet shows a placeholder and keeps its confirm button
        // disabled.
        AddAnalysisSheet none({});
        QVERIFY(none.findChild<QWidget *>(QStringLiteral("analysis-none")));
        QVERIFY(!none.findChild<QAbstractButton *>(QStringLiteral("panel-add-analysis-confirm"))
                     ->isEnabled());
    }
};

ORVEX_TEST_MAIN(PanelSheetsTest)
#include "tst_panel_sheets.moc"
