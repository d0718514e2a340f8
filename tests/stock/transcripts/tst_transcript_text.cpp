/*
 * Checks three text conversions: decoding HTML entities, turning a transcript into plain text for
 * the clipboard, and showing a date. They are tested as plain functions from input to output, one
 * table for each. Input that can't be converted, such as an unknown entity or a text that is no
 * date, is expected to come through as text and not to vanish.
 */
#include "app/stock/transcripts/transcript_text.h"
#include "tests/support/test_main.h"

using namespace orvex;

// Makes the optional usable as a column type in dates_data, which needs a row without a value as
// well as blank ones.
Q_DECLARE_METATYPE(std::optional<QString>)

class TranscriptTextTest : public QObject {
    Q_OBJECT
private slots:
    void entities_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("named, any case") << "R&amp;D &Amp; &QUOT;x&quot;"
                                         << "R&D & \"x\"";
        // The first pass gives &lt;18 and the second <18.
        QTest::newRow("two passes") << "&amp;lt;18 months"
                                    << "<18 months";
        // Decoding stops after &amp;lt; and then &lt; even though a third pass would still find
        // something.
        QTest::newRow("at most two passes") << "&amp;amp;lt;"
                                            << "&lt;";
        // Code 39 is the apostrophe and hex 41 is A. The x that marks a hex number may be a
        // capital.
        QTest::newRow("decimal and hex") << "&#39;&#x41;&#X20AC;" << QString::fromUtf8("'A€");
        // A name that is not known stays exactly as written, with its & and semicolon.
        QTest::newRow("beyond the table")
            << QString::fromUtf8("&copy;&hellip;&foo;") << QString::fromUtf8("©…&foo;");
        QTest::newRow("zero stays") << "&#0;"
                                    << "&#0;";
        // The last Unicode code point is 0x10FFFF, so this is the first value past the range.
        QTest::newRow("beyond Unicode stays") << "&#x110000;"
                                              << "&#x110000;";
        // 55357 is 0xD83D, a high surrogate, and a low one follows. Even side by side they are not
        // joined into a character.
        QTest::newRow("surrogate stays") << "&#55357;&#xDC00;"
                                         << "&#55357;&#xDC00;";
        // These numbers overflow. Cut to its low 32 bits, the hex one would become 0x41 and show
        // an A, so the size has to be checked while the digits are read.
        QTest::newRow("too many digits stay") << "&#99999999999999999999999;&#x10000000000000041;"
                                              << "&#99999999999999999999999;&#x10000000000000041;";
        // 128200 lies above 0xFFFF and takes two QChars, a surrogate pair.
        QTest::newRow("astral character") << "&#128200;" << QString::fromUtf8("📈");
    }
    void entities()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(decodeHtmlEntities(text), decoded);
    }

    void clipboard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // The entity is escaped twice. It ends as an ordinary blank, not as a no-break space.
        QTest::newRow("paragraph with entity") << "<p>Hello&amp;nbsp;<b>world</b></p>"
                                               << "Hello world";
        // The tag goes but the label and its stamp stay, and a blank is put in where the words
        // followed the tag directly.
        QTest::newRow("stamped span label") << "[00:01:02] <span class='speaker-name'>Tim:</span>Hi"
                                            << "[00:01:02] Tim: Hi";
        // Four line ends shrink to two, and Windows line ends become plain ones.
        QTest::newRow("blank lines collapse") << "a\n\n\n\nb\r\n\r\nc"
                                              << "a\n\nb\n\nc";
        // Headings and labelled turns are set apart by an empty line, although the source has
        // single line ends. The label is found behind a stamp too, with its colon inside or
        // outside the asterisks.
        QTest::newRow("headings and bold labels")
            << "## Q&amp;A\n**Operator:** Welcome\n(00:02) **Ann Lee**: Thanks"
            << "Q&A\n\nOperator: Welcome\n\n(00:02) Ann Lee: Thanks";
        // For a script the content goes along with the tags; for a list the items stay and get
        // bullets.
        QTest::newRow("scripts, comments and lists")
            << "<script>x()</script><!-- note --><ul><li>One</li><li>Two</li></ul>"
            << QString::fromUtf8("• One\n\n• Two");
        // The backslash before the dollar sign is dropped, and a run of blanks and tabs becomes
        // one blank.
        QTest::newRow("emphasis and dollars") << "*soft* __under__ \\$5  \t wide"
                                              << "soft under $5 wide";
        QTest::newRow("blank") << " \n\t"
                               << "";
    }
    void clipboard()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(formatTranscriptForClipboard(text), plain);
    }

    void dates_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("shown");
        // The date as written: a late-evening UTC time is not moved to the next or previous day.
        QTest::newRow("date-time in UTC")
            << std::optional<QString>("2024-10-24T21:00:00Z") << "Oct 24, 2024";
        QTest::newRow("date") << std::optional<QString>(" 2025-01-30 ") << "Jan 30, 2025";
        // Text that does not parse as a date is shown trimmed.
        QTest::newRow("not a date") << std::optional<QString>(" Q3 call ") << "Q3 call";
        QTest::newRow("blank") << std::optional<QString>("  ") << "";
        QTest::newRow("absent") << std::optional<QString>() << "";
    }
    void dates()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, shown);
        QCOMPARE(formatTranscriptDate(text), shown);
    }
};

ORVEX_TEST_MAIN(TranscriptTextTest)
#include "tst_transcript_text.moc"
