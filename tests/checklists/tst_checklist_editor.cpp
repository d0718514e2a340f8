/*
 * Tests the checklist editor from its rules up to its windows. The first tests work on plain
 * values: validation of a title with its questions, conversion between stored questions and
 * text-based drafts, and the snapshot used to tell edits apart. The next ones run
 * ChecklistEditorController and the API against the sample backend, where replies arrive through
 * the event loop and are awaited or polled with QTRY macros. The last one saves pictures of the
 * dialogs when a folder is given.
 */
#include "app/checklists/checklist_draft.h"
#include "app/checklists/checklist_editor_controller.h"
#include "app/checklists/checklist_vocabulary.h"
#include "app/checklists/page/checklist_editor.h"
#include "app/checklists/page/checklist_start_sheet.h"
#include "app/ui/app_theme.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "tests/checklists/checklist_fixture.h"
#include "tests/support/test_main.h"

#include <limits>

using namespace orvex;
using orvex::test::ChecklistFixture;

namespace {

ChecklistQuestion question(const QString &text, const QString &standard = {})
{
    ChecklistQuestion result = ChecklistQuestion::empty(1);
    result.text = text;
    result.passStandard.qualitative = standard;
    return result;
}

// Goes through a draft because threshold and periods are typed text there. The metric is set
// before the threshold, since switching a metric off and on replaces a blank threshold with "0",
// and the blank case has to survive. The validator sees just the converted question, so toQuestion
// must carry bad input over in a form that is still refused.
ChecklistQuestion ruled(const QString &threshold, const QString &periods)
{
    ChecklistQuestionDraft draft;
    draft.text = QStringLiteral("Margin?");
    draft = draft.withMetric(QStringLiteral("gross_margin"));
    draft.threshold = threshold;
    draft.periods = periods;
    return draft.toQuestion(1);
}

} // namespace

class ChecklistEditorTest : public QObject {
    Q_OBJECT
private slots:
    // An empty message means the draft is accepted. Several rows break two rules at once to pin
    // down which one is reported.
    void validationTakesTheFirstFailingRule_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<ChecklistQuestion>>("questions");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("Is {TICKER} ({COMPANY}) growing?");
        // A code point outside the basic plane is two UTF-16 units but one character.
        const QString wide = QString::fromUcs4(U"\U0001F600");
        // 200 of these characters are 400 UTF-16 units, and the four spaces around them would make
        // 204 characters. The row passes, so the title is trimmed first and then counted in code
        // points.
        QTest::newRow("200 code points with spaces")
            << "  " + wide.repeated(200) + "  " << QList {question(ok)} << QString();
        QTest::newRow("201 code points")
            << wide.repeated(201) << QList {question(ok)} << "Give your list a name.";
        QTest::newRow("blank title")
            << "   " << QList<ChecklistQuestion> {} << "Give your list a name.";
        // The questions are blank as well, so this shows that the count is checked before the
        // texts.
        QTest::newRow("51 questions before any question")
            << "T" << QList<ChecklistQuestion>(51, question(QString()))
            << "A list can contain up to 50 questions.";
        // Both questions are built with the same argument 1, so the "2" in the message comes from
        // the place in the list. The text rule is reported ahead of the standard rule for the same
        // question.
        QTest::newRow("blank text wins over a long standard")
            << "T" << QList {question(ok), question("  ", QString(1001, u'x'))}
            << "Question 2 must contain 1 to 4,000 characters.";
        QTest::newRow("text too long") << "T" << QList {question(QString(4001, u'x'))}
                                       << "Question 1 must contain 1 to 4,000 characters.";
        QTest::newRow("standard too long") << "T" << QList {question(ok, QString(1001, u'x'))}
                                           << "Pass standard 1 must contain at most 1,000 "
                                              "characters.";
        // Placeholders are case-sensitive, braces must pair up, and a valid placeholder does not
        // excuse an unknown one beside it.
        for (const char *text : {"{ticker} growth", "Empty {} pair", "A lone { brace",
                 "A lone } brace", "{TICKER}{OTHER}"}) {
            QTest::newRow(text) << "T" << QList {question(QString::fromUtf8(text))}
                                << "Question 1 supports only {TICKER} and {COMPANY} "
                                   "placeholders.";
        }
        QTest::newRow("threshold abc")
            << "T" << QList {ruled("abc", "")} << "Question 1 needs a numeric threshold.";
        QTest::newRow("threshold empty")
            << "T" << QList {ruled(" ", "")} << "Question 1 needs a numeric threshold.";
        QTest::newRow("periods 0")
            << "T" << QList {ruled("5", "0")} << "Question 1 fiscal periods must be 1 to 50.";
        QTest::newRow("periods 51")
            << "T" << QList {ruled("5", "51")} << "Question 1 fiscal periods must be 1 to 50.";
        // The periods are optional, unlike the threshold: blank text is accepted, while "0" is
        // refused.
        QTest::newRow("periods empty sends no window")
            << "T" << QList {ruled("1.5", "")} << QString();
        // Negative thresholds are allowed, spaces around the periods are ignored, and 50 itself is
        // within the range.
        QTest::newRow("periods 50") << "T" << QList {ruled("-2", " 50 ")} << QString();
    }
    void validationTakesTheFirstFailingRule()
    {
        QFETCH(QString, title);
        QFETCH(QList<ChecklistQuestion>, questions);
        QFETCH(QString, message);
        // An accepted draft yields no value, which becomes the empty string that the passing rows
        // expect.
        QCOMPARE(validateChecklistDraft(title, questions).value_or(QString()), message);
    }

    void draftsRoundTripQuestions()
    {
        // The spaces around both texts must come back unchanged, so a draft does not trim what it
        // is given.
        ChecklistQuestion stored = question(QStringLiteral(" text "), QStringLiteral(" std "));
        stored.kind = QStringLiteral("judgment");
        stored.expectedEvidence = {QStringLiteral("filings"), QStringLiteral("news")};
        stored.humanPassOnly = true;
        stored.passStandard.clause = ChecklistClause {QStringLiteral("roe"),
            QStringLiteral("between"), 5.0, ChecklistWindow {3, QStringLiteral("fy")}};
        const ChecklistQuestionDraft draft = ChecklistQuestionDraft::fromQuestion(stored);
        QCOMPARE(draft.op, QStringLiteral("gt")); // "between" is not an operator
        QCOMPARE(draft.threshold, QStringLiteral("5"));
        QCOMPARE(draft.periods, QStringLiteral("3"));
        // Equal to the stored question except for the operator, so the other fields, evidence and
        // window unit included, must survive both conversions.
        ChecklistQuestion expected = stored;
        expected.passStandard.clause->op = QStringLiteral("gt");
        QCOMPARE(draft.toQuestion(1), expected);

        stored.passStandard.clause->threshold = 1.5;
        QCOMPARE(ChecklistQuestionDraft::fromQuestion(stored).threshold, QStringLiteral("1.5"));
        stored.passStandard.clause->threshold = std::numeric_limits<double>::infinity();
        // An infinite number has no usable text, so the field is left blank instead of showing a
        // value. A question without a clause gets "0" below.
        QCOMPARE(ChecklistQuestionDraft::fromQuestion(stored).threshold, QString());
        stored.passStandard.clause.reset();
        QCOMPARE(ChecklistQuestionDraft::fromQuestion(stored).threshold, QStringLiteral("0"));
    }

    void metricOffAndOnKeepsTextsAndResetsTheOperator()
    {
        ChecklistQuestionDraft draft;
        draft.text = QStringLiteral("Q");
        draft = draft.withMetric(QStringLiteral("roe"));
        draft.op = QStringLiteral("lte");
        draft.threshold = QStringLiteral("12");
        draft.periods = QStringLiteral("4");
        draft = draft.withMetric(QString());
        // The metric decides whether a clause exists. Without one the question has no clause,
        // though the draft still holds "12" and "4" for later.
        QVERIFY(!draft.toQuestion(1).passStandard.clause);
        draft = draft.withMetric(QStringLiteral("roe"));
        // Switching the metric back on resets "lte" to the default, while the two typed texts
        // return as they were.
        QCOMPARE(draft.op, QStringLiteral("gt"));
        QCOMPARE(draft.threshold, QStringLiteral("12"));
        QCOMPARE(draft.periods, QStringLiteral("4"));

        draft.threshold = QStringLiteral(" ");
        // A blank threshold is not worth keeping, so it is replaced with "0" on the way through
        // off and on.
        QCOMPARE(draft.withMetric(QString()).withMetric(QStringLiteral("pe")).threshold,
            QStringLiteral("0"));
        // Switching between metrics keeps the chosen operator.
        draft.op = QStringLiteral("lt");
        QCOMPARE(draft.withMetric(QStringLiteral("pe")).op, QStringLiteral("lt"));
    }

    void snapshotSeesEveryEditableValue()
    {
        ChecklistQuestionDraft draft;
        const QString base = checklistDraftSnapshot(QStringLiteral("T"), {draft});
        QCOMPARE(checklistDraftSnapshot(QStringLiteral("T"), {draft}), base);
        // One trailing space is enough to change the snapshot, so the title is not trimmed before
        // it is compared.
        QVERIFY(checklistDraftSnapshot(QStringLiteral("T "), {draft}) != base);
        QVERIFY(checklistDraftSnapshot(QStringLiteral("T"), {}) != base);
        QVERIFY(checklistDraftSnapshot(QStringLiteral("T"), {draft.withMetric("roe")}) != base);
        QVERIFY(checklistDraftSnapshot(QStringLiteral("T"), {draft.withEvidence("news", true)})
            != base);
        draft.humanPassOnly = true;
        QVERIFY(checklistDraftSnapshot(QStringLiteral("T"), {draft}) != base);
    }

    // Saving a new list takes two requests, a create and then an update with the questions. The
    // fault makes the update fail after the create has succeeded, so the retry must reuse the
    // created list or the user ends up with two.
    void saveCreatesOnceAndRetriesAsAnUpdate()
    {
        ChecklistFixture f;
        f.store().faults().updateFailsAfterCreate = true;
        const qsizetype seededLists = f.store().lists(ChecklistFixture::user()).size();
        QStringList unsaved;
        ChecklistEditorController editor(*f.api, std::nullopt, QString(),
            [&](const void *, std::optional<QString> label) { unsaved = {label.value_or("")}; });
        QList<ChecklistList> saved;
        connect(&editor, &ChecklistEditorController::saved,
            [&](const ChecklistList &list) { saved.append(list); });

        editor.setTitle(QStringLiteral("Moat"));
        editor.addQuestion();
        QCOMPARE(unsaved, QStringList {"Unsaved checklist list edits"});
        editor.save();
        // The added question has no text yet, so this save stops at validation.
        QTRY_COMPARE(
            editor.error(), QStringLiteral("Question 1 must contain 1 to 4,000 characters."));
        ChecklistQuestionDraft draft = editor.drafts().first();
        draft.text = QStringLiteral("Does {COMPANY} keep its margins?");
        editor.setDraft(0, draft);
        editor.save();
        QVERIFY(editor.saving());
        QTRY_VERIFY(!editor.saving());
        QCOMPARE(
            editor.error(), QStringLiteral("The checklist service is busy. Try again shortly."));
        QCOMPARE(editor.drafts().first().text, draft.text);
        // The id from the successful create is kept despite the failure, which is what turns the
        // next save into an update.
        QVERIFY(editor.editingId());
        editor.save();
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(f.backend.requestCount(QStringLiteral("/api/v1/checklists/lists")), 1);
        // One update failed and one succeeded, while the create count stays at 1.
        QCOMPARE(f.backend.requestCount(QStringLiteral("/api/v1/checklists/lists/{list}")), 2);
        QCOMPARE(saved.first().document.questions.first().text, draft.text);
        QCOMPARE(unsaved, QStringList {""});

        // A second save of the same list only updates it.
        editor.setTitle(QStringLiteral("Moat 2"));
        editor.save();
        QTRY_COMPARE(saved.size(), 2);
        QCOMPARE(f.backend.requestCount(QStringLiteral("/api/v1/checklists/lists")), 1);
        // Three saves got past validation, yet the store has gained a single list.
        QCOMPARE(f.store().lists(ChecklistFixture::user()).size(), seededLists + 1);
        QCOMPARE(saved.last().title, QStringLiteral("Moat 2"));
    }

    void loadingRegistersNothingAndDeleteRemovesTheList()
    {
        ChecklistFixture f;
        const ChecklistList created
            = test::await(ChecklistsApi::createChecklistList(*f.api, QStringLiteral("Owned")));
        int registrations = 0;
        std::optional<QString> unsaved;
        ChecklistEditorController editor(
            *f.api, std::nullopt, created.id, [&](const void *, std::optional<QString> label) {
                ++registrations;
                unsaved = label;
            });
        QVERIFY(editor.loading());
        // The constructor may already have called back, so the count is compared with this value
        // and not with zero.
        const int before = registrations;
        editor.setTitle(QStringLiteral("ignored while loading"));
        QCOMPARE(registrations, before);
        QVERIFY(!unsaved);
        QTRY_VERIFY(!editor.loading());
        // The title set during loading was dropped, so the stored one is shown and the list does
        // not count as edited.
        QCOMPARE(editor.title(), QStringLiteral("Owned"));
        QVERIFY(!unsaved);

        QString deletedId;
        connect(&editor, &ChecklistEditorController::deleted,
            [&](const QString &id) { deletedId = id; });
        editor.deleteList();
        QTRY_COMPARE(deletedId, created.id);
        for (const auto &list : f.store().lists(ChecklistFixture::user()))
            QVERIFY(list.id != created.id);
    }

    void serverRefusesWhatTheClientRefuses()
    {
        ChecklistFixture f;
        const ChecklistList list
            = test::await(ChecklistsApi::createChecklistList(*f.api, QStringLiteral("L")));
        // Each entry breaks a single rule: a title of 201 characters, 51 questions with valid
        // text, and a lower-case placeholder.
        const QList<std::pair<QString, QList<ChecklistQuestion>>> refused {
            {QString(201, u'x'), {}},
            {QStringLiteral("L"), QList<ChecklistQuestion>(51, question(QStringLiteral("q")))},
            {QStringLiteral("L"), {question(QStringLiteral("{company}"))}},
        };
        for (const auto &[title, questions] : refused) {
            try {
                test::await(ChecklistsApi::updateChecklistList(*f.api, list.id, title, questions));
                QFAIL("the update passed");
            } catch (...) {
                // The server's refusal must read exactly like the client's own message, so a
                // change of wording or limits has to be made on both sides.
                QCOMPARE(checklistFailureText(std::current_exception(), {}),
                    validateChecklistDraft(title, questions).value_or(QString()));
            }
        }
    }

    void pictures()
    {
        const QString folder = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        // Needs an output folder, so an ordinary run skips this test.
        if (folder.isEmpty())
            QSKIP("ORVEX_SCREENSHOT_DIR is not set");
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Set before the widgets are built, so that they take their colours from the palette
            // of this pass.
            setCurrentPalette(brightness);
            const AppTheme theme = buildAppTheme(brightness);
            // The %1 is filled in at each grab, so "editor" in the dark pass gives
            // checklist-editor-dark.png.
            const QString save = folder + "/checklist-%1-"
                + (brightness == Brightness::dark ? "dark" : "light") + ".png";
            ChecklistFixture f;
            QWidget window;
            window.setPalette(theme.palette);
            window.setFont(theme.font);
            window.resize(1100, 860);
            window.show();

            ChecklistList list {QStringLiteral("L1"), QStringLiteral("Quality compounders"), {}};
            // The third text is blank, so the save click below fails validation at question 3 and
            // the dialog stays open for its picture.
            for (const char *text : {"Does {COMPANY} earn more than its cost of capital?",
                     "Is the gross margin of {TICKER} stable?", "", "Who runs {COMPANY}?"})
                list.document.questions.append(question(
                    QString::fromUtf8(text), QStringLiteral("Clear evidence over five years.")));
            list.document.questions[1].passStandard.clause = ChecklistClause {
                checklistMetrics()[0].first, QStringLiteral("gte"), 40, ChecklistWindow {5}};
            ModalOverlay *editor = openChecklistEditorDialog(
                &window, *f.api, list, QString(), {}, [](const ChecklistList &) {},
                [](const QString &) {});
            editor->findChild<KitButton *>(QStringLiteral("checklist-editor-save"))->click();
            // Lets the event loop run so that the dialog can settle before it is grabbed.
            QTest::qWait(200);
            QVERIFY(window.grab().save(save.arg("editor")));
            editor->finish(ModalOverlay::dismissed);
            QTest::qWait(50);

            // Gives the server a run for this symbol before the sheet opens. The sheet is then
            // asked for the same symbol in lower case.
            test::await(ChecklistsApi::createChecklistRun(
                *f.api, QStringLiteral("KSTL"), QStringLiteral("dividend-safety"), std::nullopt));
            ModalOverlay *sheet = openChecklistStartSheet(
                &window, *f.api, QStringLiteral("kstl"), {}, [](const ChecklistStartOutcome &) {});
            QTest::qWait(400);
            QVERIFY(window.grab().save(save.arg("start-sheet")));
            // Opens the list editor within the sheet, so the third picture shows the same overlay
            // in another state.
            sheet->findChild<KitButton *>(QStringLiteral("checklist-start-create-list"))->click();
            QTest::qWait(200);
            QVERIFY(window.grab().save(save.arg("start-inline-editor")));
            sheet->finish(ModalOverlay::dismissed);
            QTest::qWait(50);
        }
        // The palette is shared state and the last pass left it dark, so it is put back.
        setCurrentPalette(Brightness::light);
    }
};

ORVEX_TEST_MAIN(ChecklistEditorTest)
#include "tst_checklist_editor.moc"
