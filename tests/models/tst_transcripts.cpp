/*
 * Checks how earnings-call transcripts are read: the list with its years, a single entry, the
 * speakers found in a text, and the detail answer. Readers look through alternative keys in a
 * fixed order, and speakers are extracted from the text when no speaker list was given. Junk that
 * can be skipped is separated from wrong types that must fail the whole answer with JsonTypeError.
 * Lists are joined into short texts in their stored order, so sorting is checked along with
 * content.
 */
#include "app/models/transcripts.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Prints entries as year/quarter without sorting them, so a wrong order shows up as a mismatch.
QString itemsText(const TranscriptsData &data)
{
    QStringList parts;
    for (const TranscriptItem &item : data.transcripts())
        parts << QStringLiteral("%1/%2").arg(item.year()).arg(item.quarter());
    return parts.join(QLatin1Char(','));
}

QString yearsText(const TranscriptsData &data)
{
    QStringList parts;
    for (qint64 year : data.availableYears())
        parts << QString::number(year);
    return parts.join(QLatin1Char(','));
}

} // namespace

class TranscriptsTest : public QObject {
    Q_OBJECT
private slots:
    void list_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("years");
        // The list may sit inside "data". An entry that is no object or has year 0 is dropped, and
        // the quarter may be text.
        QTest::newRow("items under data")
            << R"({"symbol":"X","data":{"items":[{"year":2024,"quarter":"2"},"x",{"year":0}]}})"
            << true << "2024/2"
            << "2024";
        // Offered years are used as given, without adding 2020 from the entry. A fractional number
        // is cut, 2024.6 to 2024, and "2024.0" adds no second 2024. A missing quarter becomes 1.
        QTest::newRow("offered years keep order, skip others")
            << R"({"transcripts":[{"year":2020}],"available_years":["2023",2024.6,null,true,"2024.0"]})"
            << true << "2020/1"
            << "2023,2024";
        // An offered list with nothing usable counts as none. Years then come from the entries,
        // each once and newest first, while the repeated entries themselves stay.
        QTest::newRow("years from entries when none offered")
            << R"({"transcripts":[{"year":2022},{"year":2024},{"year":2024},{"year":2023}],"available_years":["x"]})"
            << true << "2024/1,2024/1,2023/1,2022/1"
            << "2024,2023,2022";
        // Sorted by year, then by quarter, both descending.
        QTest::newRow("newest first")
            << R"({"transcripts":[{"year":2024,"quarter":1},{"year":2023,"quarter":4},{"year":2024,"quarter":3}]})"
            << true << "2024/3,2024/1,2023/4"
            << "2024,2023";
        // A number is cut to an integer, so quarter 2.9 is 2, but a text must be an integer once
        // trimmed. An entry without a year is dropped.
        QTest::newRow("year text that is not an integer is dropped")
            << R"({"transcripts":[{"year":"2024.0"},{"year":" 2021 ","quarter":2.9},{"quarter":2}]})"
            << true << "2021/2"
            << "2021";
        QTest::newRow("transcripts win over items")
            << R"({"transcripts":[{"year":2021}],"items":[{"year":2022}]})" << true << "2021/1"
            << "2021";
        QTest::newRow("null transcripts fall to items")
            << R"({"transcripts":null,"items":[{"year":2022}]})" << true << "2022/1"
            << "2022";
        // Converting 1e300 straight to qint64 would be undefined in C++, so the reader has to
        // clamp it to the largest value first.
        QTest::newRow("huge year clamps") << R"({"transcripts":[{"year":1e300},{"year":2024}]})"
                                          << true << "9223372036854775807/1,2024/1"
                                          << "9223372036854775807,2024";
        // When "data" is no object, the keys are looked up in the answer itself.
        QTest::newRow("data that is not an object")
            << R"({"data":[1],"transcripts":[{"year":2021}]})" << true << "2021/1"
            << "2021";
        // A value that is present but no list throws, whereas null merely moves on to the next
        // key.
        QTest::newRow("transcripts not a list")
            << R"({"data":{"transcripts":"none"}})" << false << ""
            << "";
        QTest::newRow("years not a list") << R"({"available_years":{"a":1}})" << false << ""
                                          << "";
        // One wrongly typed field inside an entry fails the whole list, though an entry that is no
        // object is just skipped.
        QTest::newRow("period of the wrong type")
            << R"({"transcripts":[{"year":2024,"period":3}]})" << false << ""
            << "";
        QTest::newRow("content of the wrong type")
            << R"({"transcripts":[{"year":2024,"content":["x"]}]})" << false << ""
            << "";
    }

    void list()
    {
        QFETCH(QString, document);
        QFETCH(bool, readable);
        QFETCH(QString, items);
        QFETCH(QString, years);
        // Parsed outside the throw check, so a broken fixture cannot pass for the expected
        // failure.
        const json::Object answer = test::jsonObject(document);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, TranscriptsData::fromJson(answer));
            return;
        }
        const TranscriptsData data = TranscriptsData::fromJson(answer);
        QCOMPARE(itemsText(data), items);
        QCOMPARE(yearsText(data), years);
    }

    void item_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("speakers");
        QTest::newRow("period trimmed") << R"({"year":2024,"quarter":3,"period":"  FY24 Q3 "})"
                                        << "FY24 Q3" << QStringList();
        // A period of blanks counts as none, and the label is built from quarter and year.
        QTest::newRow("blank period") << R"({"year":2024,"quarter":3,"period":"  "})"
                                      << "Q3 2024" << QStringList();
        // Numbers become text in their JSON spelling, so 2.0 stays "2.0"; blank and null entries
        // go.
        QTest::newRow("cleaned speakers")
            << R"({"year":2024,"speakers":[" Jane Doe ","",7,2.0,null]})"
            << "Q1 2024" << QStringList {"Jane Doe", "7", "2.0"};
        // A list that is present settles the matter even when empty, so the name in the content is
        // not picked up.
        QTest::newRow("empty speakers ignore the text")
            << R"({"year":2024,"speakers":[],"content":"Jane Doe: Hello"})"
            << "Q1 2024" << QStringList();
        // A text in place of the list is no error here; the next key is tried.
        QTest::newRow("speakers not a list pass on to names")
            << R"({"year":2024,"speakers":"Jane","speaker_names":["John Roe"]})"
            << "Q1 2024" << QStringList {"John Roe"};
        // With no usable list under either key, the names are taken from the text.
        QTest::newRow("speakers from the text")
            << R"({"year":2024,"speakers":{"a":1},"content_html":"Jane Doe: Hello"})"
            << "Q1 2024" << QStringList {"Jane Doe"};
    }

    void item()
    {
        QFETCH(QString, document);
        QFETCH(QString, label);
        QFETCH(QStringList, speakers);
        const TranscriptItem item = TranscriptItem::fromJson(test::jsonObject(document));
        QCOMPARE(item.quarterLabel(), label);
        QCOMPARE(item.speakers(), speakers);
    }

    void extract_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("speakers");
        // Names marked by the span class come before those found at line starts. A br tag splits
        // lines, tag and class case do not matter, and the final colon is removed.
        QTest::newRow("marked up first, then lines, no repeats")
            << "<p><span class='Speaker-Name'> Jane Doe: </span><br>John Roe: Thanks.<BR/>"
               "Operator: Next</p>"
            << QStringList {"Jane Doe", "John Roe", "Operator"};
        // Markdown marks are stripped before matching. Lower-case particles and dotted titles may
        // be part of a name.
        QTest::newRow("headings, bold and particles")
            << "## Operator: Welcome\n  **Jane van Dyke**: Hi\n### Mr. Roe Jr.: Yes"
            << QStringList {"Operator", "Jane van Dyke", "Mr. Roe Jr."};
        // A name must start with a capital and be longer than one letter, which keeps question and
        // answer marks out.
        QTest::newRow("lower case and one letter")
            << "operator: next question\nQ: next\nA: yes" << QStringList();
        // These lines start with a capital and have a colon, yet none may count as a speaker.
        QTest::newRow("section titles, thanks and companies")
            << "Prepared Remarks:\nThank You:\nAcme Inc.:\nA.B. Roe: x\nNotes: y" << QStringList();
        QTest::newRow("only white space") << " \n\t " << QStringList();
        // Four words of ten letters and three blanks make 43 characters, which is refused even
        // inside a speaker span; the next row has 39 and passes.
        QTest::newRow("name too long")
            << "<span class=\"speaker-name\">Abcdefghij Abcdefghij Abcdefghij Abcdefghij</span>"
            << QStringList();
        QTest::newRow("name of 39 characters")
            << "<span class=\"speaker-name\">Abcdefghij Abcdefghij Abcdefghij Abcdef:</span>"
            << QStringList {"Abcdefghij Abcdefghij Abcdefghij Abcdef"};
        // Six words give no name at all, not a shortened one; five still match.
        QTest::newRow("more than five words match no name")
            << "Aa Bb Cc Dd Ee Ff: x\nAa Bb Cc Dd Ee: y" << QStringList {"Aa Bb Cc Dd Ee"};
        // Replacing the closing tag leaves blanks before the colon, and the match has to allow
        // them.
        QTest::newRow("tags become blanks") << "<b>Jane Doe</b> : hi" << QStringList {"Jane Doe"};
    }

    void extract()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, speakers);
        QCOMPARE(extractSpeakersFromContent(content), speakers);
    }

    void detail_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("speakers");
        // The date inside "transcript" wins over the one at the top. The text is missing there, so
        // the top level supplies it and the speakers are drawn from it.
        QTest::newRow("text only at the top")
            << R"({"transcript":{"date":"2024-05-01"},"content_html":"Jane Doe: Hi","date":"x"})"
            << true << "2024-05-01"
            << "Jane Doe: Hi" << QStringList {"Jane Doe"};
        // Given speakers are not held to the rules for names in a text: "A" would be too short
        // there.
        QTest::newRow("top speakers win")
            << R"({"speakers":["A"],"transcript":{"speakers":["B"],"content":"C d: x"}})" << true
            << ""
            << "C d: x" << QStringList {"A"};
        QTest::newRow("transcript speakers next")
            << R"({"speakers":"A","transcript":{"speakers":["B"],"content":"Cc: x"}})" << true << ""
            << "Cc: x" << QStringList {"B"};
        // An empty text that is present blocks the one at the top, so no speaker is found either.
        QTest::newRow("present empty text stays")
            << R"({"transcript":{"content":""},"content":"Jane Doe: Hi"})" << true << ""
            << "" << QStringList();
        // A transcript that is no object is treated as missing and gives an empty detail without
        // throwing.
        QTest::newRow("no transcript object") << R"({"transcript":"x"})" << true << ""
                                              << "" << QStringList();
        QTest::newRow("date of the wrong type")
            << R"({"transcript":{"transcript_date":20240501}})" << false << ""
            << "" << QStringList();
        // The search ends at "content", so the 5, which is no text, is not reached.
        QTest::newRow("later key not read")
            << R"({"transcript":{"content":"x"},"content_html":5})" << true << ""
            << "x" << QStringList();
    }

    void detail()
    {
        QFETCH(QString, document);
        QFETCH(bool, readable);
        QFETCH(QString, date);
        QFETCH(QString, content);
        QFETCH(QStringList, speakers);
        const json::Object answer = test::jsonObject(document);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, TranscriptDetail::fromJson(answer));
            return;
        }
        const TranscriptDetail detail = TranscriptDetail::fromJson(answer);
        // An absent date and an empty one look the same in this table.
        QCOMPARE(detail.date().value_or(QString()), date);
        QCOMPARE(detail.content(), content);
        QCOMPARE(detail.speakers(), speakers);
    }
};

ORVEX_TEST_MAIN(TranscriptsTest)
#include "tst_transcripts.moc"
