#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_document.h"
#include "app/ui/research_markdown_parse.h"
#include "tests/support/test_main.h"
#include "tests/ui/research_markdown_harness.h"

#include <QTextBlock>
#include <QVBoxLayout>

using namespace orvex;
using orvex::test::Harness;

namespace {

// Builds `before` into `document` and brings it to `after` as a stream does.
ResearchDocumentBuild grownDocument(QTextDocument &document, const QString &before,
    const QString &after, const ResearchDocumentOptions &options = {})
{
    const ResearchDocumentBuild first
        = buildResearchDocument(document, *parseResearchMarkdown(before), options);
    return updateResearchDocument(document, first, *parseResearchMarkdown(after), options);
}

// Every block of a document with its format, and every run of text with its format.
QStringList documentStructure(QTextDocument &document)
{
    QStringList structure;
    const auto properties = [](const QTextFormat &format) {
        QStringList listed;
        const QMap<int, QVariant> all = format.properties();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            listed << QStringLiteral("%1=%2").arg(it.key()).arg(it.value().toString());
        return listed.join(u',');
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        structure << QStringLiteral("block ") + properties(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            structure << it.fragment().text() + u' ' + properties(it.fragment().charFormat());
    }
    return structure;
}

// A window that shows `text` and owns it.
std::unique_ptr<QWidget> shown(std::unique_ptr<ResearchMarkdown> text)
{
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(600, 1400);
    auto *column = new QVBoxLayout(window.get());
    column->addWidget(text.release());
    column->addStretch();
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// What the window shows once it has painted all it was asked to.
QImage looks(QWidget &window)
{
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage();
}

} // namespace

// A research text while it streams: refreshes, builds from the first changed block, repaints.
class ResearchMarkdownStreamTest : public QObject {
    Q_OBJECT

private slots:
    void streaming()
    {
        Harness harness;
        const QString limit
            = QStringLiteral("word ").repeated(ResearchMarkdown::kStreamingParseLimit / 5);
        auto view = harness.make(limit, true);
        QVERIFY(!view->isPlain());
        view->setData(limit + u'b', true);
        view->setData(limit + QStringLiteral("bc"), true);
        QCOMPARE(view->renderedData(), limit);
        harness.clock.advance(Millis(119));
        QCOMPARE(view->renderedData(), limit);
        harness.clock.advance(Millis(1));
        QCOMPARE(view->renderedData(), limit + QStringLiteral("bc"));
        QVERIFY(view->isPlain());
        QCOMPARE(view->findChild<QWidget *>("research-plain-stream") != nullptr, true);

        // Text that only grows is appended: the reader's selection survives.
        QTextCursor selection(view->document());
        selection.setPosition(2);
        selection.setPosition(5, QTextCursor::KeepAnchor);
        const QTextBlock firstBlock = view->document()->firstBlock();
        view->setData(limit + QStringLiteral("bcd\n\nmore"), true);
        harness.clock.advance(ResearchMarkdown::kStreamingRefresh);
        QCOMPARE(view->document()->toPlainText(), limit + QStringLiteral("bcd\n\nmore"));
        QCOMPARE(view->document()->firstBlock(), firstBlock);
        QCOMPARE(selection.selectedText(), QStringLiteral("rd "));

        // A text its owner makes at a cost is asked for once, when the widget takes it.
        int made = 0;
        for (const QString &end : {QStringLiteral("x"), QStringLiteral("xy")})
            view->setStreamedData([&made, data = limit + end] {
                ++made;
                return data;
            });
        QCOMPARE(made, 0);
        harness.clock.advance(ResearchMarkdown::kStreamingRefresh);
        QCOMPARE(made, 1);
        QCOMPARE(view->renderedData(), limit + QStringLiteral("xy"));

        // The end of the stream is parsed at once.
        view->setData(limit + QStringLiteral("bcd\n\n**more**"), false);
        QVERIFY(!view->isPlain());
        QCOMPARE(view->document()->toPlainText(), limit + QStringLiteral("bcd\nmore"));
        QCOMPARE(harness.clock.pendingTimers(), 0);
    }

    // A streamed text is built again from its first changed block on: the document ends up as a
    // fresh build of the whole text would leave it, boxes, lists and tables included.
    void aGrownTextIsBuiltAsAFreshBuildWouldBe_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("paragraph grows") << "Revenue grew"
                                         << "Revenue grew **14%** on the year";
        QTest::newRow("paragraphs follow") << "First.\n\nSecond"
                                           << "First.\n\nSecond one.\n\nThird [[stock:ALPN]]";
        QTest::newRow("quotes apart") << "> Quoted\n\nAfter"
                                      << "> Quoted\n\nAfter it.\n\n> Again";
        QTest::newRow("quote after quote") << "> One"
                                           << "> One\n\n---\n\n> Two";
        QTest::newRow("list grows") << "- one\n- tw"
                                    << "- one\n- two\n- three\n\nDone";
        QTest::newRow("table grows")
            << "Intro\n\n| a | b |\n|--|--|\n| 1 | 2 |"
            << "Intro\n\n| a | b |\n|--|--|\n| 1 | 2 |\n| 3 | 4 |\n\n| c |\n|--|\n| 5 |";
        QTest::newRow("code grows") << "Code:\n\n```\nx\n"
                                    << "Code:\n\n```\nx\ny\n```\n\nEnd";
        QTest::newRow("shrinks") << "One\n\nTwo\n\nThree"
                                 << "One\n\nTwo";
        QTest::newRow("first block changes") << "Alpha\n\nBeta"
                                             << "Gamma\n\nBeta";
    }

    void aGrownTextIsBuiltAsAFreshBuildWouldBe()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const ResearchDocumentOptions options;
        QTextDocument streamed;
        const ResearchDocumentBuild grown = grownDocument(streamed, before, after, options);
        QTextDocument fresh;
        const ResearchDocumentBuild whole
            = buildResearchDocument(fresh, *parseResearchMarkdown(after), options);
        QCOMPARE(documentStructure(streamed), documentStructure(fresh));
        QCOMPARE(grown.firstTextBlocks, whole.firstTextBlocks);
        QCOMPARE(grown.tablesBefore, whole.tablesBefore);
        QCOMPARE(grown.boxCount, whole.boxCount);
    }

    // An update is repainted from its first changed word on: the lines before it stay as they
    // were, and so does the line before that word, which it may have left or joined.
    void anUpdateCountsFromItsFirstChangedWord_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The text from the edit's start on: the break before the first changed word.
        QTest::addColumn<QString>("changedFrom");
        QTest::newRow("paragraph grows") << "Intro.\n\nRevenue grew"
                                         << "Intro.\n\nRevenue grew **14%** on the year"
                                         << " grew 14% on the year";
        QTest::newRow("word grows") << "Intro.\n\nRevenue gr"
                                    << "Intro.\n\nRevenue grew"
                                    << " grew";
        QTest::newRow("emphasis closes") << "Intro.\n\nSay *hel"
                                         << "Intro.\n\nSay *hello* now"
                                         << " hello now";
        QTest::newRow("next block starts") << "Intro.\n\nSecond"
                                           << "Intro.\n\nSecond one.\n\nThird"
                                           << "\nSecond one.\nThird";
        QTest::newRow("block becomes a heading") << "Intro.\n\nTitle words"
                                                 << "Intro.\n\nTitle words\n==="
                                                 << "\nTitle words";
    }

    void anUpdateCountsFromItsFirstChangedWord()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, changedFrom);
        QTextDocument document;
        const ResearchDocumentBuild grown = grownDocument(document, before, after);
        QCOMPARE(document.toPlainText().mid(grown.editedFrom), changedFrom);
    }

    // Each refresh of a streamed text repaints all it changed: shown in a window, the text looks
    // as the same text drawn afresh does, whether a word grew, moved to the next line or took a
    // format, in a parsed or in a plain text.
    void aStreamedTextRepaintsAllItChanged()
    {
        Harness harness;
        const QString parsed = QStringLiteral("Intro.\n\nRevenue grew *strongly* on demand for "
                                              "cloud services across all of its ");
        const QString plain = QString(ResearchMarkdown::kStreamingParseLimit, u'a');
        const std::unique_ptr<QWidget> window = shown(harness.make(QString(), true));
        auto *streamed = window->findChild<ResearchMarkdown *>();
        for (const QString &text :
            {QStringLiteral("Intro.\n\nRevenue gr"), QStringLiteral("Intro.\n\nRevenue grew *stro"),
                parsed + QStringLiteral("seg"), parsed + QStringLiteral("segmentsandregionsalike"),
                parsed + QStringLiteral("segmentsandregionsalike.\n\n> Quo"),
                plain + QStringLiteral(" word wo"), plain + QStringLiteral(" word wordswordswords"),
                plain + QStringLiteral(" word wordswordswords\n\nShort one.\n\nAnoth"),
                plain
                    + QStringLiteral(
                        " word wordswordswords\n\nShort one.\n\nAnother.\n\n\nLast")}) {
            streamed->setData(text, true);
            harness.clock.advance(ResearchMarkdown::kStreamingRefresh);
            const std::unique_ptr<QWidget> fresh = shown(harness.make(text, true));
            QCOMPARE(looks(*window), looks(*fresh));
        }
    }

    // A plain text that ended inside a word, and grows it past the end of its line, moves the word
    // to the next line: the line it left is painted again without it. Padded to each place on
    // the line, the word's start comes to the end of a line in some of them.
    void aWordThatLeavesItsLineIsPaintedOnlyOnTheNext()
    {
        Harness harness;
        const QString words
            = QStringLiteral("word ").repeated(ResearchMarkdown::kStreamingParseLimit / 5);
        for (int padding = 0; padding < 80; padding += 3) {
            const QString start = words + QString(padding, u'x') + QStringLiteral(" wo");
            const std::unique_ptr<QWidget> window = shown(harness.make(start, true));
            const QString text = start + QStringLiteral("rdswordswordswords end");
            window->findChild<ResearchMarkdown *>()->setData(text, true);
            harness.clock.advance(ResearchMarkdown::kStreamingRefresh);
            const std::unique_ptr<QWidget> fresh = shown(harness.make(text, true));
            QVERIFY2(looks(*window) == looks(*fresh), qPrintable(QString::number(padding)));
        }
    }

    // While streaming, the widget grows a step at a time, so that what lies below it moves only
    // now and then; the finished text takes its own height.
    void aStreamedTextGrowsInSteps()
    {
        Harness harness;
        auto view = harness.make(QString(), true);
        view->resize(400, 10);
        auto reference = harness.make(QString());
        QString text;
        for (int paragraph = 0; paragraph < 12; ++paragraph) {
            text += QStringLiteral("Revenue grew **14%** on the year while margins held. ")
                        .repeated(3)
                + QStringLiteral("\n\n");
            view->setData(text, true);
            harness.clock.advance(ResearchMarkdown::kStreamingRefresh);
            reference->setData(text, false);
            const int height = view->heightForWidth(400);
            QCOMPARE(height % ResearchMarkdown::kStreamingGrowth, 0);
            QVERIFY(height >= reference->heightForWidth(400));
            QVERIFY(height < reference->heightForWidth(400) + ResearchMarkdown::kStreamingGrowth);
        }
        view->setData(text, false);
        QCOMPARE(view->heightForWidth(400), reference->heightForWidth(400));
    }
};

ORVEX_TEST_MAIN(ResearchMarkdownStreamTest)
#include "tst_research_markdown_stream.moc"
