/*
 * Feeds link texts to parseDeepLink() and compares the result with one expected line per row. The
 * parser returns a variant, which describe() flattens into text with "-" for each absent part, so
 * a row checks the kind of target and its fields at once. "external" stands for a link the parser
 * does not accept as an address inside the application. The rows also pin where parsing is lenient
 * and where one bad part rejects the whole link.
 */
#include "app/shell/app_router.h"
#include "app/shell/page_table.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// One line per target so that a table row names everything the parser kept.
QString describe(const DeepLinkTarget &target)
{
    // Prints an optional of any type. Going through QVariant lets the same lambda serve texts and
    // numbers, so the year 2024 comes out as "2024".
    const auto opt = [](const auto &value) {
        if (!value)
            return QStringLiteral("-");
        return QVariant::fromValue(*value).toString();
    };
    // The branches are chosen at compile time by the target's exact type. The last one takes
    // whatever type is left, so a new kind of target needs its own branch above it unless it has
    // an id to print.
    return std::visit(
        [&](const auto &t) -> QString {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, ExternalTarget>)
                return QStringLiteral("external");
            else if constexpr (std::is_same_v<T, PageTarget>)
                return QStringLiteral("page ") + pageInfo(t.page).value;
            else if constexpr (std::is_same_v<T, ChecklistsTarget>)
                return QStringLiteral("checklists %1 %2").arg(opt(t.symbol), opt(t.runId));
            else if constexpr (std::is_same_v<T, OrvexResearchTarget>)
                return QStringLiteral("research new=%1 %2 %3 %4 %5 %6 %7")
                    .arg(t.startNew)
                    .arg(opt(t.symbol), opt(t.runId), opt(t.view), opt(t.evidenceId),
                        opt(t.pointer),
                        t.compareRuns ? t.compareRuns->first + "," + t.compareRuns->second
                                      : QStringLiteral("-"));
            else if constexpr (std::is_same_v<T, StockTarget>)
                return QStringLiteral("stock %1 %2 %3 %4 %5")
                    .arg(t.symbol, opt(t.section), opt(t.year), opt(t.quarter))
                    .arg(t.analysis);
            else if constexpr (std::is_same_v<T, CommodityTarget>)
                return QStringLiteral("commodity ") + t.symbol;
            else
                return QStringLiteral("wire %1").arg(t.id);
        },
        target);
}

const QString kRun = QStringLiteral("0f8e4a2c-1b3d-4e5f-8a9b-0c1d2e3f4a5b");
// Differs from kRun in the first digit only, so a comparison of the two is a valid pair of
// distinct runs.
const QString kOtherRun = QStringLiteral("1f8e4a2c-1b3d-4e5f-8a9b-0c1d2e3f4a5b");

} // namespace

class DeepLinksTest : public QObject {
    Q_OBJECT
private slots:
    void parsesInAppAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        // The symbol is put into upper case. The three dashes are section, year and quarter, and
        // the final 0 is the analysis flag, a bool printed as a number.
        QTest::newRow("stock lower case") << "/stock/aapl"
                                          << "stock AAPL - - - 0";
        QTest::newRow("stock section") << "/stock/AAPL#peers"
                                       << "stock AAPL peers - - 0";
        // An unknown fragment is dropped and the stock still opens, whereas an extra path segment,
        // as in "section as segment", rejects the link.
        QTest::newRow("unknown section") << "/stock/AAPL#nowhere"
                                         << "stock AAPL - - - 0";
        // Outer spaces, the doubled inner slash, the trailing slash and the query are all
        // tolerated here.
        QTest::newRow("stock query ignored") << " /stock//AAPL/?x=1 "
                                             << "stock AAPL - - - 0";
        QTest::newRow("section as segment") << "/stock/AAPL/peers"
                                            << "external";
        // Route words are case-sensitive, unlike symbols.
        QTest::newRow("capital segment") << "/Stock/AAPL"
                                         << "external";
        // This path sets four things at once: section transcripts, year 2024, quarter 3 and the
        // analysis flag, printed as 1.
        QTest::newRow("transcript analysis") << "/stock/MSFT/transcripts/2024/3/analysis"
                                             << "stock MSFT transcripts 2024 3 1";
        // 1989 is refused and 2024 is accepted, so the lower limit for years lies between them.
        QTest::newRow("year 1989") << "/stock/MSFT/transcripts/1989/3/analysis"
                                   << "external";
        QTest::newRow("quarter 5") << "/stock/MSFT/transcripts/2024/5/analysis"
                                   << "external";
        // The symbol has 16 letters, which is over the limit.
        QTest::newRow("long symbol") << "/stock/ABCDEFGHIJKLMNOP"
                                     << "external";
        QTest::newRow("dashboard") << "/dashboard"
                                   << "page dashboard";
        // A page link drops its query and fragment, but one more path segment, as in the next row,
        // makes it external.
        QTest::newRow("dashboard query") << "/dashboard?tab=1#x"
                                         << "page dashboard";
        QTest::newRow("dashboard deeper") << "/dashboard/more"
                                          << "external";
        QTest::newRow("orvexblog") << "/orvexblog"
                                   << "page orvexblog";
        // Not every screen can be opened by a link: /settings and /admin are refused, while
        // /orvexblog is accepted.
        QTest::newRow("settings") << "/settings"
                                  << "external";
        QTest::newRow("admin") << "/admin"
                               << "external";
        QTest::newRow("bare slash") << "/"
                                    << "external";
        // Two leading slashes introduce a host name in a URL, so this is not a path inside the
        // application, although a doubled slash further in is accepted.
        QTest::newRow("two slashes") << "//evil.example/stock/AAPL"
                                     << "external";
        QTest::newRow("scheme") << "https://orvex.example/stock/AAPL"
                                << "external";
        QTest::newRow("no slash") << "stock/AAPL"
                                  << "external";
        // "%zz" is not a valid percent escape, and the link is refused instead of being read
        // literally.
        QTest::newRow("bad escape") << "/stock/%zz"
                                    << "external";
        QTest::newRow("checklists") << "/checklists"
                                    << "checklists - -";
        // "%20aapl%20" decodes to " aapl ", which is then trimmed and put into upper case.
        QTest::newRow("checklists symbol") << "/checklists?symbol=%20aapl%20"
                                           << "checklists AAPL -";
        // Checklist links are strict about their query: a repeated symbol or an unknown parameter
        // rejects the link, where a stock link would ignore its query.
        QTest::newRow("two symbols") << "/checklists?symbol=A&symbol=B"
                                     << "external";
        QTest::newRow("other parameter") << "/checklists?ticker=A"
                                         << "external";
        // Run ids are accepted in either case and kept in lower case.
        QTest::newRow("checklist run")
            << "/checklists/runs/" + kRun.toUpper() << "checklists - " + kRun;
        QTest::newRow("wire 42") << "/orvexwire/42"
                                 << "wire 42";
        // The id must be a positive number, so 0, a word and a missing id are all refused.
        QTest::newRow("wire 0") << "/orvexwire/0"
                                << "external";
        QTest::newRow("wire word") << "/orvexwire/latest"
                                   << "external";
        QTest::newRow("wire alone") << "/orvexwire"
                                    << "external";
        QTest::newRow("commodity") << "/commodity/gc=f"
                                   << "commodity GC=F";
        // Unlike a stock link, a commodity link with a query is refused.
        QTest::newRow("commodity query") << "/commodity/GC=F?x=1"
                                         << "external";
        // After the flag come symbol, run, view, evidence id, pointer and the pair to compare,
        // which makes six dashes when nothing is given.
        QTest::newRow("research") << "/orvexresearch"
                                  << "research new=0 - - - - - -";
        QTest::newRow("research new") << "/orvexresearch/new?symbol=%20msft"
                                      << "research new=1 MSFT - - - - -";
        // A symbol may not begin with a digit.
        QTest::newRow("research bad symbol") << "/orvexresearch/new?symbol=1ABC"
                                             << "external";
        QTest::newRow("research run view") << "/orvexresearch/runs/" + kRun + "/debate"
                                           << "research new=0 - " + kRun + " debate - - -";
        QTest::newRow("research unknown view") << "/orvexresearch/runs/" + kRun + "/x"
                                               << "external";
        QTest::newRow("research compare") << "/orvexresearch/compare?runs=" + kRun + "," + kOtherRun
                                          << "research new=0 - - - - - " + kRun + "," + kOtherRun;
        // The two ids differ only in letter case. They count as the same run, and a run cannot be
        // compared with itself.
        QTest::newRow("compare same run")
            << "/orvexresearch/compare?runs=" + kRun + "," + kRun.toUpper() << "external";
        // In a JSON Pointer "~1" stands for a slash inside a key. The target keeps the escaped
        // form, so the expected text still reads /a~1b/0.
        QTest::newRow("evidence pointer")
            << "/orvexresearch/runs/" + kRun + "/evidence/" + kOtherRun + "?pointer=/a~1b/0"
            << "research new=0 - " + kRun + " evidence " + kOtherRun + " /a~1b/0 -";
        // A JSON Pointer allows only "~0" and "~1", so "~2" makes the link invalid.
        QTest::newRow("pointer bad escape")
            << "/orvexresearch/runs/" + kRun + "/evidence/" + kOtherRun + "?pointer=/a~2"
            << "external";
        // One slash and 300 letters give a pointer of 301 characters, which is too long.
        QTest::newRow("pointer 301") << "/orvexresearch/runs/" + kRun + "/evidence/" + kOtherRun
                + "?pointer=/"
                + QString(300, 'a') << "external";
    }
    void parsesInAppAddresses()
    {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        QCOMPARE(describe(parseDeepLink(link)), expected);
    }
};

ORVEX_TEST_MAIN(DeepLinksTest)
#include "tst_deep_links.moc"
