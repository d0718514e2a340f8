/*
 * Runs small Markdown sources, link targets, image addresses and column widths through the
 * research text code and compares each result with an expected value. A slot ending in `_data`
 * fills a table, and QtTest calls the slot of the same name once for each row. For the parse cases
 * the block tree is flattened into one line of text, so a source and its expected structure stand
 * side by side. The streaming cases compare the block lists themselves and use that flat text only
 * to explain a failure. The budget cases tie the cost estimate to the parser, which must return no
 * blocks exactly when the estimate refuses Markdown. No state is carried from one row to the next.
 */
#include "app/ui/research_markdown_budget.h"
#include "app/ui/research_markdown_parse.h"
#include "app/ui/research_markdown_policy.h"
#include "app/ui/research_markdown_table.h"
#include "tests/support/test_main.h"
#include "tests/ui/research_shapes.h"

using namespace orvex;

namespace {

using Kind = MarkdownBlock::Kind;
using InlineKind = MarkdownInline::Kind;

// A compact rendering of inline runs and of the block tree, so that cases read
// as one line each.
QString outlineRuns(const MarkdownInlines &runs)
{
    QString text;
    for (const MarkdownInline &run : runs) {
        // There is no default, so a kind missing from these cases adds nothing to the outline.
        // Give a new kind its own mark here, or a case using it can't show that it was read.
        switch (run.kind) {
        case InlineKind::stock:
            // The braces tell a recognised chip from plain text: a symbol that is refused keeps
            // its double brackets in the outline, as in `[[stock:BRK B]]`.
            text += QStringLiteral("{stock:%1}").arg(run.text);
            break;
        case InlineKind::code:
            text += QStringLiteral("`%1`").arg(run.text);
            break;
        case InlineKind::footnoteReference:
            // The run's text is the number given to the note, not the label in the source: `B[^b]`
            // reads as `B^1`.
            text += QStringLiteral("^%1").arg(run.text);
            break;
        case InlineKind::image:
            // An image run must carry a link, as it is dereferenced here without a check. The
            // run's text is the label.
            text += QStringLiteral("{img %1|%2}").arg(*run.link, run.text);
            break;
        case InlineKind::softBreak:
        case InlineKind::lineBreak:
            // Both breaks give the same mark, so two outlines can be equal while their runs
            // differ.
            text += u'/';
            break;
        case InlineKind::text:
            // The link is optional on a text run. Its target is written in front of the text with
            // no closing mark, so the outline doesn't show where a linked run ends and plain text
            // begins.
            text += run.link ? QStringLiteral("<%1>%2").arg(*run.link, run.text) : run.text;
        }
    }
    return text;
}

// Calls itself for the children of a container and puts their outline in parentheses, with
// siblings separated by a space. `- [x] done` alone gives `ul([x]li(p(done)))`.
QString outline(const QList<MarkdownBlock> &blocks)
{
    QStringList parts;
    for (const MarkdownBlock &block : blocks) {
        // Only paragraphs and headings use this text; the other kinds are written from their
        // literal, children or rows.
        const QString inlineText = outlineRuns(block.inlines);
        switch (block.kind) {
        case Kind::paragraph:
            parts << QStringLiteral("p(%1)").arg(inlineText);
            break;
        case Kind::heading:
            // The level goes in first: a number can't bring in a placeholder of its own, so the
            // second `arg` fills only the `%2` of the pattern.
            parts << QStringLiteral("h%1(%2)").arg(block.level).arg(inlineText);
            break;
        case Kind::math:
            // Formulas are written from the literal, not from inline runs, so underscores, stars
            // and brackets show up just as the parser stored them.
            parts << QStringLiteral("math(%1)").arg(block.literal);
            break;
        case Kind::codeBlock:
            parts << QStringLiteral("code(%1)").arg(block.literal);
            break;
        case Kind::listItem:
            // The task mark has three states: not set for a plain item, set and true for a ticked
            // one, set and false for an open one. The first test asks whether it is set, the
            // second reads its value.
            parts << (block.task ? (*block.task ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                                 : QString())
                    + QStringLiteral("li(%1)").arg(outline(block.children));
            break;
        case Kind::list:
            // Both texts are passed in one `arg` call, which fills the two places in a single
            // pass, so a `%1` inside the children's outline is not taken for a placeholder.
            parts << QStringLiteral("%1(%2)").arg(
                block.ordered ? QStringLiteral("ol%1").arg(block.start) : QStringLiteral("ul"),
                outline(block.children));
            break;
        case Kind::table: {
            QStringList rows;
            for (const auto &row : block.rows) {
                QStringList cells;
                // Empty cells still leave their separator, which makes the padding of short rows
                // visible: `2|` is a row of two cells, while a row of one cell would read `2`.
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
            // For a footnote the level holds its number, the same one its reference shows.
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
        // A formula inside a paragraph becomes a block of its own. The text around it turns into
        // separate paragraphs without the spaces next to the formula, and no empty paragraph
        // follows the last one.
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
        // Two dollars open the formula and two close it, which leaves the middle one as its
        // content.
        QTest::newRow("five dollars") << "$$$$$"
                                      << "math($)";
        // The last row has one cell and is padded to the two columns. The outline doesn't write
        // alignment, so this case says nothing about the colons in the second line.
        QTest::newRow("table") << "| A | B |\n|:--|--:|\n| 1 | [[stock:X]] |\n| 2 |"
                               << "table(A|B;1|{stock:X};2|)";
        // The table parser refuses a formula node in a cell; the formula stays as
        // code.
        QTest::newRow("formulas in table cells") << "| a | $$x$$ |\n|--|--|\n| $$y^2$$ | b |"
                                                 << "table(a|`x`;`y^2`|b)";
        // A fuzzer's input: the formula around a NUL once leaked its node on every
        // parse.
        QTest::newRow("formula around NUL in a table row")
            << QString::fromUtf8("||\n|-\n$$\0$$", 11) << QStringLiteral("table(;`\uFFFD`)");
        QTest::newRow("task list") << "- [x] done\n- [ ] open\n- plain"
                                   << "ul([x]li(p(done)) [ ]li(p(open)) li(p(plain)))";
        QTest::newRow("ordered start") << "3. c\n4. d"
                                       << "ol3(li(p(c)) li(p(d)))";
        // Numbers follow the first reference, not the order of the definitions: `b` is referenced
        // first, so `beta` becomes note 1 although it is defined last.
        QTest::newRow("footnotes in reference order")
            << "B[^b] A[^a]\n\n[^a]: alpha\n[^b]: beta"
            << "p(B^1 A^2) notes(fn1(p(beta)) fn2(p(alpha)))";
        QTest::newRow("raw html is text") << "<script>x()</script>\n\na <b>b</b>"
                                          << "p(<script>x()</script>) p(a <b>b</b>)";
        QTest::newRow("links") << "[a](stock/AAPL) [b](source:abc)"
                               << "p(<stock/AAPL>a <source:abc>b)";
        // The label is the alternative text if there is one, otherwise the title, otherwise the
        // fixed words `Report image`.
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
        // A failed `QVERIFY` leaves the function, so the optional is not dereferenced when the
        // parser returned nothing.
        QVERIFY(blocks);
        QCOMPARE(outline(*blocks), expected);
    }

    // What is parsed is decided where the parser's cost lies: markers crowded
    // into one paragraph, table cells, nesting and length, not the length alone.
    // Read as it streams in, a character or a few at a time, a text reads at every step as it
    // would read whole.
    void streamedReadingMatchesAWholeOne_data()
    {
        QTest::addColumn<QString>("text");
        // The blank line before `- three` makes the whole list loose, so items already read have
        // to change when later text arrives.
        QTest::newRow("paragraphs and a tight list turning loose")
            << QStringLiteral("Orders **rose**.\n\n- one\n- two\n\n- three\n\nAfter.");
        // `Title` is an ordinary paragraph until the line under it arrives and turns it into a
        // heading.
        QTest::newRow("setext heading and lists interrupting paragraphs")
            << QStringLiteral("Title\n===\nText\n- a\n  more\n1. b\n\nSub\n---\nend");
        // The header line is still paragraph text until the delimiter row is read, so the last
        // line of a paragraph must be able to leave it and become a table.
        QTest::newRow("table growing from a paragraph")
            << QStringLiteral("Lead in\n| A | B |\n|---|--:|\n| 1 | 2 |\n| 3 |\n\ntail $$x$$");
        QTest::newRow("fences, quotes and nesting") << QStringLiteral(
            "```\ncode\n\nmore\n```\n> quote\nlazy\n\n- a\n  > b\n    - c\n\n    indented");
        QTest::newRow("stock links, html and breaks")
            << QStringLiteral("[[stock:ALPN]] up  \nnext\n<div>\nraw\n</div>\n\n* x\n+ y");
        // The definitions come last but change the first paragraph: its references become a link
        // and a note only once they are known.
        QTest::newRow("reference definitions read whole") << QStringLiteral(
            "See [the filing][f] and note[^1].\n\n- item\n\n[f]: https://a.example/f\n[^1]: Note.");
    }
    void streamedReadingMatchesAWholeOne()
    {
        QFETCH(QString, text);
        // A step of 1 stops at each prefix, the full text included. A step of 7 reads lengths 1,
        // 8, 15 and so on, so that several marks or a line end can arrive at once; its last prefix
        // may fall short of the whole text.
        for (const qsizetype step : {1, 7}) {
            std::optional<StreamedResearchMarkdown> streamed;
            for (qsizetype length = 1; length <= text.size(); length += step) {
                const QString prefix = text.left(length);
                // Each reading is handed the previous one, and null for the first of a run. The
                // old value stays in place until the call returns and is then replaced.
                streamed = readStreamedResearchMarkdown(prefix, streamed ? &*streamed : nullptr);
                const std::optional<QList<MarkdownBlock>> whole = parseResearchMarkdown(prefix);
                QCOMPARE(bool(streamed), bool(whole));
                // The check above returns on a mismatch, so `streamed` is set whenever `whole` is.
                // Blocks are compared directly because the outline drops details, such as which
                // kind of break a run is.
                if (whole && streamed->blocks != *whole)
                    QFAIL(qPrintable(QStringLiteral("After %1 characters: %2 against %3")
                                         .arg(length)
                                         .arg(outline(streamed->blocks), outline(*whole))));
            }
        }
    }

    // The two flags vary separately: 65 cells on a line cost only the tables, crowded brackets
    // only the Markdown, and 33 nested quotes both.
    void budget_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<bool>("tables");
        using test::ResearchShape;
        const QString rows = test::researchShape(ResearchShape::longTable, 2000);
        // Drops the first two lines: the inner search finds the end of the first, the outer one
        // the end of the second, and the text starts after that.
        const QString bodyRows = rows.mid(rows.indexOf(u'\n', rows.indexOf(u'\n') + 1) + 1);
        QTest::newRow("report at the limit")
            << test::researchShape(ResearchShape::report, kResearchMarkdownMaxChars) << true
            << true;
        QTest::newRow("one character more")
            << QString(kResearchMarkdownMaxChars + 1, u'a') << false << false;
        QTest::newRow("2,000-row table") << rows << true << true;
        QTest::newRow("same rows with no table: one paragraph") << bodyRows << false << true;
        // The first row continues the paragraph of the list item, so no table begins and the rows
        // pile up in it. After a plain line of text, as in the next case, the table does begin.
        QTest::newRow("same rows after a list item: one paragraph")
            << QStringLiteral("- item\n") + rows << false << true;
        QTest::newRow("table after a line of text")
            << QStringLiteral("Peers:\n") + rows << true << true;
        QTest::newRow("brackets in one paragraph")
            << QString(20000, u'[') + QString(20000, u']') << false << true;
        // This has 200 brackets in each of 200 paragraphs, 40,000 in all, as many as the case
        // above. Only their spread differs, so the limit must be counted per paragraph.
        QTest::newRow("same brackets in many paragraphs")
            << (QString(100, u'[') + QString(100, u']') + QStringLiteral("\n\n")).repeated(200)
            << true << true;
        QTest::newRow("long tight list")
            << QStringLiteral("- **Point** with a [link](https://example.com) and `code`\n")
                   .repeated(3000)
            << true << true;
        QTest::newRow("long ordered list") << QStringLiteral("1. First [a](b)\n")
                + QStringLiteral("2. Next **b** [c](d)\n").repeated(5000)
                                           << true << true;
        // Only a list starting at 1 can interrupt a paragraph, so these lines all join `Text`. In
        // the case above a list is already open, and each `2.` starts a new item.
        QTest::newRow("numbers after text continue it")
            << QStringLiteral("Text\n") + QStringLiteral("2. Next **b** [c](d)\n").repeated(5000)
            << false << true;
        QTest::newRow("65 cells on a line") << QStringLiteral("|a").repeated(65) << true << false;
        // Each body line has one cell but takes up two in a table of two columns: 11,000 rows make
        // 22,000 cells besides the header.
        QTest::newRow("table cells over the limit")
            << QStringLiteral("|a|b|\n|-|-|\n") + QStringLiteral("x\n").repeated(11000) << true
            << false;
        QTest::newRow("short paragraphs over the limit")
            << QStringLiteral("x\n\n").repeated(kResearchMarkdownMaxLines + 1) << false << true;
        QTest::newRow("hard breaks over the limit")
            << QStringLiteral("x  \n").repeated(kResearchMarkdownMaxLines + 1) << false << true;
        // The source has as many lines as the hard breaks above, but without the two trailing
        // spaces they flow together, so the line limit isn't reached.
        QTest::newRow("short lines of one paragraph")
            << QStringLiteral("x\n").repeated(kResearchMarkdownMaxLines + 1) << true << true;
        QTest::newRow("33 quotes deep")
            << QString(33, u'>') + QStringLiteral(" a") << false << false;
        QTest::newRow("32 quotes deep") << QString(32, u'>') + QStringLiteral(" a") << true << true;
    }
    void budget()
    {
        QFETCH(QString, source);
        QFETCH(bool, markdown);
        QFETCH(bool, tables);
        const ResearchMarkdownBudget budget = researchMarkdownBudget(source);
        QCOMPARE(budget.markdown, markdown);
        QCOMPARE(budget.tables, tables);
        // Only the Markdown flag decides whether the parser returns blocks; a text that loses just
        // its tables is still parsed.
        QCOMPARE(parseResearchMarkdown(source).has_value(), markdown);
    }

    void tableColumnWidths_data()
    {
        QTest::addColumn<QList<qreal>>("natural");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<QList<qreal>>("widths");
        QTest::newRow("all fit") << QList<qreal> {50, 100} << 300.0 << QList<qreal> {50, 100};
        // The narrow column keeps its 50, and the remaining 400 is split between the two wide
        // ones, 200 each.
        QTest::newRow("narrow keeps, wide share")
            << QList<qreal> {50, 400, 400} << 450.0 << QList<qreal> {50, 200, 200};
        QTest::newRow("equal shares")
            << QList<qreal> {300, 300} << 200.0 << QList<qreal> {100, 100};
        // An equal share would be 10, which is raised to 24. The columns then add up to 72, so the
        // result may be wider than the space available.
        QTest::newRow("never below the floor")
            << QList<qreal> {300, 300, 300} << 30.0 << QList<qreal> {24, 24, 24};
    }
    void tableColumnWidths()
    {
        QFETCH(QList<qreal>, natural);
        QFETCH(qreal, available);
        QFETCH(QList<qreal>, widths);
        QCOMPARE(researchTableColumnWidths(natural, available), widths);
    }

    void linkActions_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        using K = ResearchLinkAction::Kind;
        QTest::newRow("stock") << "stock/AAPL" << int(K::stock) << "AAPL";
        QTest::newRow("rooted stock") << "/stock/MSFT" << int(K::stock) << "MSFT";
        // A stock link has exactly one segment after `stock`; anything longer is ignored rather
        // than cut to the symbol.
        QTest::newRow("three segments") << "stock/AAPL/x" << int(K::ignore) << "";
        // Both spellings of a source link, with and without slashes, must give the same value.
        QTest::newRow("source path") << "source:abc" << int(K::source) << "abc";
        QTest::newRow("source host") << "source://abc" << int(K::source) << "abc";
        QTest::newRow("web") << "https://example.com/a?b=1" << int(K::web)
                             << "https://example.com/a?b=1";
        // A web scheme alone isn't enough: an address with a user name is ignored, and so is the
        // next one, which has no host.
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
        // The same host and path as the accepted case above, so the scheme alone decides.
        QTest::newRow("http") << "http://cdn.example.com/a.png" << false;
        QTest::newRow("localhost") << "https://localhost/a.png" << false;
        QTest::newRow("local") << "https://printer.local/a.png" << false;
        QTest::newRow("ipv4") << "https://10.0.0.1/a.png" << false;
        QTest::newRow("ipv6") << "https://[::1]/a.png" << false;
        // A host needs a dot in its name, which rules out single-word names of a local network;
        // `printer.local` has one and is refused for its ending.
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
