/*
 * Compares the text made from frozen check, source and fact records, and the address of an
 * original filing, with exact expected strings. Most records are written as JSON text, parsed by
 * frozenRecord() and passed straight to the function under test, with no backend or window
 * involved. The tables mix good records with ones whose members are absent, of the wrong type or
 * unreadable: the text functions then say so in words, while the address function returns nothing.
 * The tests share only constant data and can run in any order.
 */
#include "app/research/evidence/orvex_research_frozen_checks_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;

namespace {

// Expects an object at the top level. Malformed text makes the parser throw, so a typing error in
// a row does not pass as an empty record.
json::Object frozenRecord(const QString &text)
{
    return boost::json::parse(text.toStdString()).as_object();
}

// The "v" member of {"v": <valueJson>}, so that a row can also leave it out ("").
QString sourceTimeOf(const QString &valueJson)
{
    // The two empty cases stay apart here: a row without any text gives {}, while a row holding
    // two quotes gives a member with an empty string.
    const json::Object holder = frozenRecord(
        valueJson.isEmpty() ? QStringLiteral("{}") : QStringLiteral("{\"v\":") + valueJson + u'}');
    // if_contains() returns a null pointer for an absent member, which is how the "missing" row
    // reaches the function. Otherwise the pointer leads into holder, which lives until the return.
    return orvexResearchSourceTime(holder.if_contains("v"));
}

// 64 lowercase hexadecimal digits, the length of a written SHA-256. The address table shows that
// the same length in capitals is refused.
const QString kSha = QString(64, u'a');

} // namespace

class ResearchFrozenChecksTextTest : public QObject {
    Q_OBJECT
private slots:
    // Two kinds of unknown are told apart. An absent, empty, non-text or year-one value is plain
    // "unknown"; text that cannot be read as a time also gets the note about the invalid
    // timestamp.
    void sourceTimes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << ""
                                 << "unknown";
        QTest::newRow("empty") << R"("")"
                               << "unknown";
        QTest::newRow("a number") << "5"
                                  << "unknown";
        QTest::newRow("year one marks an unknown time") << R"("0001-01-01T00:00:00Z")"
                                                        << "unknown";
        QTest::newRow("not a date-time") << R"("yesterday")"
                                         << "unknown (invalid timestamp)";
        // 16:00 at four hours behind UTC is 20:00 UTC. Milliseconds are written even though the
        // input has none.
        QTest::newRow("converted to UTC") << R"("2024-03-31T16:00:00-04:00")"
                                          << "2024-03-31T20:00:00.000Z";
    }
    void sourceTimes()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(sourceTimeOf(value), expected);
    }

    // One table serves three functions, and the kind column picks which of them receives the
    // record.
    void publishedAndPeriodsAndFacts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("expected");
        QTest::newRow("published to the second")
            << "published"
            << R"({"precision":"second","raw":"x","instant":"2024-03-31T20:00:00Z"})"
            << "2024-03-31T20:00:00.000Z (source publication)";
        // With day precision the raw text is shown as it stands and no time of day is made up for
        // it.
        QTest::newRow("published by day") << "published"
                                          << R"({"precision":"day","raw":"2024-03-31"})"
                                          << "2024-03-31 (precision: day; exact instant unknown)";
        // The raw text need not be a date at all; it is still shown, with the precision given as
        // unknown.
        QTest::newRow("published without precision")
            << "published"
            << R"({"raw":"Q1 2024"})"
            << "Q1 2024 (precision: unknown; exact instant unknown)";
        // Year one counts as no time here too, so the raw date and the precision note are both
        // left out.
        QTest::newRow("published at year one") << "published"
                                               << R"({"precision":"second","raw":"0001-01-01"})"
                                               << "unknown";
        // An instant has only an end. The plain date stays a date and is not widened to midnight
        // UTC.
        QTest::newRow("instant context with a plain date")
            << "period"
            << R"({"Basis":"instant","End":"2024-03-31"})"
            << "basis instant · at 2024-03-31 · start not applicable";
        // Midnight at one hour ahead of UTC is 23:00 UTC of the day before, so the start moves
        // into 2023. The end is a plain date and does not move.
        QTest::newRow("duration with a full start")
            << "period"
            << R"({"Basis":"duration","Start":"2024-01-01T00:00:00+01:00","End":"2024-03-31"})"
            << "basis duration · 2023-12-31T23:00:00.000Z → 2024-03-31";
        // The absent start and the unreadable end get different words, as in the table of source
        // times.
        QTest::newRow("no basis and an unreadable end")
            << "period"
            << R"({"End":"later"})"
            << "basis unknown · unknown → unknown (invalid timestamp)";
        QTest::newRow("reported fact") << "fact"
                                       << R"({"state":"reported","value":"12.5"})"
                                       << "12.5 (reported)";
        // The record holds the same 12.5 as the reported one, but the value is withheld and only
        // the state is named.
        QTest::newRow("estimated fact") << "fact"
                                        << R"({"state":"estimated","value":"12.5"})"
                                        << "unknown (estimated)";
        QTest::newRow("numeric value") << "fact"
                                       << R"({"state":"derived","value":12.5})"
                                       << "unknown (derived)";
        QTest::newRow("no state") << "fact"
                                  << R"({"value":"1"})"
                                  << "unknown (unknown)";
    }
    void publishedAndPeriodsAndFacts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, record);
        QFETCH(QString, expected);
        const json::Object object = frozenRecord(record);
        // The publication function takes a pointer to a JSON value and the other two take the
        // object, so the record is kept in both forms.
        const json::Value value = object;
        // A kind that is neither "published" nor "period" is treated as a fact, so a misspelt kind
        // would silently test the wrong function.
        const QString actual = kind == u"published" ? orvexResearchPublishedTime(&value)
            : kind == u"period"                     ? orvexResearchContextPeriod(object)
                                                    : orvexResearchFactValue(object);
        QCOMPARE(actual, expected);
    }

    // An empty expected text stands for no address. The refused rows each spoil one part of a
    // source that would otherwise be accepted.
    void originalFilingAddress_data()
    {
        QTest::addColumn<QString>("cik");
        QTest::addColumn<QString>("accession");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("sha");
        QTest::addColumn<QString>("expected");
        const QString accession = QStringLiteral("0000123456-26-000011");
        // The CIK loses its leading zeros, 0000123456 to 123456. The accession number loses only
        // its dashes and keeps all 18 digits, zeros in front included.
        QTest::newRow("leading zeros and dashes dropped")
            << "0000123456" << accession << "annual-2025.htm" << kSha
            << "https://archive.test/Archives/edgar/data/123456/000012345626000011/annual-2025.htm";
        // One zero has to remain, or the path would have an empty part.
        QTest::newRow("all zeros")
            << "0000000000" << accession << "a.htm" << kSha
            << "https://archive.test/Archives/edgar/data/0/000012345626000011/a.htm";
        QTest::newRow("file name climbing out") << "123456" << accession << "../x" << kSha << "";
        // Two dots are refused anywhere in the name, not only as a path part of their own.
        QTest::newRow("two dots inside") << "123456" << accession << "a..htm" << kSha << "";
        QTest::newRow("slash in the file name") << "123456" << accession << "a/b.htm" << kSha << "";
        QTest::newRow("no raw hash") << "123456" << accession << "a.htm"
                                     << ""
                                     << "";
        QTest::newRow("uppercase raw hash")
            << "123456" << accession << "a.htm" << QString(64, u'A') << "";
        // Ten digits are accepted in the first row, so this is the first length that is too long.
        QTest::newRow("CIK of eleven digits")
            << "12345678901" << accession << "a.htm" << kSha << "";
        // A number parser would accept the sign, so the CIK has to be checked as digits.
        QTest::newRow("CIK with a sign") << "+123" << accession << "a.htm" << kSha << "";
        QTest::newRow("accession without dashes") << "123456"
                                                  << "000012345626000011"
                                                  << "a.htm" << kSha << "";
        // Begins with a valid accession number, so the whole text must match and not just its
        // start.
        QTest::newRow("accession with a path") << "123456"
                                               << "0000123456-26-000011/.."
                                               << "a.htm" << kSha << "";
    }
    void originalFilingAddress()
    {
        QFETCH(QString, cik);
        QFETCH(QString, accession);
        QFETCH(QString, filename);
        QFETCH(QString, sha);
        QFETCH(QString, expected);
        json::Object source {{"issuer_cik", cik.toStdString()},
            {"accession", accession.toStdString()}, {"filename", filename.toStdString()}};
        // A row with an empty hash leaves the member out altogether, so the function meets an
        // absent hash and not an empty one.
        if (!sha.isEmpty())
            source["raw_sha256"] = sha.toStdString();
        const auto url
            = orvexResearchOriginalSecUrl(source, QStringLiteral("https://archive.test"));
        QCOMPARE(url.value_or(QString()), expected);
    }

    void aCikWrittenAsANumberGivesNoAddress()
    {
        // The number has the same digits as an accepted CIK, but only text will do. The other
        // members are valid, so the type alone decides.
        const json::Object source {{"issuer_cik", 123456}, {"accession", "0000123456-26-000011"},
            {"filename", "a.htm"}, {"raw_sha256", kSha.toStdString()}};
        QVERIFY(!orvexResearchOriginalSecUrl(source));
        QVERIFY(orvexResearchSecArchiveOrigin().startsWith(u"https://"));
    }

    void checkAndSourceLines()
    {
        QCOMPARE(orvexResearchCheckItemHeadline(frozenRecord(R"({"key":"k","state":"ok"})")),
            QStringLiteral("unknown · k · ok"));
        QCOMPARE(orvexResearchCheckItemHeadline(frozenRecord(R"({"requirement_id":"r"})")),
            QStringLiteral("r · unknown · unknown"));
        // An empty list is written [] and an absent one "unknown", so a reader can tell "none
        // recorded" from "not recorded". The first line ends in a separator and a space because
        // nothing follows the state.
        QCOMPARE(
            orvexResearchCheckLines(frozenRecord(
                R"({"check":"c","state":"s","fact_ids":["f1","f2"],"reconciliation_ids":[]})")),
            (QStringList {QStringLiteral("c: s · "), QStringLiteral("Check ID: unknown"),
                QStringLiteral("Observed unknown / original unknown"),
                QStringLiteral("Source versions unknown · facts [f1, f2] · contexts unknown"),
                QStringLiteral("Reconciliations [] · mapping unknown"),
                QStringLiteral("Source field unknown")}));
        // The second observation is the number 3 and not an object. It is passed over, so two
        // entries give one line.
        QCOMPARE(orvexResearchSourceLines(frozenRecord(R"({"endpoint":"/e",
                     "first_seen_at":"0001-01-01T00:00:00Z","retrieved_at":"yesterday",
                     "observations":[{"fetched_at":"2024-03-31T20:00:00Z","response_status":200},3]})")),
            (QStringList {QStringLiteral("Source version unknown · /e"),
                QStringLiteral("Raw SHA unknown"),
                QStringLiteral(
                    "First seen unknown · original retrieval unknown (invalid timestamp)"),
                QStringLiteral("Published unknown"),
                QStringLiteral("Fresh response observed 2024-03-31T20:00:00.000Z · recorded "
                               "unknown · HTTP 200")}));
        // The space after USD belongs to the expected text and must survive editing.
        QCOMPARE(orvexResearchFactLines(frozenRecord(
                     R"({"id":"f","concept":"c","state":"reported","value":"1","unit":"USD"})")),
            (QStringList {QStringLiteral("Fact f · c · 1 (reported) USD "),
                QStringLiteral("Source field unknown")}));
    }

    void reassessedLine()
    {
        OrvexResearchAssessmentRecord record;
        // A new record has no valid times. The two gaps are worded differently, "(time unknown)"
        // for the assessment and "unknown" for the cutoff.
        QCOMPARE(orvexResearchReassessedLine(record),
            QStringLiteral("Frozen inputs reassessed (time unknown). Original cutoff unknown. The "
                           "original report is unchanged."));
        record.assessedAt = QDateTime(QDate(2024, 4, 2), QTime(9, 0), Qt::UTC);
        record.originalCutoff = QDateTime(QDate(2024, 3, 31), QTime(20, 0), Qt::UTC);
        QCOMPARE(orvexResearchReassessedLine(record),
            QStringLiteral("Frozen inputs reassessed 2024-04-02T09:00:00.000Z. Original cutoff "
                           "2024-03-31T20:00:00.000Z. The original report is unchanged."));
    }
};

ORVEX_TEST_MAIN(ResearchFrozenChecksTextTest)
#include "tst_research_frozen_checks_text.moc"
