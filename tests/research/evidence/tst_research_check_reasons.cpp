/*
 * Checks how a single check reason is turned into what a reader sees: title, impact, source label,
 * family and place in the sorted list. Most tests are table driven, with rows that feed small JSON
 * objects or key strings through the readers and compare the resulting text. The rows together pin
 * the order in which sources of a value are consulted: what the reason declares, then its severity
 * or keys, then the catalogue. The last two tests walk the catalogue itself, checking its size per
 * family and that its codes read back unchanged.
 */
#include "app/research/evidence/orvex_research_check_catalog.h"
#include "app/research/evidence/orvex_research_check_reason.h"
#include "app/research/evidence/orvex_research_check_source_label.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

#include <QSet>

using namespace orvex;
using orvex::test::jsonObject;

namespace {

OrvexResearchEvidenceReason reasonFrom(const QString &json)
{
    return OrvexResearchEvidenceReason::fromJson(jsonObject(json));
}

QList<OrvexResearchEvidenceReason> reasonsFrom(const QStringList &jsons)
{
    QList<OrvexResearchEvidenceReason> reasons;
    for (const QString &json : jsons)
        reasons.append(reasonFrom(json));
    return reasons;
}

// "family: code code | family: code" for the groups in order.
QString groupOutline(const QList<OrvexResearchReasonGroup> &groups)
{
    QStringList parts;
    for (const auto &group : groups) {
        QStringList codes;
        for (const auto &reason : group.reasons)
            codes.append(reason.code);
        parts.append(group.family + QStringLiteral(": ") + codes.join(u' '));
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class ResearchCheckReasonsTest : public QObject {
    Q_OBJECT
private slots:
    void accessors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("impact");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("sourceLabel");
        // The code is trimmed before lookup. With no impact or severity given, the catalogue
        // decides, and the label joins the requirement's name with the date taken from the member
        // key.
        QTest::newRow("catalogue code")
            << R"({"code": " missing_sessions ", "requirement_id": "prices.daily.sessions",
                  "member_key": "prices:2024-06-28"})"
            << "Gaps in daily trading session history"
            << "blocking" << true << "daily price history, 2024-06-28";
        // Severity is trimmed and compared without regard to case, so " Warning " yields
        // qualifying. The empty impact does not count as declared.
        QTest::newRow("unknown code, padded Warning severity")
            << R"({"code": "probe_drift", "impact": "", "severity": " Warning "})"
            << "Unrecognised check (probe_drift)"
            << "qualifying" << false << "";
        // A title sent with the reason is enough to make a code recognised even though the
        // catalogue does not know it.
        QTest::newRow("unknown code with a server title")
            << R"({"code": "probe_drift", "title": "Probe drifted", "severity": "info"})"
            << "Probe drifted"
            << "qualifying" << true << "";
        // A sent title that merely repeats the fallback wording must not turn the check into a
        // recognised one. The raw string needs the delimiter j because its text contains a closing
        // parenthesis followed by a quote.
        QTest::newRow("server title of an unrecognised check")
            << R"j({"code": "probe_drift", "title": "Unrecognised check (probe_drift)"})j"
            << "Unrecognised check (probe_drift)"
            << "blocking" << false << "";
        // Without severity or catalogue entry nothing argues for leniency, so the impact falls to
        // blocking.
        QTest::newRow("unknown code without severity blocks") << R"({"code": "probe_drift"})"
                                                              << "Unrecognised check (probe_drift)"
                                                              << "blocking" << false << "";
        // A code that is not text counts as missing, and the fallback title then shows "unknown"
        // in its place.
        QTest::newRow("no code") << R"({"code": 5, "severity": "fatal"})"
                                 << "Unrecognised check (unknown)"
                                 << "blocking" << false << "";
        // Both losing sources would say qualifying here: severity info, and the catalogue entry
        // for stale, as the declared source label row shows.
        QTest::newRow("declared impact wins over severity and catalogue")
            << R"({"code": "stale", "impact": "blocking", "severity": "info"})"
            << "Source is older than the freshness window"
            << "blocking" << true << "";
        // Severity degraded gives qualifying although the catalogue on its own makes
        // missing_sessions blocking, as in the first row.
        QTest::newRow("declared impact in capitals is ignored")
            << R"({"code": "missing_sessions", "impact": "Qualifying", "severity": "degraded"})"
            << "Gaps in daily trading session history"
            << "qualifying" << true << "";
        // The catalogue alone rates not_yet_due as qualifying, so blocking can only come from the
        // severity, matched in capitals too.
        QTest::newRow("severity error over a qualifying catalogue impact")
            << R"({"code": "not_yet_due", "severity": "ERROR"})"
            << "Periodic filing not yet due"
            << "blocking" << true << "";
        QTest::newRow("unknown severity falls back on the catalogue")
            << R"({"code": "not_yet_due", "severity": "notice"})"
            << "Periodic filing not yet due"
            << "qualifying" << true << "";
        // A declared label is trimmed and used as it stands; the requirement id then adds nothing
        // to it.
        QTest::newRow("declared source label")
            << R"({"code": "stale", "source_label": " Quote feed ",
                  "requirement_id": "prices.latest_quote"})"
            << "Source is older than the freshness window"
            << "qualifying" << true << "Quote feed";
    }

    void accessors()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(QString, impact);
        QFETCH(bool, recognised);
        QFETCH(QString, sourceLabel);
        const auto reason = reasonFrom(json);
        QCOMPARE(reason.title(), title);
        QCOMPARE(reason.impact(), impact);
        // The three views of impact must agree: the text, the flag and the display label.
        QCOMPARE(reason.isBlocking(), impact == u"blocking");
        QCOMPARE(reason.impactLabel(), impact == u"blocking" ? "Blocking" : "Qualifying");
        QCOMPARE(reason.isRecognised(), recognised);
        QCOMPARE(reason.sourceLabel(), sourceLabel);
        // Holds for the rows with unknown or missing codes as well, so a reader is never left with
        // a blank explanation.
        QVERIFY(!reason.explanation().isEmpty());
    }

    void unknownCodeExplanation()
    {
        QCOMPARE(reasonFrom(R"({"code": "probe_drift"})").explanation(),
            "This verification check returned a code that this version of the app does not "
            "recognise; open Inspect to view the raw check details.");
        // An explanation sent with the reason replaces the catalogue's own text, even for a known
        // code.
        QCOMPARE(
            reasonFrom(R"({"code": "stale", "explanation": "Quote is a day old."})").explanation(),
            "Quote is a day old.");
    }

    void groupOrder_data()
    {
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QString>("outline");
        // Market prices lead because they block, although they arrive last. Within the family the
        // two codes swap their arrival order, so a group is sorted and not merely collected. The
        // 10-q member key alone places not_yet_due under SEC filings.
        QTest::newRow("blocking family first")
            << QStringList {R"({"code": "not_yet_due", "member_key": "10-q:FY2024Q3"})",
                   R"({"code": "report_complete", "requirement_id": "filings.10k.annual"})",
                   R"({"code": "missing_adjusted_close"})",
                   R"({"code": "missing_sessions", "requirement_id": "prices.daily.sessions"})"}
            << "Market prices: missing_sessions missing_adjusted_close | "
               "SEC filings: not_yet_due report_complete";
        // Blocking outranks the family order: the qualifying statement reason arrives first but is
        // listed second.
        QTest::newRow("blocking market prices before qualifying statements")
            << QStringList {R"({"code": "field_derived", "impact": "qualifying"})",
                   R"({"code": "stale_quote", "source_family": "Market prices"})"}
            << "Market prices: stale_quote | Financial statements: field_derived";
        // All three are qualifying, so only the family order counts. Zoning arrives before
        // Climate, yet Climate sorts first as a string, and both follow the known family.
        QTest::newRow("unknown families after the known, in string order") << QStringList {
            R"({"code": "a", "source_family": "Zoning", "severity": "info"})",
            R"({"code": "b", "source_family": "Climate", "severity": "info"})",
            R"({"code": "stale"})"} << "Evidence coverage: stale | Climate: b | Zoning: a";
        // The same code lands in three families because the member or requirement key decides
        // first. The keys are matched without regard to case, as "Ratios.Snapshot" and
        // "EARNINGS_CALL" show, and the impacts are equal, so the output gives the fixed family
        // order.
        QTest::newRow("keys name the family before the catalogue")
            << QStringList {R"({"code": "stale", "member_key": "final:/claims/2"})",
                   R"({"code": "stale", "requirement_id": "Ratios.Snapshot"})",
                   R"({"code": "stale", "member_key": "EARNINGS_CALL:Q1 FY2024"})"}
            << "Earnings calls: stale | Valuation & ratios: stale | Published claims: stale";
        // With no keys, value_mismatch takes its family from the catalogue, while probe has no
        // entry and falls to coverage, which is listed after published claims.
        QTest::newRow("unknown code without family is coverage")
            << QStringList {R"({"code": "probe", "severity": "warning"})",
                   R"({"code": "value_mismatch", "severity": "warning"})"}
            << "Published claims: value_mismatch | Evidence coverage: probe";
        QTest::newRow("nothing") << QStringList {} << "";
    }

    void groupOrder()
    {
        QFETCH(QStringList, reasons);
        QFETCH(QString, outline);
        const auto parsed = reasonsFrom(reasons);
        const auto groups = groupOrvexResearchReasons(parsed);
        QCOMPARE(groupOutline(groups), outline);
        // Sorting alone and reading the groups from first to last must give one sequence;
        // otherwise a flat list and a grouped view would disagree on the order of the same
        // reasons.
        QStringList flat;
        for (const auto &reason : sortOrvexResearchReasons(parsed))
            flat.append(reason.code);
        QStringList grouped;
        for (const auto &group : groups) {
            for (const auto &reason : group.reasons)
                grouped.append(reason.code);
        }
        QCOMPARE(flat, grouped);
    }

    void sourceLabels_data()
    {
        QTest::addColumn<QString>("requirement");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("label");
        // The period is turned round for display: FY2024Q3 becomes Q3 FY2024. The quarter prefix
        // also makes the statement "quarterly".
        QTest::newRow("quarterly statement") << "statements.income"
                                             << "quarter:FY2024Q3"
                                             << "quarterly income statement, Q3 FY2024";
        // Pointer indexes count from zero and labels from one, so /claims/0 is claim #1. With no
        // requirement, the part before the colon names the report.
        QTest::newRow("claim figure") << ""
                                      << "final:/claims/0/numeric_value"
                                      << "final report — published claim #1 (numeric figure)";
        QTest::newRow("window") << "insiders.window"
                                << "window:2024-01-01..2024-06-30"
                                << "insider transactions, 2024-01-01 to 2024-06-30";
        QTest::newRow("trailing twelve months")
            << "statements.ttm"
            << "ttm:2024-06-30"
            << "trailing twelve-month financial statements, through 2024-06-30";
        // A requirement of blanks counts as empty, and two empty keys give an empty label rather
        // than a placeholder.
        QTest::newRow("nothing") << " "
                                 << ""
                                 << "";
        // Both prefixes, income and annual, are stepped over to reach FY2023, while the
        // requirement still supplies the name.
        QTest::newRow("nested period prefix") << "statements.annual.5y"
                                              << "income:annual:FY2023"
                                              << "annual financial statements, FY2023";
        // A bar separates the parts as a colon does. Here the member's "balance" narrows the name
        // to the balance sheet, and "fy 2023", written with a space, is not added as a period.
        QTest::newRow("bar split") << "statements.annual.5y"
                                   << "balance|fy 2023"
                                   << "annual balance sheet";
        // The quarter may come before the year and in lower case; the result has the same form as
        // for FY2024Q3.
        QTest::newRow("quarter first fiscal label") << "statements.balance"
                                                    << "quarter:q2 fy2025"
                                                    << "quarterly balance sheet, Q2 FY2025";
        // A bare date is read by its requirement: for prices it is the day itself, while the cash
        // flow row below words it as the end of a period.
        QTest::newRow("price date") << "prices.daily.sessions"
                                    << "2024-06-28"
                                    << "daily price history, 2024-06-28";
        QTest::newRow("period end") << "statements.cashflow"
                                    << "2024-06-30"
                                    << "cash flow statement, period ended 2024-06-30";
        QTest::newRow("indicator") << "technicals.core"
                                   << "technicals:RSI_14"
                                   << "technical indicators, 14-day RSI";
        QTest::newRow("segments named by the base label") << "supplemental.segments"
                                                          << "segments:reconciliation"
                                                          << "segment-to-consolidated revenue "
                                                             "reconciliation";
        // A window needs two dates. As "soon" is not one, the whole range is dropped and only the
        // requirement's name remains.
        QTest::newRow("bad window") << "news.window"
                                    << "window:2024-01-01..soon"
                                    << "news coverage";
        // Unlike a bad window, a trailing period without a date still leaves a mark, the plain
        // "TTM".
        QTest::newRow("ttm without a date") << "statements.ttm"
                                            << "ttm:latest"
                                            << "trailing twelve-month financial statements, TTM";
        // The requirement is not known, so the form prefix of the member key has to supply the
        // name.
        QTest::newRow("prefix only") << "unknown.requirement"
                                     << "10-k:FY2023"
                                     << "Form 10-K annual filing, FY2023";
        // The member only repeats what the requirement says, so nothing is appended.
        QTest::newRow("snapshot") << "profile.snapshot"
                                  << "profile:snapshot"
                                  << "company profile";
        // Index 2 shows as #3. The support entry is described as a citation, without its own
        // index.
        QTest::newRow("risk item with support") << ""
                                                << "risk:/risks/2/support/0"
                                                << "risk analyst — risk #3 (source citation)";
        QTest::newRow("bare pointer") << ""
                                      << "/bull_thesis"
                                      << "bull thesis";
        QTest::newRow("stage coverage") << ""
                                        << "/coverage/market_analyst"
                                        << "market analyst coverage";
        QTest::newRow("coverage table") << ""
                                        << "/coverage"
                                        << "analyst coverage table";
        QTest::newRow("debate argument") << ""
                                         << "debate_bull:/arguments/4/text"
                                         << "bull researcher — debate argument #5";
        // A pointer with no known name is left out, so the label stops at the stage instead of
        // showing the raw path.
        QTest::newRow("unnamed part of a stage") << ""
                                                 << "research_chair:/notes/1"
                                                 << "research chair";
        // With neither a stage nor a named part, the label falls back on the requirement.
        QTest::newRow("unnamed part, no stage") << "citations"
                                                << "/notes/1"
                                                << "claim source citations";
        // The index is larger than a 64-bit integer can hold; the label then shows #1, the same as
        // for index zero.
        QTest::newRow("huge index") << ""
                                    << "/claims/99999999999999999999"
                                    << "published claim #1";
    }

    void sourceLabels()
    {
        QFETCH(QString, requirement);
        QFETCH(QString, member);
        QFETCH(QString, label);
        QCOMPARE(formatOrvexResearchSourceLabel(requirement, member), label);
    }

    // The rows add up to 249 blocking and 108 qualifying entries, 357 in all. A new catalogue
    // entry therefore needs its family's row changed here and the total in
    // catalogueCodesAreUnique.
    void catalogue_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("blocking");
        QTest::addColumn<int>("qualifying");
        QTest::newRow("statements") << "Financial statements" << 31 << 9;
        QTest::newRow("filings") << "SEC filings" << 31 << 9;
        QTest::newRow("calls") << "Earnings calls" << 0 << 8;
        QTest::newRow("prices") << "Market prices" << 22 << 8;
        QTest::newRow("valuation") << "Valuation & ratios" << 3 << 24;
        QTest::newRow("segments") << "Segment disclosures" << 2 << 15;
        QTest::newRow("profile") << "Company profile" << 15 << 5;
        QTest::newRow("ownership") << "Insider & ownership" << 0 << 6;
        QTest::newRow("claims") << "Published claims" << 109 << 10;
        QTest::newRow("coverage") << "Evidence coverage" << 36 << 14;
    }

    void catalogue()
    {
        QFETCH(QString, family);
        QFETCH(int, blocking);
        QFETCH(int, qualifying);
        int blockingSeen = 0;
        int qualifyingSeen = 0;
        for (const auto &entry : orvexResearchReasonCatalogue()) {
            if (QString::fromUtf8(entry.family.data(), qsizetype(entry.family.size())) != family)
                continue;
            const bool blocks = entry.impact == OrvexResearchCheckImpact::blocking;
            // The conditional yields one of the two counters itself, not a copy, so the increment
            // reaches the variable.
            ++(blocks ? blockingSeen : qualifyingSeen);
            // Every code reads back through a reason with the catalogue's words.
            const auto reason = OrvexResearchEvidenceReason::withCode(
                QString::fromLatin1(entry.code.data(), qsizetype(entry.code.size())));
            QVERIFY(reason.isRecognised());
            QCOMPARE(reason.isBlocking(), blocks);
            QCOMPARE(reason.family(), family);
            QVERIFY2(!entry.title.empty() && entry.explanation.ends_with('.'), entry.code.data());
        }
        QCOMPARE(blockingSeen, blocking);
        QCOMPARE(qualifyingSeen, qualifying);
    }

    void catalogueCodesAreUnique()
    {
        const auto catalogue = orvexResearchReasonCatalogue();
        QCOMPARE(catalogue.size(), std::size_t(357));
        // The set drops duplicates, so a repeated code would leave it smaller than the catalogue's
        // 357 entries.
        QSet<QByteArray> codes;
        for (const auto &entry : catalogue)
            codes.insert(QByteArray(entry.code.data(), qsizetype(entry.code.size())));
        QCOMPARE(codes.size(), 357);
        // Lookup is exact: "Stale" is not found although the lower-case code is in use above, and
        // empty text finds nothing.
        QVERIFY(!orvexResearchCatalogueEntry(u"Stale"));
        QVERIFY(!orvexResearchCatalogueEntry(u""));
        QVERIFY(orvexResearchCatalogueEntry(u"unrecognized_check"));
    }
};

ORVEX_TEST_MAIN(ResearchCheckReasonsTest)
#include "tst_research_check_reasons.moc"
