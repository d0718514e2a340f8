/*
 * Checks how biography text that mixes HTML tags and Markdown is split into blocks, how a block's
 * text is split into inline spans, and that the view lays out one item per block.
 * parseBioContent() leaves inline marks untouched in the block text, and bioInlineSpans()
 * interprets them in a second step. Two helpers flatten the results into one line of text, so that
 * a data row can state the expected type, text and order together.
 */
#include "app/stock/profile/executive_bio_markdown.h"
#include "tests/support/test_main.h"

#include <QLayout>

using namespace orvex;

namespace {

QString blocksText(const QList<BioBlock> &blocks)
{
    // Indexed by the enum value, so the names must stay in the order of the block types, and a new
    // type needs an entry here.
    static const char *names[] = {"h1", "h2", "h3", "p", "li", "quote", "code", "hr"};
    QStringList parts;
    for (const BioBlock &block : blocks)
        parts.append(
            QStringLiteral("%1[%2]").arg(QLatin1String(names[int(block.type)]), block.text));
    return parts.join(QLatin1Char(' '));
}

QString spansText(const QList<BioSpan> &spans)
{
    // The first name is blank because plain spans are printed bare and never look it up.
    static const char *names[] = {"", "b", "i", "code", "link", "tag"};
    QStringList parts;
    for (const BioSpan &span : spans)
        parts.append(span.kind == BioSpanKind::plain
                ? span.text
                : QStringLiteral("%1(%2)").arg(QLatin1String(names[int(span.kind)]), span.text));
    return parts.join(QLatin1Char('|'));
}

} // namespace

class ExecutiveBioMarkdownTest : public QObject {
    Q_OBJECT
private slots:
    void blocks_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("blocks");
        QTest::newRow("html paragraphs")
            << "<p>Joined in 2019.</p><p>Leads <strong>Cloud</strong>.</p>"
            << "p[Joined in 2019.] p[Leads <strong>Cloud</strong>.]";
        QTest::newRow("heading and list")
            << "<h2>Career</h2><ul><li>Chief Executive Officer</li><li>Board member</li></ul>"
            << "h2[Career] li[Chief Executive Officer] li[Board member]";
        QTest::newRow("lines join, blank ends") << "one\ntwo\n\nthree"
                                                << "p[one two] p[three]";
        // A marker counts only when a space follows it. "#Title" is therefore ordinary text and
        // joins the next line into one paragraph, while "* item" ends that paragraph without a
        // blank line.
        QTest::newRow("markers need their space")
            << "# Title\n#Title\n**Bold** start\n* item\n-item"
            << "h1[Title] p[#Title **Bold** start] li[item] p[-item]";
        // Only exactly three marks make a divider here: four dashes stay text, and "- - -" is read
        // as a list item holding "- -".
        QTest::newRow("dividers") << "a\n---\n***\n----\n- - -"
                                  << "p[a] hr[] hr[] p[----] li[- -]";
        // The language word after the opening fence is dropped, and heading or divider marks
        // inside the fence are kept as code.
        QTest::newRow("fenced code keeps inner indentation") << "```js\n# x\n  ---\n```\ntext"
                                                             << "code[# x\n  ---] p[text]";
        QTest::newRow("empty fence") << "```\n```"
                                     << "code[]";
        // The end of the input closes an open fence, so the code collected so far is not lost.
        QTest::newRow("unclosed fence") << "```\nlast line"
                                        << "code[last line]";
        QTest::newRow("heading shows marks literally")
            << "## **Early life**\n<h3><em>Board</em></h3>"
            << "h2[**Early life**] h3[<em>Board</em>]";
        // The doubly escaped tag ends up as visible text, while the singly escaped span turns into
        // a real tag and is removed.
        QTest::newRow("entities in two steps") << "&amp;lt;b&amp;gt;x &lt;span&gt;y"
                                               << "p[<b>x y]";
        QTest::newRow("unknown tags stay") << "a<br />b<H1>c"
                                           << "p[a<br />b<H1>c]";
        // The closing tag ends its line, so the second quote starts afresh. Adjacent quote lines
        // stay separate blocks, unlike paragraph lines.
        QTest::newRow("quote per line") << "<blockquote>Said it</blockquote>> twice"
                                        << "quote[Said it] quote[twice]";
        QTest::newRow("lone heading marker") << "# "
                                             << "p[#]";
        QTest::newRow("empty") << ""
                               << "";
    }
    void blocks()
    {
        QFETCH(QString, content);
        QFETCH(QString, blocks);
        QCOMPARE(blocksText(parseBioContent(content)), blocks);
    }

    void inlineSpans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spans");
        QTest::newRow("tags become marks") << "Leads <strong>Cloud</strong>."
                                           << "Leads |b(Cloud)|.";
        QTest::newRow("italic and code") << "<em>calm</em> and <code>x</code>"
                                         << "i(calm)| and |code(x)";
        QTest::newRow("link shows its label") << "[Company site](about-page)"
                                              << "link(Company site)";
        // No empty plain span is produced before a tag that opens the text. The tag stops at the
        // dot, leaving ".B" as plain text.
        QTest::newRow("cashtags") << "$ACME and $ABC.B"
                                  << "tag($ACME)| and |tag($ABC)|.B";
        // Lower-case letters do not match, and six capitals are rejected as a whole instead of
        // being cut to a shorter tag.
        QTest::newRow("not cashtags") << "$acme $ABCDEF"
                                      << "$acme $ABCDEF";
        QTest::newRow("unbalanced marks stay") << "a **b"
                                               << "a **b";
    }
    void inlineSpans()
    {
        QFETCH(QString, text);
        QFETCH(QString, spans);
        QCOMPARE(spansText(bioInlineSpans(text)), spans);
    }

    void viewRendersEveryBlock()
    {
        // One block each of heading, paragraph, list item, quote, code and divider makes the six
        // layout items.
        ExecutiveBioMarkdownView view("# T\ntext $ACME\n- item\n> q\n```\nc\n```\n---");
        QCOMPARE(view.layout()->count(), 6);
        ExecutiveBioMarkdownView empty("");
        QCOMPARE(empty.layout()->count(), 0);
    }
};

ORVEX_TEST_MAIN(ExecutiveBioMarkdownTest)
#include "tst_executive_bio_markdown.moc"
