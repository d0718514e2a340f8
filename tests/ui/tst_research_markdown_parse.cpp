#include "app/ui/research_markdown_parse.h"
#include "app/ui/research_markdown_policy.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

using Kind = MarkdownBlock::Kind;
using InlineKind = MarkdownInline::Kind;

// A compact rendering of inline runs and of the block tree, so that cases read as one line each.
QString outlineRuns(const MarkdownInlines &runs)
{
    QString text;
    for (const MarkdownInline &run : runs) {
        switch (run.kind) {
        case InlineKind::stock:
            text += QStringLiteral("{stock:%1}").arg(run.text);
            break;
        case InlineKind::code:
            text += QStringLiteral("`%1`").arg(run.text);
            break;
        case InlineKind::footnoteReference:
            text += QStringLiteral("^%1").arg(run.text);
            break;
        case InlineKind::image:
            text += QStringLiteral("{img %1|%2}").arg(*run.link, run.text);
            break;
        case InlineKind::softBreak:
        case InlineKind::lineBreak:
            text += u'/';
            break;
        case InlineKind::text:
            text += run.link ? QStringLiteral("<%1>%2").arg(*run.link, run.text) : run.text;
        }
    }
    return text;
}

QString outline(const QList<MarkdownBlock> &blocks)
{
    QStringList parts;
    for (const MarkdownBlock &block : blocks) {
        const QString inlineText = outlineRuns(block.inlines);
        switch (block.kind) {
        case Kind::paragraph:
            parts << QStringLiteral("p(%1)").arg(inlineText);
            break;
        case Kind::heading:
            parts << QStringLiteral("h%1(%2)").arg(block.level).arg(inlineText);
            break;
        case Kind::math:
            parts << QStringLiteral("math(%1)").arg(block.literal);
            break;
        case Kind::codeBlock:
            parts << QStringLiteral("code(%1)").arg(block.literal);
            break;
        case Kind::listItem:
            parts << (block.task ? (*block.task ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                                 : QString())
                    + QStringLiteral("li(%1)").arg(outline(block.children));
            break;
        case Kind::list:
            parts << QStringLiteral("%1(%2)").arg(
                block.ordered ? QStringLiteral("ol%1").arg(block.start) : QStringLiteral("ul"),
                outline(block.children));
            break;
        case Kind::table: {
            QStringList rows;
            for (const auto &row : block.rows) {
                QStringList cells;
                for (const auto &cell : row)
                    cells << outlineRuns(cell);
                rows << cells.join(u'|');
            }
            parts << QStringLiteral("table(%1)").arg(rows.join(u';'));
            break;
        }
        case Kind::footnotes:
            parts << QStringLiteral("notes(%1)").arg(outline(block.children));
            break;
        case Kind::footnoteDefinition:
            parts << QStringLiteral("fn%1(%2)").arg(block.level).arg(outline(block.children));
            break;
        case Kind::quote:
            parts << QStringLiteral("quote(%1)").arg(outline(block.children));
            break;
        case Kind::thematicBreak:
            parts << QStringLiteral("hr");
        }
    }
    return parts.join(u' ');
}

} // namespace

class ResearchMarkdownParseTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stock chips") << "Buy [[stock:BRK.B]], [[stock:^GSPC]] and [[stock:EUR-USD]]"
                                     << "p(Buy {stock:BRK.B}, {stock:^GSPC} and {stock:EUR-USD})";
        QTest::newRow("stock with space stays text") << "[[stock:BRK B]]"
                                                     << "p([[stock:BRK B]])";
        QTest::newRow("stock in code stays code") << "`[[stock:X]]`"
                                                  << "p(`[[stock:X]]`)";
        QTest::newRow("two formulas split the paragraph") << "see $$a+b$$ and $$c$$"
                                                          << "p(see) math(a+b) p(and) math(c)";
        QTest::newRow("formula keeps its source") << "$$a_1 * b_2 * [x]$$"
                                                  << "math(a_1 * b_2 * [x])";
        QTest::newRow("formula across lines") << "$$x =\ny$$"
                                              << "math(x =\ny)";
        QTest::newRow("lone dollars stay text") << "costs $$ 5"
                                                << "p(costs $$ 5)";
        QTest::newRow("dollars in code stay code") << "`$$x$$`"
                                                   << "p(`$$x$$`)";
        QTest::newRow("five dollars") << "$$$$$"
                                      << "math($)";
        QTest::newRow("table") << "| A | B |\n|:--|--:|\n| 1 | [[stock:X]] |\n| 2 |"
                               << "table(A|B;1|{stock:X};2|)";
        // The table parser refuses a formula node in a cell; the formula stays as code.
        QTest::newRow("formulas in table cells") << "| a | $$x$$ |\n|--|--|\n| $$y^2$$ | b |"
                                                 << "table(a|`x`;`y^2`|b)";
        // A fuzzer's input: the formula around a NUL once leaked its node on every parse.
        QTest::newRow("formula around NUL in a table row")
            << QString::fromUtf8("||\n|-\n$$\0$$", 11) << QStringLiteral("table(;`\uFFFD`)");
        QTest::newRow("task list") << "- [x] done\n- [ ] open\n- plain"
                                   << "ul([x]li(p(done)) [ ]li(p(open)) li(p(plain)))";
        QTest::newRow("ordered start") << "3. c\n4. d"
                                       << "ol3(li(p(c)) li(p(d)))";
        QTest::newRow("footnotes in reference order")
            << "B[^b] A[^a]\n\n[^a]: alpha\n[^b]: beta"
            << "p(B^1 A^2) notes(fn1(p(beta)) fn2(p(alpha)))";
        QTest::newRow("raw html is text") << "<script>x()</script>\n\na <b>b</b>"
                                          << "p(<script>x()</script>) p(a <b>b</b>)";
        QTest::newRow("links") << "[a](stock/AAPL) [b](source:abc)"
                               << "p(<stock/AAPL>a <source:abc>b)";
        QTest::newRow("image labels")
            << "![alt](https://x.com/a.png) ![](https://x.com/b.png \"T\") "
               "![](https://x.com/c.png)"
            << "p({img https://x.com/a.png|alt} {img "
               "https://x.com/b.png|T} {img https://x.com/c.png|Report "
               "image})";
        QTest::newRow("headings and code") << "# One\n## Two\n```\nx\ny\n```"
                                           << "h1(One) h2(Two) code(x\ny)";
        QTest::newRow("no strikethrough nor bare links") << "~~a~~ www.x.com"
                                                         << "p(~~a~~ www.x.com)";
    }
    void parses()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const auto blocks = parseResearchMarkdown(source);
        QVERIFY(blocks);
        QCOMPARE(outline(*blocks), expected);
    }

    void refusesTextsOverTheLimit()
    {
        QVERIFY(parseResearchMarkdown(QString(kResearchMarkdownMaxParsedChars, u'a')));
        QVERIFY(!parseResearchMarkdown(QString(kResearchMarkdownMaxParsedChars + 1, u'a')));
    }

    void linkActions_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        using K = ResearchLinkAction::Kind;
        QTest::newRow("stock") << "stock/AAPL" << int(K::stock) << "AAPL";
        QTest::newRow("rooted stock") << "/stock/MSFT" << int(K::stock) << "MSFT";
        QTest::newRow("three segments") << "stock/AAPL/x" << int(K::ignore) << "";
        QTest::newRow("source path") << "source:abc" << int(K::source) << "abc";
        QTest::newRow("source host") << "source://abc" << int(K::source) << "abc";
        QTest::newRow("web") << "https://example.com/a?b=1" << int(K::web)
                             << "https://example.com/a?b=1";
        QTest::newRow("user info") << "https://u:p@example.com" << int(K::ignore) << "";
        QTest::newRow("no host") << "http:///x" << int(K::ignore) << "";
        QTest::newRow("ftp") << "ftp://example.com" << int(K::ignore) << "";
        QTest::newRow("mailto") << "mailto:a@example.com" << int(K::ignore) << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << int(K::ignore) << "";
        QTest::newRow("file") << "file:///etc/passwd" << int(K::ignore) << "";
        QTest::newRow("empty") << "" << int(K::ignore) << "";
        QTest::newRow("malformed") << "http://exa mple.com" << int(K::ignore) << "";
    }
    void linkActions()
    {
        QFETCH(QString, target);
        QFETCH(int, kind);
        QFETCH(QString, value);
        const ResearchLinkAction action = researchLinkAction(target);
        QCOMPARE(int(action.kind), kind);
        QCOMPARE(action.value, value);
    }

    void imageSafety_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("safe");
        QTest::newRow("public https") << "https://cdn.example.com/a.png" << true;
        QTest::newRow("http") << "http://cdn.example.com/a.png" << false;
        QTest::newRow("localhost") << "https://localhost/a.png" << false;
        QTest::newRow("local") << "https://printer.local/a.png" << false;
        QTest::newRow("ipv4") << "https://10.0.0.1/a.png" << false;
        QTest::newRow("ipv6") << "https://[::1]/a.png" << false;
        QTest::newRow("no dot") << "https://intranet/a.png" << false;
        QTest::newRow("user info") << "https://u@cdn.example.com/a.png" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
    }
    void imageSafety()
    {
        QFETCH(QString, address);
        QFETCH(bool, safe);
        QCOMPARE(isSafeResearchImage(QUrl(address)), safe);
    }
};

ORVEX_TEST_MAIN(ResearchMarkdownParseTest)
#include "tst_research_markdown_parse.moc"
