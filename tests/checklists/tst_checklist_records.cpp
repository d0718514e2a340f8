/*
 * Checks how checklist records are read from JSON, written back and requested from the backend.
 * The reading tests pass literals through parsed() into the listFrom and fromJson readers: a bad
 * list entry is dropped while its neighbours survive, but a wrongly shaped field can fail a whole
 * run. The writing test pins numbering and key order. The API test makes its calls against a
 * fixture backend and then inspects the recorded requests, so its counts depend on the calls made
 * earlier in the same test.
 */
#include "app/checklists/checklist_json.h"
#include "app/checklists/checklist_runs.h"
#include "app/checklists/checklist_vocabulary.h"
#include "app/checklists/checklists_api.h"
#include "app/shared/safe_checklist_url.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;

namespace {

// Throws on malformed JSON, so a typo in a literal fails the test instead of yielding an empty
// value.
boost::json::value parsed(const char *text)
{
    return boost::json::parse(text);
}

// Joins the pairs in the tally's own iteration order, so comparing the text checks the order of
// the keys as well as their counts.
QString tallyText(const ChecklistTally &tally)
{
    QStringList parts;
    for (const auto &[key, value] : tally)
        parts.append(QStringLiteral("%1=%2").arg(key).arg(value));
    return parts.join(u',');
}

} // namespace

class ChecklistRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void entryRulesSkipOnlyTheBadEntry()
    {
        const boost::json::value list = parsed(
            R"([)"
            R"( {"id": "a", "title": "A", "version": 1}, {"id": "b", "title": "B"},)"
            R"( {"id": "c", "title": "C", "version": 0}, {"id": "d", "title": "D", "version": 2.7},)"
            R"( {"id": " ", "title": "E", "version": 1}, "x"])");
        QStringList kept;
        for (const ChecklistTemplate &entry : ChecklistTemplate::listFrom(&list))
            kept.append(entry.id);
        // "b" has no version, "c" has version 0, the fifth id is blank and the last entry is not
        // an object. The fractional 2.7 still counts as a version, so "d" stays.
        QCOMPARE(kept, QStringList({"a", "d"}));

        // An empty text is kept (saving refuses it later).
        const auto document = ChecklistDocument::fromJson(
            parsed("{\"questions\": [{\"text\": \"first\", \"kind\": \"Judgment\"},"
                   " {\"text\": 5}, {\"text\": \"\"}, {\"text\": \"neg\", \"ordinal\": -4},"
                   " {\"text\": \"third\", \"kind\": \"judgment\", \"pass_standard\":"
                   " {\"clause\": {\"metric\": \"m\", \"op\": \"gt\", \"threshold\": \"5\"}}},"
                   " {\"text\": \"w\", \"pass_standard\": {\"clause\": {\"metric\": \"m\","
                   " \"op\": \"gt\", \"threshold\": 2}}}]}")
                .as_object());
        QList<qint64> ordinals;
        for (const ChecklistQuestion &question : document.questions)
            ordinals.append(question.ordinal);
        // A missing ordinal is filled with the one-based position in the source array, counting
        // dropped entries too. The numeric text at position 2 and the negative ordinal at position
        // 4 are dropped, which leaves 1, 3, 5 and 6.
        QCOMPARE(ordinals, QList<qint64>({1, 3, 5, 6}));
        // Kinds match by exact case here: "Judgment" is not recognised and falls back to "fact".
        QCOMPARE(document.questions[0].kind, QStringLiteral("fact"));
        QCOMPARE(document.questions[2].kind, QStringLiteral("judgment"));
        // A threshold given as the string "5" costs the question its clause, but not its place in
        // the list.
        QVERIFY(!document.questions[2].passStandard.clause);
        QVERIFY(document.questions[3].passStandard.clause);
        // An absent window is left out of the clause's JSON rather than written as null.
        QVERIFY(!document.questions[3].passStandard.clause->toJson().contains("window"));

        const boost::json::value runs
            = parsed(R"([{"id": "r1", "symbol": "KO"},)"
                     R"( {"id": "r2"}, {"symbol": "KO"}, {"id": "r3", "symbol": "  "}])");
        // Only r1 has both an id and a symbol that is not blank.
        QCOMPARE(ChecklistRunSummary::listFrom(&runs).size(), 1);
    }

    void runViewReadsLeniently()
    {
        const auto run = ChecklistRunView::fromJson(
            parsed(R"({"id": "r1", "title": "",)"
                   R"( "list_snapshot_json": {"title": "Snapshot title"}, "status": "cancelled",)"
                   R"( "items": [{"ordinal": 1, "status": "pending", "cells": [)"
                   R"( {"kind": "fact", "title": "t"}, {"summary": 3}, {"title": "u",)"
                   R"( "citations": [{"url": "https://a.example"}, {"title": "no url"}]}]},)"
                   R"( {"ordinal": 0}, {"ordinal": 2, "status": "completed"}],)"
                   R"( "counts": {"grades": {"x_unknown": 1.9, "some_evidence": 2, "y": -1}}})")
                .as_object());
        // An empty title falls back to the one inside the list snapshot.
        QCOMPARE(run.title, QStringLiteral("Snapshot title"));
        // The item with ordinal 0 is dropped, since ordinals start at 1.
        QCOMPARE(run.items.size(), 2);
        // The cancelled status decides this, even though item 1 is still pending.
        QVERIFY(!run.canRun());
        QCOMPARE(run.items[0].cells.size(), 2);
        QCOMPARE(run.items[0].cells[0].kind, QStringLiteral("Fact"));
        QCOMPARE(run.items[0].cells[1].citations.size(), 1);
        // Known grades come first and are present even at zero, with unknown keys after them. The
        // count 1.9 is cut to 1, and the negative count drops "y" altogether.
        QCOMPARE(tallyText(run.counts.grades),
            QStringLiteral("no_evidence=0,some_evidence=2,strong_evidence=0,verified_truth=0,"
                           "x_unknown=1"));
        QCOMPARE(tallyText(run.counts.verdicts), QStringLiteral("unknown=0,pass=0,fail=0,mixed=0"));

        const boost::json::value lowerKind
            = parsed(R"({"kind": "fact", "title": "t", "summary": "s"})");
        const boost::json::value exactKind
            = parsed(R"({"kind": "Fact", "title": "t", "summary": "s"})");
        // Streamed cells are held to the exact kind name, while the stored run above had its
        // "fact" turned into "Fact".
        QVERIFY(!ChecklistCell::tryParseStreamed(&lowerKind));
        QVERIFY(ChecklistCell::tryParseStreamed(&exactKind));

        bool failed = false;
        try {
            // A string in place of the item list throws; it is not read as an empty list.
            ChecklistRunView::fromJson(parsed(R"({"id": "r1", "items": "none"})").as_object());
        } catch (const checklist_json::ChecklistFormatFailure &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(checklistReasonLabel(QStringLiteral("two_domains")),
            QStringLiteral("The answer cites two independent source domains."));
        // A code without a label of its own is shown with its underscores turned into spaces.
        QCOMPARE(
            checklistReasonLabel(QStringLiteral("made_up_code")), QStringLiteral("made up code"));
    }

    void safeChecklistUrls_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("safe");
        // Scheme and host are lowercased, while path, query and fragment come through unchanged.
        QTest::newRow("https") << "HTTPS://Example.com/a?b=1#c"
                               << "https://example.com/a?b=1#c";
        QTest::newRow("trimmed") << "  http://example.com/x  "
                                 << "http://example.com/x";
        QTest::newRow("mailto") << "mailto:a@example.com"
                                << "";
        QTest::newRow("ftp") << "ftp://example.com/f"
                             << "";
        QTest::newRow("user info") << "https://user@example.com/"
                                   << "";
        // The bare "@" is enough for refusal, even with no user name before it.
        QTest::newRow("empty user") << "https://@example.com/"
                                    << "";
        QTest::newRow("no host") << "https:///path"
                                 << "";
        QTest::newRow("relative") << "stock/KO"
                                  << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
    }
    void safeChecklistUrls()
    {
        QFETCH(QString, raw);
        QFETCH(QString, safe);
        // A refused address has no value, which value_or turns into the empty text used in the
        // rows.
        QCOMPARE(safeChecklistUrl(raw).value_or(QString()), safe);
    }

    void documentsWriteInTheirOrder()
    {
        ChecklistDocument document;
        // Ordinals 4 and 9 leave gaps on purpose: normalizing numbers the questions by position,
        // giving 1 and 2.
        document.questions = {ChecklistQuestion::empty(4), ChecklistQuestion::empty(9)};
        document.questions[1].passStandard.clause
            = ChecklistClause {"m", "gt", NAN, ChecklistWindow {3, "fy"}};
        const ChecklistDocument renumbered = document.withNormalizedOrdinals();
        QCOMPARE(renumbered.questions[1].ordinal, 2);
        // The comparison is on the serialized text, so the order of the keys is part of the
        // contract, as is writing a missing clause as null.
        QCOMPARE(QString::fromStdString(boost::json::serialize(renumbered.questions[0].toJson())),
            QStringLiteral(
                R"({"ordinal":1,"kind":"fact","text":"","pass_standard":{"qualitative":"","clause":null},"expected_evidence":[],"human_pass_only":false})"));
        QVERIFY(!document.toJson().contains("title"));
        // The threshold is NaN, which is unequal to itself under plain double comparison. Clause
        // equality has to allow for that, or an unchanged document would look edited.
        QCOMPARE(
            document.questions[1].passStandard.clause, document.questions[1].passStandard.clause);
    }

    void apiPathsAndQueries()
    {
        test::EndpointFixture fixture;
        OrvexApi &api = *fixture.api;
        auto &backend = fixture.backend;
        await(ChecklistsApi::getChecklistRuns(api, QStringLiteral("   ")));
        await(ChecklistsApi::getChecklistRuns(api, QStringLiteral(" ko ")));
        const auto reads = backend.requestsTo(QStringLiteral("/api/v1/checklists/runs"));
        QCOMPARE(reads.size(), 2u);
        // A blank symbol sends no query at all, while " ko " is trimmed but keeps its case.
        QCOMPARE(reads[0].query, QString());
        QCOMPARE(reads[1].query, QStringLiteral("symbol=ko"));

        // Gives the HTTP status of a failed call, or 0 when the call succeeds or the failure
        // carries no status.
        const auto failure = [&](QCoro::Task<> task) {
            try {
                await(std::move(task));
            } catch (const ApiFailure &apiFailure) {
                return apiFailure.status().value_or(0);
            }
            return 0;
        };
        // The wrapper coroutine discards the run so that the task fits the helper's type. Its
        // captures live in the temporary lambda, which lasts until the end of this statement, so
        // the task must finish inside failure().
        QCOMPARE(failure([&]() -> QCoro::Task<> {
            co_await ChecklistsApi::getChecklistRun(api, QStringLiteral("a/b c"));
        }()),
            404);
        const auto runReads = backend.requestsTo(QStringLiteral("/api/v1/checklists/runs/{run}"));
        // The slash and space in the id are percent-encoded, which keeps the id a single path
        // segment.
        QCOMPARE(runReads.back().path, QStringLiteral("/api/v1/checklists/runs/a%2Fb%20c"));
        QCOMPARE(runReads.back().query, QStringLiteral("snapshots=false"));

        bool refused = false;
        try {
            await(ChecklistsApi::createChecklistRun(
                api, QStringLiteral("KO"), QStringLiteral(" "), std::nullopt));
        } catch (const ChecklistSourceError &) {
            refused = true;
        }
        QVERIFY(refused);
        // Still the two reads from the start of the test: the blank source was refused before a
        // request went out.
        QCOMPARE(backend.requestCount(QStringLiteral("/api/v1/checklists/runs")), 2);

        const ChecklistRunView created = await(ChecklistsApi::createChecklistRun(
            api, QStringLiteral(" alpn "), QStringLiteral("dividend-safety"), std::nullopt));
        // The symbol was passed as " alpn " and comes back trimmed and in capitals.
        QCOMPARE(created.symbol, QStringLiteral("ALPN"));
        QCOMPARE(created.status, QStringLiteral("pending"));
        QCOMPARE(created.items.size(), 3);
    }
};

ORVEX_TEST_MAIN(ChecklistRecordsTest)
#include "tst_checklist_records.moc"
