/*
 * Checks the path of a transcript from raw text to what a reader can search and step through.
 * Content is parsed into typed blocks, their shown text is searched for hits, and speaker turns
 * are matched by name and walked in a cycle. Offsets refer to the shown text, after inline markers
 * are dropped, so parsing, shownText and the search have to agree on it.
 */
#include "app/stock/transcripts/transcript_blocks.h"
#include "app/stock/transcripts/transcript_search.h"
#include "app/stock/transcripts/transcript_speakers.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

using Type = TranscriptBlockType;

// "type|speaker|text" per block, for compact expectations.
QStringList describedBlocks(const QString &content)
{
    // Indexed by the numeric value of the block type, so the names must stand in the same order as
    // the enum. A new type in the middle of the enum would shift them.
    static const char *names[] = {"h1", "h2", "h3", "speaker", "paragraph"};
    QStringList out;
    for (const TranscriptBlock &block : parseTranscriptBlocks(content))
        out.append(
            QStringLiteral("%1|%2|%3").arg(names[int(block.type)], block.speaker, block.text));
    return out;
}

// The block takes its text before its speaker, the reverse of this helper's parameters.
TranscriptBlock turnOf(const QString &speaker, const QString &text = QStringLiteral("Words."))
{
    return {Type::speaker, text, speaker};
}

} // namespace

class TranscriptBlocksTest : public QObject {
    Q_OBJECT
private slots:
    void parsing_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("blocks");
        // A speaker span starts a new block even in the middle of a line. The colon belongs to the
        // markup and is dropped from the name.
        QTest::newRow("mid-line speaker span")
            << R"(Intro <span class="speaker-name">Jane Doe:</span> Thanks, everyone.)"
            << QStringList {"paragraph||Intro", "speaker|Jane Doe|Thanks, everyone."};
        // Tag and class names are matched without regard to case, and a br ends the block before
        // it.
        QTest::newRow("mid-line span in capitals, after a break")
            << R"(Intro <SPAN class="Speaker-Name">Jane Doe:</span> Hi<br><span class="speaker-name">Ann:</span> Yes)"
            << QStringList {"paragraph||Intro", "speaker|Jane Doe|Hi", "speaker|Ann|Yes"};
        // An escaped entity is resolved once more, &amp;quot; to &quot; to a quote mark. The last
        // one is escaped twice and stops at &amp;lt; so it stays visible as text.
        QTest::newRow("entities the reader reads, one level deep")
            << "&amp;quot;Hi&amp;quot; &#39;a&nbsp;b&#39; &amp;amp;lt;"
            << QStringList {"paragraph||\"Hi\" 'a b' &amp;lt;"};
        QTest::newRow("bold operator")
            << "**Operator:** Welcome" << QStringList {"speaker|Operator|Welcome"};
        QTest::newRow("heading with entity") << "## Q&amp;A" << QStringList {"h2||Q&A"};
        // The number of # signs gives the depth, and a blank must follow them. Without it the line
        // is an ordinary paragraph and keeps its signs.
        QTest::newRow("headings by depth")
            << "# One\n### Three\n##NoSpace"
            << QStringList {"h1||One", "h3||Three", "paragraph||##NoSpace"};
        // The rule looks at form alone: a short lead-in that starts with a capital and ends in a
        // colon becomes a speaker, even when it is no name.
        QTest::newRow("capitalised lead-in is a speaker")
            << "In 2024: revenue grew" << QStringList {"speaker|In 2024|revenue grew"};
        QTest::newRow("lower-case lead-in is a paragraph")
            << "revenue grew: 5%" << QStringList {"paragraph||revenue grew: 5%"};
        // A to F make six words, so the line stays whole, colon included.
        QTest::newRow("six words are too many for a name")
            << "A B C D E F: hello" << QStringList {"paragraph||A B C D E F: hello"};
        // A label with nothing after it still makes a block, with empty text.
        QTest::newRow("label without words") << "Operator:" << QStringList {"speaker|Operator|"};
        QTest::newRow("line breaks and blank lines")
            << "First<br>Second<br />\n\n  Third  "
            << QStringList {"paragraph||First", "paragraph||Second", "paragraph||Third"};
        // The stamp has the same place as "Intro" above and is neither dropped nor joined to the
        // speaker's turn.
        QTest::newRow("time stamp before a span stays its own paragraph")
            << R"([00:01:02] <span class="speaker-name">Tim:</span> Hi)"
            << QStringList {"paragraph||[00:01:02]", "speaker|Tim|Hi"};
        QTest::newRow("leftover tags are text")
            << "<img src=\"http://x/y.png\"> shown"
            << QStringList {"paragraph||<img src=\"http://x/y.png\"> shown"};
    }
    void parsing()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, blocks);
        QCOMPARE(describedBlocks(content), blocks);
    }

    void inlineMarkersAreDroppedFromShownText()
    {
        const TranscriptBlock paragraph {Type::paragraph, "a **bold** and *soft* word", {}};
        QCOMPARE(shownText(paragraph), QStringLiteral("a bold and soft word"));
        const QList<InlineRun> runs = inlineRuns(paragraph.text);
        // The runs are "a ", bold, " and ", soft and " word", which puts the marked ones at 1 and
        // 3.
        QCOMPARE(runs.size(), 5);
        QVERIFY(runs.at(1).bold && runs.at(3).italic);
        // Headings show their text as written.
        QCOMPARE(shownText({Type::h2, "**Q&A**", {}}), QStringLiteral("**Q&A**"));
    }

    void hits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qsizetype>>("offsets");
        QTest::newRow("any case") << "The THE the"
                                  << "the" << QList<qsizetype> {0, 4, 8};
        // After the hit at 0 the search goes on at 2, where a single letter is left.
        QTest::newRow("no overlaps") << "aaa"
                                     << "aa" << QList<qsizetype> {0};
        // "İ" lower-cases to two characters; offsets stay those of the shown text.
        QTest::newRow("length-changing lower case")
            << QString::fromUtf8("İİ revenue") << "revenue" << QList<qsizetype> {3};
        QTest::newRow("none") << "margin"
                              << "guidance" << QList<qsizetype> {};
    }
    void hits()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QList<qsizetype>, offsets);
        // Offsets count UTF-16 units of the text as shown. In the row with two İ the word starts
        // at 3, while a search in the lower-cased copy would report 5.
        QCOMPARE(findTextHits(text, query), offsets);
    }

    void searchOrdersLabelHitsFirstAndWraps()
    {
        // The blanks round the query are trimmed. Block 0 gives one hit in its label and two in
        // its text, the second at 11 after "the end of ". Block 1 gives 0, since the asterisks are
        // not part of the shown text.
        TranscriptSearch search(
            {turnOf("The Host", "the end of the call"), {Type::paragraph, "**The** close", {}}});
        search.setQuery("  the ");
        const QList<TranscriptSearchMatch> expected {
            {0, true, 0}, {0, false, 0}, {0, false, 11}, {1, false, 0}};
        QCOMPARE(search.matches(), expected);
        // Positions count from 1 and come with the total. From the first of four, previous wraps
        // to the last and next wraps back.
        QCOMPARE(search.position(), (MatchPosition {1, 4}));
        QCOMPARE(search.previous(), (MatchPosition {4, 4}));
        QCOMPARE(search.next(), (MatchPosition {1, 4}));
        // An empty query has no matches: the position falls to 0 of 0 and next returns no value.
        search.setQuery("");
        QCOMPARE(search.position(), (MatchPosition {0, 0}));
        QVERIFY(!search.next());
    }

    void speakerNames_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("match");
        QTest::newRow("initial and first name") << "J. Smith"
                                                << "John Smith" << true;
        QTest::newRow("containment") << "Smith"
                                     << "John Smith" << true;
        // A shared last name is not enough; the first names or initials have to agree as well.
        QTest::newRow("same last name only") << "Ann Lee"
                                             << "Bob Lee" << false;
        QTest::newRow("case and spaces") << " dana whitfield "
                                         << "Dana Whitfield" << true;
        // With the dots taken away nothing is left to compare, and an empty name must not count as
        // contained in another.
        QTest::newRow("dots only") << "..."
                                   << "Ann Lee" << false;
    }
    void speakerNames()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, match);
        QCOMPARE(isSpeakerMatch(a, b), match);
        // The match must not depend on which of the two names comes first.
        QCOMPARE(isSpeakerMatch(b, a), match);
    }

    void speakerCycleWalksTurnsAndRestartsForAnotherSpeaker()
    {
        // Jane Doe has two turns, blocks 0 and 3, as "J. Doe" matches her too. Block 2 starts with
        // her name but is a paragraph, so it is not counted.
        const QList<TranscriptBlock> blocks {turnOf("Jane Doe"), turnOf("John Roe"),
            {Type::paragraph, "Jane Doe: not a turn here", {}}, turnOf("J. Doe")};
        SpeakerCycle cycle;
        // A turn holds the block's index, its number among the speaker's turns and their total.
        QCOMPARE(cycle.next(blocks, "Jane Doe"), (SpeakerTurn {0, 1, 2}));
        QCOMPARE(cycle.next(blocks, "Jane Doe"), (SpeakerTurn {3, 2, 2}));
        QCOMPARE(cycle.next(blocks, "Jane Doe"), (SpeakerTurn {0, 1, 2}));
        // Asking for another speaker forgets the place of the last one. Jane therefore starts
        // again at block 0 below and does not go on to block 3.
        QCOMPARE(cycle.next(blocks, "John Roe"), (SpeakerTurn {1, 1, 1}));
        QCOMPARE(cycle.next(blocks, "Jane Doe"), (SpeakerTurn {0, 1, 2}));
        QVERIFY(!cycle.next(blocks, "Nobody Here"));
    }
};

ORVEX_TEST_MAIN(TranscriptBlocksTest)
#include "tst_transcript_blocks.moc"
