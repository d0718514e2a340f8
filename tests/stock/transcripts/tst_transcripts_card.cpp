/*
 * Drives the transcripts card and its dialog as a user would, through named widgets, against a
 * scripted or sample backend. The card loads a list of calls, filters it by year and opens a
 * dialog for one call, either on a click or on a request from the page's focus feed. The dialog's
 * controller ties together its text, search, speaker pills and copy button. Replies arrive through
 * the event loop, so tests wait with QTRY macros, while timed effects are moved on by the
 * fixture's clock.
 */
#include "app/stock/page/detail_screen.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_focus_feed.h"
#include "app/stock/transcripts/transcript_chip.h"
#include "app/stock/transcripts/transcript_dialog.h"
#include "app/stock/transcripts/transcript_dialog_controller.h"
#include "app/stock/transcripts/transcript_reader.h"
#include "app/stock/transcripts/transcript_search_strip.h"
#include "app/stock/transcripts/transcript_text.h"
#include "app/stock/transcripts/transcripts_card.h"
#include "app/stock/transcripts/transcripts_card_controller.h"
#include "app/ui/app_theme.h"
#include "app/ui/display_mode.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

using namespace orvex;
using namespace orvex::test;

namespace {

// A window holding the card of one company, with the page's focus feed.
struct TranscriptsCardWindow {
    // The order matters: fixture and feed are declared before window, so they are destroyed after
    // it. The card inside the window refers to both and would otherwise outlive them.
    EndpointFixture fixture;
    StockFocusFeed feed;
    QWidget window;
    // Not owned through this pointer: the card becomes a child of window when it is put into the
    // layout.
    TranscriptsCard *card = nullptr;

    explicit TranscriptsCardWindow(
        const QString &symbol, bool withRequest = false, StockFocusRequest request = {})
    {
        window.resize(1240, 860);
        // Set before the card exists, so the card meets a request that is already waiting. Later
        // requests go through feed directly.
        if (withRequest)
            feed.setRequest(request);
        auto *column = new QVBoxLayout(&window);
        card = new TranscriptsCard({.api = *fixture.api, .focus = &feed}, symbol);
        column->addWidget(card, 0, Qt::AlignTop);
        window.show();
    }
    TranscriptsCardController &c() const { return card->controller(); }
    // openDialog() gives the overlay, and the transcript dialog is looked up inside it. The result
    // is null while nothing is open, which lets callers poll it with QTRY_VERIFY.
    TranscriptDetailDialog *dialog() const
    {
        return card->openDialog() ? card->openDialog()->findChild<TranscriptDetailDialog *>()
                                  : nullptr;
    }
    // Searches all descendants by object name and type. Null means the widget isn't there, and
    // several tests rely on that to show that something is absent.
    template<typename T = QWidget>
    T *part(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
};

QString chipTexts(const QWidget &window)
{
    QStringList texts;
    // A chip that does not exist is left out, so a card without the year filter gives an empty
    // text.
    for (const QString key : {"transcripts-year-all", "transcripts-year-2026",
             "transcripts-year-2025", "transcripts-year-2024"}) {
        if (auto *chip = window.findChild<QAbstractButton *>(key))
            texts.append(chip->text());
    }
    return texts.join(u'|');
}

// The item carries its own content, so a dialog made from it can show a reader at once, without a
// reply from the backend.
TranscriptItem inlineItem(const QString &content)
{
    return TranscriptItem::fromJson(boost::json::object {{"year", 2025}, {"quarter", 3},
        {"transcript_date", "2025-10-28"}, {"content", content.toStdString()}});
}

// Five "guidance" hits over four blocks, and Jane Doe speaking twice.
const QString kFiveHits
    = QStringLiteral("## Guidance\n"
                     "<span class=\"speaker-name\">Jane Doe:</span> Our guidance holds.\n"
                     "**John Roe:** Guidance, GUIDANCE.\n"
                     "<span class=\"speaker-name\">Jane Doe:</span> No change to guidance.");

} // namespace

class TranscriptsCardTest : public QObject {
    Q_OBJECT
private slots:
    void badgeAndYearChips_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("chips");
        // The chips for single years add up to the total: 3 + 4 + 1 = 8.
        QTest::newRow("three years") << "ALPN"
                                     << "8 calls"
                                     << "All Years (8)|2026 (3)|2025 (4)|2024 (1)";
        // With a single year there is nothing to filter, so the whole filter row is missing, not
        // just its chips.
        QTest::newRow("one year has no chips") << "HLXS"
                                               << "3 calls"
                                               << "";
        QTest::newRow("served under the singular root")
            << "RVRS"
            << "8 calls"
            << "All Years (8)|2026 (3)|2025 (4)|2024 (1)";
    }
    void badgeAndYearChips()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, badge);
        QFETCH(QString, chips);
        TranscriptsCardWindow w(symbol);
        // The list comes in later than the window, and the badge and chips are read only once it
        // is there.
        QTRY_VERIFY(w.c().data().has_value());
        QCOMPARE(w.part<QAbstractButton>("transcripts-count-badge")->text(), badge);
        QCOMPARE(chipTexts(w.window), chips);
        QCOMPARE(bool(w.part("transcripts-year-filter")), !chips.isEmpty());
        QVERIFY(w.part("read-transcript-2026-3"));
    }

    void aYearFiltersRowsButNotTheBadge()
    {
        TranscriptsCardWindow w("ALPN");
        QTRY_VERIFY(w.c().data().has_value());
        w.part<QAbstractButton>("transcripts-year-2025")->click();
        // Rows are rebuilt after the click, not necessarily during it, so the test waits for the
        // 2026 row to go before it looks at the others.
        QTRY_VERIFY(!w.part("transcript-item-2026-3"));
        QVERIFY(w.part("transcript-item-2025-1"));
        // The filter leaves the four calls of 2025, while the badge goes on counting all eight.
        QCOMPARE(w.c().shownItems().size(), 4);
        QCOMPARE(w.part<QAbstractButton>("transcripts-count-badge")->text(), "8 calls");
        QVERIFY(w.part<FramedChip>("transcripts-year-2025")->isActive());
        QVERIFY(!w.part<FramedChip>("transcripts-year-all")->isActive());
        w.part<QAbstractButton>("transcripts-year-all")->click();
        QTRY_VERIFY(w.part("transcript-item-2026-3"));
    }

    void noCallsShowsTheEmptyBox()
    {
        TranscriptsCardWindow w("IRNW");
        QTRY_VERIFY(w.part("transcripts-empty"));
        // The badge is absent here; it does not read "0 calls".
        QVERIFY(!w.part("transcripts-count-badge"));
    }

    void aFailedListOffersRetryAndOneCallReadsSingular()
    {
        EndpointFixture fixture(false);
        // Two answers in turn: the first has a text where the list should be and must end in the
        // error box, the second is a valid list of one for the retry.
        fixture.script(sample::SampleBackend::Method::Get, "/api/v1/stocks/ALPN/transcripts",
            {R"({"transcripts": "none"})", R"({"transcripts": [{"year": 2025, "quarter": 1}]})"});
        // No focus feed is given here, so the card must also work without one.
        TranscriptsCard card({.api = *fixture.api}, "ALPN");
        QTRY_VERIFY(card.findChild<QWidget *>("transcripts-error"));
        QCOMPARE(card.findChild<StyledText *>("transcripts-error")->text(),
            "Failed to load call transcripts for ALPN.");
        // Past the list's time in the response cache.
        fixture.clock.advance(Millis(6 * 60 * 1000));
        card.findChild<QAbstractButton *>("transcripts-retry")->click();
        QTRY_VERIFY(card.findChild<QWidget *>("transcript-item-2025-1"));
        QCOMPARE(card.findChild<QAbstractButton *>("transcripts-count-badge")->text(), "1 call");
    }

    void focusRequests()
    {
        // Before the list: acts once it is in.
        TranscriptsCardWindow w("ALPN", true, {1, "transcripts", 2025, 3, false});
        // The dialog appears without a click. The request's fields are its id, the section, year,
        // quarter and whether to open the analysis tab.
        QTRY_VERIFY(w.dialog());
        QCOMPARE(w.dialog()->controller().item().quarterLabel(), "Q3 2025");
        QVERIFY(!w.dialog()->controller().analysisSelected());
        w.card->openDialog()->finish(ModalOverlay::dismissed);
        QTRY_VERIFY(!w.card->openDialog());

        // The same id again does nothing, also after a reload.
        w.feed.setRequest({1, "transcripts", 2025, 3, false});
        // A reload brings the list in again, which is the moment a waiting request is acted on.
        // The id 1 is already used, so no dialog may follow.
        w.c().fetchTranscripts();
        QTRY_VERIFY(!w.c().loading());
        // QTRY can't show that something does not happen. This gives the event loop time to open a
        // dialog, so that the check below means something.
        QTest::qWait(20);
        QVERIFY(!w.card->openDialog());

        // A missing call opens nothing but its id is spent.
        w.feed.setRequest({2, "transcripts", 2019, 1, false});
        // Read without waiting: with the list already loaded, the id is taken while the request is
        // being set.
        QCOMPARE(w.c().lastFocusId(), 2);
        QTest::qWait(20);
        QVERIFY(!w.card->openDialog());

        // Analysis opens that tab with its pane made.
        w.feed.setRequest({3, "other-section", 2026, 3, true});
        // The card acts on the new id even though the section names something else; it does not
        // compare that text.
        QTRY_VERIFY(w.dialog());
        QVERIFY(w.dialog()->controller().analysisSelected());
        QTRY_VERIFY(w.dialog()->findChild<QWidget *>("transcript-analysis-pane"));
    }

    void thePagesDeepLinkOpensTheCallOnItsAnalysisTab()
    {
        EndpointFixture fixture;
        // Here the request enters through the whole page, not through a feed made by the test, so
        // this covers the way from the screen's constructor down to the card.
        DetailScreen screen({.api = *fixture.api},
            DetailScreenInputs {Stock(Stock::Fields {.symbol = "ALPN", .name = "ALPN"})}, {},
            StockFocusRequest {7, "transcripts", 2026, 3, true});
        screen.resize(1240, 860);
        screen.show();
        TranscriptDetailDialog *dialog = nullptr;
        // The assignment inside the condition is meant: the lookup is repeated until it finds the
        // dialog, and the pointer is then used below. The page has more to load than a lone card,
        // hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(dialog = screen.findChild<TranscriptDetailDialog *>(), 10000);
        QCOMPARE(dialog->controller().item().quarterLabel(), "Q3 2026");
        QVERIFY(dialog->controller().analysisSelected());
    }

    void anItemWithItsTextSendsNoRequest()
    {
        TranscriptsCardWindow w("FRNK");
        QTRY_VERIFY(w.c().data().has_value());
        w.part<QAbstractButton>("read-transcript-2024-4")->click();
        QTRY_VERIFY(w.dialog() && w.dialog()->reader());
        // The text came with the list, so the reader is there and nothing is loading.
        QVERIFY(!w.dialog()->controller().loading());
        // Both roots are checked, plural and singular, as a request to either would break the
        // rule.
        QCOMPARE(w.fixture.backend.requestCount("/api/v1/stocks/FRNK/transcripts/2024/4"), 0);
        QCOMPARE(w.fixture.backend.requestCount("/api/v1/stock/FRNK/transcripts/2024/4"), 0);
        // Another call asks for its text.
        w.card->openDialog()->finish(ModalOverlay::dismissed);
        w.part<QAbstractButton>("read-transcript-2026-3")->click();
        QTRY_VERIFY(w.dialog() && w.dialog()->reader());
        // This call came without text in the list, so opening it costs exactly one request.
        QCOMPARE(w.fixture.backend.requestCount("/api/v1/stocks/FRNK/transcripts/2026/3"), 1);
    }

    void searchCountsWrapsAndResets()
    {
        EndpointFixture fixture(false);
        // The dialog is built directly, without card or overlay, on an item that holds its text.
        TranscriptDetailDialog dialog(*fixture.api, "ALPN", inlineItem(kFiveHits));
        dialog.resize(1000, 700);
        dialog.show();
        TranscriptDialogController &c = dialog.controller();
        QLineEdit *field = dialog.findChild<QLineEdit *>("transcript-search-input");
        auto *counter = dialog.findChild<QAbstractButton *>("transcript-search-counter");
        // The controller keeps the query trimmed, and the first hit becomes the current one
        // without a key press.
        field->setText("  guidance ");
        QCOMPARE(c.query(), "guidance");
        // The five are one in the heading, one in Jane's first turn, two in John's and one in her
        // second.
        QCOMPARE(counter->text(), "1 of 5");
        // Four steps forward lead from hit 1 to hit 5, still without wrapping.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(counter->text(), "5 of 5");
        // Enter on the keypad is a different key code from Return and must work as well. From the
        // last hit it wraps to the first.
        QTest::keyClick(field, Qt::Key_Enter);
        QCOMPARE(counter->text(), "1 of 5");
        // Shift turns the direction round, so this wraps from the first hit back to the last.
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(counter->text(), "5 of 5");
        // The current hit is the only one in the strong colour.
        const TranscriptMarkdownReader *reader = dialog.reader();
        const TranscriptSearchMatch *current = reader->search().currentMatch();
        // The fifth hit lies in the last block; the heading is block 0 and the three turns are 1
        // to 3.
        QCOMPARE(current->blockIndex, 3);
        // A match is a block and an offset. positionOf turns it into a place in the document, and
        // hitAt gives the highlight format found there.
        const int hit = reader->highlighter().positionOf(*current);
        QCOMPARE(reader->highlighter().hitAt(hit)->background().color(),
            QColor::fromRgba(kCurrentHitFill));
        // The first match is the one in the heading and is not current now, so it has the weaker
        // fill.
        const int other = reader->highlighter().positionOf(reader->search().matches().first());
        QCOMPARE(reader->highlighter().hitAt(other)->background().color(),
            QColor::fromRgba(kOtherHitFill));

        field->setText("margins");
        QCOMPARE(counter->text(), "0 of 0");
        // With no matches Return has nowhere to go, and the position must stay at 0.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(c.matchPosition(), 0);
        dialog.findChild<QAbstractButton *>("transcript-search-clear-button")->click();
        QCOMPARE(c.query(), "");
        QCOMPARE(c.matchCount(), 0);
        // Asks whether the counter itself is hidden within the dialog, apart from whether the
        // dialog is on screen.
        QVERIFY(!counter->isVisibleTo(&dialog));
    }

    void highlightsSitOnTheShownCharacters()
    {
        EndpointFixture fixture(false);
        // "İ" lower-cases to two characters, and the tag must stay text.
        const QString content = QString::fromUtf8("İİ <b>revenue</b> **grew**");
        TranscriptMarkdownReader reader(fixture.clock, content, "revenue");
        QCOMPARE(reader.document()->toPlainText(), QString::fromUtf8("İİ <b>revenue</b> grew"));
        // Two İ, a blank and the three characters of the tag come before the word, so it starts 6
        // after the block.
        const int start = reader.blockPosition(0) + 6;
        // Gives an invalid colour where there is no highlight, which the checks below use to find
        // the edges.
        const auto fillAt = [&](int position) {
            const auto hit = reader.highlighter().hitAt(position);
            return hit ? hit->background().color() : QColor();
        };
        QCOMPARE(fillAt(start), QColor::fromRgba(kCurrentHitFill));
        // "revenue" has seven letters, so start + 6 is its last and start + 7 is the < of the
        // closing tag.
        QCOMPARE(fillAt(start + 6), QColor::fromRgba(kCurrentHitFill));
        QVERIFY(!fillAt(start - 1).isValid());
        QVERIFY(!fillAt(start + 7).isValid());
        // A new query takes the old hits away; the text's own formats stay.
        reader.setQuery("grew");
        QVERIFY(!fillAt(start).isValid());
        // After the word come four characters of tag and a blank, which puts the g of "grew" at
        // start + 12. A hit is drawn with weight 800.
        QCOMPARE(reader.highlighter().hitAt(start + 12)->fontWeight(), 800);
        QTextCursor bold(reader.document());
        // A cursor reports the format of the character before it, so 13 reads the g. The document
        // still has its own bold of 700, because the highlight is kept apart from the text's
        // formats.
        bold.setPosition(start + 13);
        QCOMPARE(bold.charFormat().fontWeight(), 700);
    }

    void speakerPillsCycleAndFlash()
    {
        EndpointFixture fixture(false);
        TranscriptDetailDialog dialog(*fixture.api, "ALPN", inlineItem(kFiveHits));
        // Low enough that the text does not fit; the scroll bar check below needs something to
        // scroll.
        dialog.resize(1000, 320);
        dialog.show();
        // Without motion the scroll bar has its final value as soon as a click returns, and the
        // test can read it at once.
        dialog.reader()->setScrollMotion(false);
        auto *jane = dialog.findChild<QAbstractButton *>("speaker-pill-Jane Doe");
        QVERIFY(jane);
        // Jane's turns are blocks 1 and 3. The first click goes to block 1, the second to block 3,
        // which then flashes.
        jane->click();
        QCOMPARE(jane->text(), "Jane Doe (1/2)");
        jane->click();
        QCOMPARE(jane->text(), "Jane Doe (2/2)");
        QCOMPARE(dialog.reader()->flashedBlock(), 3);
        // The turn's label is brought to the top, or as far as the text scrolls.
        TranscriptMarkdownReader *reader = dialog.reader();
        const QTextBlock label = reader->document()->findBlock(reader->blockPosition(3));
        const QScrollBar *bar = reader->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The last turn may be too near the end to reach the top, so the wanted value is the
        // label's top or the bar's maximum, whichever is less.
        QCOMPARE(bar->value(),
            qMin(bar->maximum(),
                int(reader->document()->documentLayout()->blockBoundingRect(label).top())));
        auto *john = dialog.findChild<QAbstractButton *>("speaker-pill-John Roe");
        john->click();
        // A speaker with a single turn gets no count. Jane's pill loses hers, as the cycle
        // remembers one speaker at a time.
        QCOMPARE(john->text(), "John Roe");
        QCOMPARE(jane->text(), "Jane Doe");
        QCOMPARE(dialog.reader()->flashedBlock(), 2);
        // The flash ends by the fixture's clock, so no real time passes. -1 stands for no flashing
        // block.
        fixture.clock.advance(TranscriptMarkdownReader::kFlash);
        QCOMPARE(dialog.reader()->flashedBlock(), -1);
    }

    void copyShowsCopiedForTwoSecondsFromTheLastCopy()
    {
        EndpointFixture fixture(false);
        TranscriptDetailDialog dialog(*fixture.api, "ALPN", inlineItem(kFiveHits));
        TranscriptDialogController &c = dialog.controller();
        auto *copy = dialog.findChild<QAbstractButton *>("transcript-copy-button");
        copy->click();
        QVERIFY(c.copied());
        QCOMPARE(copy->text(), "Copied");
        QCOMPARE(QGuiApplication::clipboard()->text(), formatTranscriptForClipboard(kFiveHits));
        fixture.clock.advance(Millis(1500));
        // The second copy starts the two seconds anew. After the next step 3000 ms have gone by
        // since the first copy but 1500 since this one, so "Copied" still shows. Another 600 make
        // 2100, and the label goes back.
        copy->click();
        fixture.clock.advance(Millis(1500));
        QVERIFY(c.copied());
        fixture.clock.advance(Millis(600));
        QVERIFY(!c.copied());
        QCOMPARE(copy->text(), "Copy Text");

        // Nothing to copy: nothing happens.
        TranscriptDetailDialog empty(*fixture.api, "ALPN", inlineItem("   "));
        // The clipboard gets a known text first, which shows that the click neither replaced nor
        // emptied it.
        QGuiApplication::clipboard()->setText("kept");
        empty.findChild<QAbstractButton *>("transcript-copy-button")->click();
        QVERIFY(!empty.controller().copied());
        QCOMPARE(QGuiApplication::clipboard()->text(), "kept");
    }

    // Not a check: the card, the dialog searching and a speaker walked, in both palettes.
    void pictures()
    {
        const QString folder = outputPath(QStringLiteral("transcripts")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Named so that it lives through the whole pass of the loop, and made before the
            // window so that the widgets are built under this mode.
            const PictureDisplayMode palette(mode);
            const auto shoot = [&](QWidget &window, const QString &name) {
                // Gives pending layout and paint events time to run before the picture is taken.
                // The QVERIFY below leaves just the lambda when it fails.
                QTest::qWait(30);
                QVERIFY(window.grab().save(
                    QStringLiteral("%1%2-%3.png").arg(folder, name, displayModeName(mode))));
            };
            TranscriptsCardWindow w("ALPN");
            // As the application's window has it.
            w.window.setPalette(
                buildAppTheme(mode == DisplayMode::dark ? Brightness::dark : Brightness::light)
                    .palette);
            // The year chip appears once the list is loaded, so the first picture shows a filled
            // card.
            QTRY_VERIFY(w.part("transcripts-year-2025"));
            shoot(w.window, "1-card");
            w.part<QAbstractButton>("read-transcript-2026-3")->click();
            QTRY_VERIFY(w.dialog() && w.dialog()->reader());
            // Keeps the pictures from catching the text halfway through a scroll.
            w.dialog()->reader()->setScrollMotion(false);
            w.dialog()->findChild<QLineEdit *>("transcript-search-input")->setText("guidance");
            // Setting the query already selects the first hit, so this moves on to the next one.
            w.dialog()->goToNextMatch();
            shoot(w.window, "2-dialog-search");
            auto *analyst = w.dialog()->findChild<QAbstractButton *>("speaker-pill-Dana Whitfield");
            // Two clicks walk past the speaker's first turn, and the pill shows a count if there
            // are more turns.
            analyst->click();
            analyst->click();
            w.dialog()->findChild<QAbstractButton *>("transcript-copy-button")->click();
            shoot(w.window, "3-speaker-copied");
        }
    }
};

ORVEX_TEST_MAIN(TranscriptsCardTest)
#include "tst_transcripts_card.moc"
