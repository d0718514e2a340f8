/*
 * Checks the cleaning of Markdown mixed with HTML in three stages: splitting into blocks,
 * splitting a text into inline runs, and the finished view with its taps. The first two are table
 * tests: a helper flattens the parser's result into one string, which each row compares with its
 * expected text. Rows in the loops hold for both rule sets; the rows after them show where
 * briefing and blog differ.
 */
#include "app/ui/clean_markdown.h"
#include "base/clock.h"
#include "tests/support/test_main.h"
#include "tests/ui/research_objects.h"

#include <QTextDocument>

using namespace orvex;

namespace {

using Rules = CleanMarkdownRules;

QString blocksText(const QString &text, Rules rules)
{
    // Indexed by the numeric value of the block type, so the names must follow the order of that
    // enumeration and cover all of it.
    static const char *const kNames[]
        = {"h1", "h2", "h3", "quote", "bullet", "code", "divider", "p"};
    QStringList parts;
    for (const CleanBlock &block : parseCleanMarkdown(text, rules)) {
        const QString name = QLatin1String(kNames[int(block.type)]);
        // A block without text prints its bare name, as the divider does.
        parts << (block.text.isEmpty() ? name : name + u':' + block.text);
    }
    return parts.join(QStringLiteral(" / "));
}

// Runs as "**bold**", "*italic*", "`code`", "$SYM", "[label→address]" or their plain text.
QString runsText(const QString &text, Rules rules)
{
    QStringList parts;
    // The first match wins, so a bold link prints as a link and its weight does not show. A link
    // counts as present even when its address is empty, which prints as "[site→]".
    for (const MarkdownInline &run : cleanInlineRuns(text, rules)) {
        if (run.kind == MarkdownInline::Kind::stock)
            parts << u'$' + run.text;
        else if (run.kind == MarkdownInline::Kind::code)
            parts << u'`' + run.text + u'`';
        else if (run.link)
            parts << u'[' + run.text + QStringLiteral("→") + *run.link + u']';
        else if (run.strong)
            parts << QStringLiteral("**") + run.text + QStringLiteral("**");
        else if (run.emphasis)
            parts << u'*' + run.text + u'*';
        else
            parts << run.text;
    }
    return parts.join(u'|');
}

} // namespace

class CleanMarkdownTest : public QObject {
    Q_OBJECT
private slots:
    void blocks_data()
    {
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("blocks");
        for (const Rules rules : {Rules::briefing, Rules::blog}) {
            const char *set = rules == Rules::briefing ? "briefing " : "blog ";
            // Starts a row named after the rule set, with the rules column already filled; the
            // caller streams the other two columns.
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s%s", set, name) << rules;
            };
            row("upper-case tags stay text") << "<H2>Title</H2>"
                                             << "p:<H2>Title</H2>";
            row("lines join") << "line one\nline two\n\nnext"
                              << "p:line one line two / p:next";
            // The opening tag does not end the line before it, but the closing tag does end the
            // paragraph.
            row("paragraph tag joins the line before") << "lead<p>para text</p>tail"
                                                       << "p:lead para text / p:tail";
            // A fence still open at the end of the text gives a code block: the language word and
            // the last newline go, the indentation stays.
            row("unclosed fence") << "intro\n```js\nlet a;\n  b();\n"
                                  << "p:intro / code:let a;\n  b();";
            // With nothing after the opening fence there is no code block at all, not an empty
            // one.
            row("empty unclosed fence") << "intro\n```\n"
                                        << "p:intro";
            row("lists and headings")
                << "<h2 class=\"x\">Movers</h2><ul><li>one</li><li>two</li></ul>"
                << "h2:Movers / bullet:one / bullet:two";
            // The star follows the rule tag on the same source line and still starts a bullet, so
            // tags must break lines before list marks are looked for.
            row("quote and rule") << "<blockquote>calm</blockquote><hr/>* star\n• dot"
                                  << "quote:calm / divider / bullet:star / bullet:dot";
            // Four hashes, or a hash without a space after it, make no heading; both lines are
            // joined into one paragraph.
            row("hashes") << "#### four\n#tag\n## two"
                          << "p:#### four #tag / h2:two";
            // Entities are left as they are at this stage. Decoded here, the escaped text would
            // turn into a real heading and a quote; the inline stage decodes them later.
            row("escaped markup stays text") << "&lt;h2&gt;x&lt;/h2&gt;\n&gt; not a quote"
                                             << "p:&lt;h2&gt;x&lt;/h2&gt; &gt; not a quote";
        }
        // Links to "#changes" go together with their label, whether written as an anchor broken
        // over two lines or in Markdown, which leaves the doubled spaces. The other anchor loses
        // its tag and keeps its label.
        QTest::addRow("briefing changes anchors vanish")
            << Rules::briefing
            << "Moves <a href=\"/stock/AAPL#changes\">see\nchanges</a> and "
               "[more](/stock/MSFT#changes) <a class=\"t\" href=\"https://x.com\">site</a>."
            << "p:Moves  and  site.";
        // The section wrapper is dropped but the anchor stays in the block's text, since the
        // blog's inline stage still needs its address.
        QTest::addRow("blog keeps its anchors for the inline rules")
            << Rules::blog << "<section><a href=\"https://x.com\">site</a></section>"
            << "p:<a href=\"https://x.com\">site</a>";
    }

    void blocks()
    {
        QFETCH(Rules, rules);
        QFETCH(QString, text);
        QFETCH(QString, blocks);
        QCOMPARE(blocksText(text, rules), blocks);
    }

    void inlineRuns_data()
    {
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        for (const Rules rules : {Rules::briefing, Rules::blog}) {
            const char *set = rules == Rules::briefing ? "briefing " : "blog ";
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s%s", set, name) << rules;
            };
            // A chip needs upper-case letters, and six are too many. A plain "$aapl" prints with
            // its own dollar sign, so the bars between runs are what tell chips from text.
            row("chips") << "$AAPL, $aapl, $ABCDEF and $BRK"
                         << "$AAPL|, $aapl, $ABCDEF and |$BRK";
            // The unpaired first asterisk becomes plain text and the other two make the italics.
            row("two asterisks then one") << "**a*"
                                          << "*|*a*";
            row("tags and marks") << "<strong>s</strong> <i>i</i> `c` <code>d</code>"
                                  << "**s**| |*i*| |`c`| |`d`";
            row("upper-case tags stay") << "<B>x</B>"
                                        << "<B>x</B>";
            // "&amp;lt;" must end as "&lt;": a second decoding would make it "<". The decoded
            // "<b>" stays text because tags have been recognised by then.
            row("escaped markup decodes once, after the tags")
                << "&lt;b&gt;x&lt;/b&gt; &amp;lt;i&amp;gt; **a &amp; b**"
                << "<b>x</b> &lt;i&gt; |**a & b**";
            row("leftover tags are text") << "<script>alert(1)</script><img src=\"x\">"
                                          << "<script>alert(1)</script><img src=\"x\">";
        }
        // The run is still marked as a link, but with an empty address; the stock marker has no
        // meaning under these rules and stays as written.
        QTest::addRow("briefing link text goes nowhere")
            << Rules::briefing << "[site](https://x.com) [[stock:MSFT]]"
            << "[site→]| [[stock:MSFT]]";
        // The chip shows the symbol from the address, not the label: "Apple" becomes AAPL. All
        // three spellings give the same kind of run.
        QTest::addRow("blog stock links become chips")
            << Rules::blog
            << "[Apple](/stock/AAPL) [[stock:MSFT]] <a class=\"s\" href=\"/stock/NVDA\">Nvidia</a>"
            << "$AAPL| |$MSFT| |$NVDA";
        // Mail, relative and hostless addresses lose the link and keep the label as plain text.
        // The address of a kept link is decoded too, so "&amp;" comes out as "&".
        QTest::addRow("blog web links only with a host")
            << Rules::blog
            << "[mail](mailto:a@b.c) [rel](/docs/x) [s](https://x.com/a?b=1&amp;c=2) "
               "<a href=\"http://y.org\">y</a> [bare](https://)"
            << "mail| |rel| |[s→https://x.com/a?b=1&c=2]| |[y→http://y.org]| |bare";
    }

    void inlineRuns()
    {
        QFETCH(Rules, rules);
        QFETCH(QString, text);
        QFETCH(QString, runs);
        QCOMPARE(runsText(text, rules), runs);
    }

    void bodyIsOneSelectableDocumentWithTappableChipsAndLinks()
    {
        ManualClock clock;
        QStringList stocks, links;
        // One body with a chip in a paragraph, a chip in a list, a web link and escaped markup
        // inside a fence, so that a single document has to hold them all.
        const QString body = QStringLiteral(
            "<h2>Movers</h2><p>Shares of $NVDA rose. See [site](https://x.com/a).</p>"
            "<ul><li>Watch $AMD</li></ul><pre>```\nraw &lt;b&gt;\n```</pre>");
        for (const Rules rules : {Rules::briefing, Rules::blog}) {
            // The lists outlive each view, so what the briefing pass recorded must not count for
            // the blog pass.
            stocks.clear();
            links.clear();
            std::unique_ptr<ResearchMarkdown> view(makeCleanMarkdownView(
                body, rules, [&](const QString &symbol) { stocks << symbol; },
                [&](const QString &address) { links << address; }, clock));
            view->resize(500, 400);
            QTextDocument *document = view->document();
            const QString text = document->toPlainText();
            QVERIFY2(text.contains(QStringLiteral("Movers")), qPrintable(text));
            // Escaped markup in code must be decoded for display yet remain text.
            QVERIFY2(text.contains(QStringLiteral("raw <b>")), qPrintable(text));
            const QList<int> chips = test::researchObjectPositions(document);
            // Chips are objects inside the document and not widgets, so they are tapped by their
            // text position.
            for (const int position : chips)
                view->tapObjectAt(position);
            QVERIFY(stocks.contains(QStringLiteral("NVDA")));
            QVERIFY(stocks.contains(QStringLiteral("AMD")));
            // The address is tapped directly under both rule sets: blog passes it to the callback,
            // briefing reports nothing.
            view->tapLink(QStringLiteral("https://x.com/a"));
            QTRY_COMPARE(links,
                rules == Rules::blog ? QStringList {QStringLiteral("https://x.com/a")}
                                     : QStringList {});
        }
    }
};

ORVEX_TEST_MAIN(CleanMarkdownTest)

#include "tst_clean_markdown.moc"
