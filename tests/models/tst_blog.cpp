/*
 * Checks how blog data is read from JSON into an index of cards, single cards, full articles and
 * job states. Many keys come in a snake_case and a camelCase spelling, and much of the test data
 * pins down which spelling wins when one is null, false or malformed. Many mistyped values must
 * throw json::JsonTypeError, while certain flags, list entries and lists quietly fall back to a
 * default. The remaining tests cover writing a card back to JSON, copying an article with changed
 * fields, building one from a card alone, and comparing job states.
 */
#include "app/models/blog.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;

class BlogTest : public QObject {
    Q_OBJECT
private slots:
    void index_data()
    {
        QTest::addColumn<QString>("document");
        // An empty text means that reading the document must throw.
        QTest::addColumn<QString>("read"); // cards|page|total|pages|authenticated|subscribed
        // The text "x" is not an object and is skipped, leaving two cards. With no total given,
        // the total becomes that card count, and both page numbers default to 1.
        QTest::newRow("defaults count the cards")
            << R"({"articles":[{"slug":"a"},{"slug":"b"},"x"]})"
            << "2|1|2|1|0|0";
        // Null counts as absent, so the second key supplies 57 even though there are no cards.
        QTest::newRow("null total falls to the twin") << R"({"total":null,"total_articles":57})"
                                                      << "0|1|57|1|0|0";
        // Zero is a real value and must not fall through to the second key.
        QTest::newRow("zero total is kept") << R"({"total":0,"total_articles":57})"
                                            << "0|1|0|1|0|0";
        // The page is cut from 2.9 to 2, not rounded. For the flag, a true in either spelling
        // wins, even after a false. The text "true" is not a boolean and reads as false without
        // throwing.
        QTest::newRow("camel case and any true flag")
            << R"({"page":2.9,"totalPages":4,"is_subscribed":false,"isSubscribed":true,
                   "is_authenticated":"true"})"
            << "0|2|0|4|0|1";
        QTest::newRow("page as text") << R"({"page":"2"})"
                                      << "";
        QTest::newRow("total as text") << R"({"total":"5"})"
                                       << "";
        QTest::newRow("camel pages as text") << R"({"totalPages":"3"})"
                                             << "";
        // The list itself must be an array, although a stray entry inside an array is merely
        // skipped.
        QTest::newRow("articles not a list") << R"({"articles":{"slug":"a"}})"
                                             << "";
        QTest::newRow("address of the wrong type") << R"({"canonicalUrl":1})"
                                                   << "";
        // A bad field inside a card makes the whole index throw; only entries that aren't objects
        // are skipped.
        QTest::newRow("card of the wrong type") << R"({"articles":[{"dek":false}]})"
                                                << "";
    }

    void index()
    {
        QFETCH(QString, document);
        QFETCH(QString, read);
        const json::Object answer = test::jsonObject(document);
        if (read.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, BlogIndexPayload::fromJson(answer));
            return;
        }
        const BlogIndexPayload index = BlogIndexPayload::fromJson(answer);
        QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(index.articles().size())
                     .arg(index.page())
                     .arg(index.total())
                     .arg(index.totalPages())
                     .arg(int(index.isAuthenticated()))
                     .arg(int(index.isSubscribed())),
            read);
    }

    void card_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("readingTime");
        QTest::addColumn<bool>("hasAudio");
        QTest::addColumn<bool>("published");
        // A card without an audio length shows the fixed text "3 min read".
        QTest::newRow("title falls to the slug") << R"({"slug":"s"})"
                                                 << "s"
                                                 << "-"
                                                 << "3 min read" << false << false;
        // An empty title is present, so the slug doesn't replace it.
        QTest::newRow("empty title kept") << R"({"slug":"s","title":""})"
                                          << ""
                                          << "-"
                                          << "3 min read" << false << false;
        QTest::newRow("camel twin after null")
            << R"({"image_filename":null,"imageFilename":"a.png","publishedAt":"2024-03-01"})"
            << ""
            << "a.png"
            << "3 min read" << false << true;
        // A length of 0 counts as no length, so the reading text stays. hasAudio depends on the
        // file name and not on the length.
        QTest::newRow("no length with audio")
            << R"({"audio_filename":"a.mp3","audio_duration_seconds":0})"
            << ""
            << "-"
            << "3 min read" << true << false;
        // The length alone switches the text to listening time, even with no file. Minutes round
        // up: 90 / 60 = 1.5 gives 2.
        QTest::newRow("length without audio") << R"({"audioDurationSeconds":90})"
                                              << ""
                                              << "-"
                                              << "2 min listen" << false << false;
        // An empty file name counts as no audio.
        QTest::newRow("one second") << R"({"audio_duration_seconds":1,"audio_filename":""})"
                                    << ""
                                    << "-"
                                    << "1 min listen" << false << false;
        QTest::newRow("a minute") << R"({"audio_duration_seconds":60})"
                                  << ""
                                  << "-"
                                  << "1 min listen" << false << false;
        // Together with the row above, this fixes the rounding: 60 seconds is exactly 1 minute,
        // and one more second makes it 2.
        QTest::newRow("a minute and a second") << R"({"audio_duration_seconds":61})"
                                               << ""
                                               << "-"
                                               << "2 min listen" << false << false;
        // The fraction is dropped before dividing, giving 1800 / 60 = 30. Rounding 1800.5 / 60 up
        // would give 31.
        QTest::newRow("half an hour") << R"({"audio_duration_seconds":1800.5})"
                                      << ""
                                      << "-"
                                      << "30 min listen" << false << false;
        // The length is clamped to 9223372036854775807. Divided by 60 that leaves a remainder of
        // 7, so the result rounds up to end in 931. Adding 59 before the division would overflow
        // here.
        QTest::newRow("huge length") << R"({"audio_duration_seconds":1e300})"
                                     << ""
                                     << "-"
                                     << "153722867280912931 min listen" << false << false;
        // The first key is not null, so it is chosen even though "soon" is no date. The second is
        // not consulted, and the card has no time.
        QTest::newRow("bad first time hides the twin")
            << R"({"published_at":"soon","publishedAt":"2024-03-01"})"
            << ""
            << "-"
            << "3 min read" << false << false;
    }

    void card()
    {
        QFETCH(QString, document);
        QFETCH(QString, title);
        QFETCH(QString, image);
        QFETCH(QString, readingTime);
        QFETCH(bool, hasAudio);
        QFETCH(bool, published);
        const BlogCard card = BlogCard::fromJson(test::jsonObject(document));
        QCOMPARE(card.title(), title);
        QCOMPARE(card.imageFilename().value_or("-"), image);
        QCOMPARE(card.readingTimeDisplay(), readingTime);
        QCOMPARE(card.hasAudio(), hasAudio);
        QCOMPARE(card.publishedAt().has_value(), published);
    }

    void cardWrongTypes_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("length as text") << R"({"audio_duration_seconds":"90"})";
        QTest::newRow("camel length as text") << R"({"audioDurationSeconds":"90"})";
        QTest::newRow("title") << R"({"title":5})";
        QTest::newRow("slug") << R"({"slug":[]})";
        QTest::newRow("camel display") << R"({"publishedDisplay":{}})";
    }

    void cardWrongTypes()
    {
        QFETCH(QString, document);
        const json::Object object = test::jsonObject(document);
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, BlogCard::fromJson(object));
        // An article reads the same card fields, so it must reject the same documents.
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, BlogArticleDetail::fromJson(object));
    }

    void cardRoundTrip()
    {
        // The input mixes both spellings and leaves out the title and audio file, so the output
        // shows which names and defaults are written.
        const BlogCard card = BlogCard::fromJson(test::jsonObject(
            R"({"slug":"s","dek":"d","imageFilename":"i.png","audio_duration_seconds":95,
                "published_at":"2024-03-01T09:30:00.125Z","published_display":"Mar 1"})"));
        const json::Object written = card.toJson();
        QStringList keys;
        for (const auto &member : written)
            keys << json::toQString(member.key());
        // The list comparison is ordered, so this fixes the sequence of the written keys as well
        // as their snake_case names.
        QCOMPARE(keys,
            QStringList({"slug", "title", "dek", "image_filename", "audio_filename",
                "audio_duration_seconds", "published_at", "published_display"}));
        // An absent value is written as null and its key is kept; at() would throw if the key were
        // missing.
        QVERIFY(written.at("audio_filename").is_null());
        QCOMPARE(json::toQString(written.at("published_at").as_string()),
            QStringLiteral("2024-03-01T09:30:00.125Z"));
        // The title was taken from the slug and written out as "s", so reading it back gives an
        // equal card.
        QVERIFY(BlogCard::fromJson(written) == card);
    }

    void detail_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("read"); // title|html|liked|likes|subscribed|tickers|sources
        // The body and like count come from the outer answer, so 5 beats the article's 3. The like
        // flag is true if either level says so, hence 1 despite "liked":false.
        QTest::newRow("article and answer")
            << R"({"article":{"title":"T","slug":"s","is_liked":true,"rendered_html":"<p>a</p>",
                              "like_count":3},
                   "rendered_html":"<p>top</p>","liked":false,"like_count":5})"
            << "T|<p>top</p>|1|5|0||";
        // The article has no title, so the outer "Top" is used before the slug is considered.
        // Tickers are put in capitals, and blank or null ones dropped. Addresses are trimmed but
        // keep their case.
        QTest::newRow("answer keys are the second pass for the card")
            << R"({"article":{"slug":"s"},"title":"Top","content_html":"<p>x</p>",
                   "tickers_referenced":["aapl"," ","msft",null],"sourceUrls":[" http://A.example/x "]})"
            << "Top|<p>x</p>|0|0|0|AAPL,MSFT|http://A.example/x";
        QTest::newRow("title defaults to the slug") << R"({"article":{"slug":"s"}})"
                                                    << "s||0|0|0||";
        // Here source_urls is not null, so it hides sourceUrls, and being no array it gives an
        // empty list.
        QTest::newRow("lists that are not arrays give none")
            << R"({"tickers_referenced":"AAPL","source_urls":{"a":1},"sourceUrls":["x"],
                   "isSubscribed":true})"
            << "||0|0|1||";
        // The text "x" is treated as no article, and the card fields come from the answer itself.
        QTest::newRow("article that is not an object")
            << R"({"article":"x","slug":"s","contentHtml":"h","likeCount":2})"
            << "s|h|0|2|0||";
    }

    void detail()
    {
        QFETCH(QString, document);
        QFETCH(QString, read);
        const BlogArticleDetail detail = BlogArticleDetail::fromJson(test::jsonObject(document));
        // A missing body and an empty one look the same in this text; preview() checks real
        // absence.
        QCOMPARE(
            QStringList({detail.title(), detail.contentHtml().value_or(QString()),
                            QString::number(detail.isLiked()), QString::number(detail.likeCount()),
                            QString::number(detail.isSubscribed()),
                            detail.tickersReferenced().join(QLatin1Char(',')),
                            detail.sourceUrls().join(QLatin1Char(','))})
                .join(QLatin1Char('|')),
            read);
    }

    void detailWrongTypes()
    {
        // The outer like count is type-checked even when the article is an empty object.
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError,
            BlogArticleDetail::fromJson(test::jsonObject(R"({"article":{},"like_count":"4"})")));
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError,
            BlogArticleDetail::fromJson(test::jsonObject(R"({"article":{"content_md":1}})")));
        // The answer's own body is found first, so the article's twin is never read.
        const BlogArticleDetail read = BlogArticleDetail::fromJson(
            test::jsonObject(R"({"article":{"content_html":1},"rendered_html":"ok"})"));
        QCOMPARE(read.contentHtml(), QStringLiteral("ok"));
    }

    void copyWith()
    {
        const BlogArticleDetail detail = BlogArticleDetail::fromJson(test::jsonObject(
            R"({"slug":"s","like_count":4,"is_subscribed":true,"tickers_referenced":["x"]})"));
        // Only the named field changes; the checks below confirm that the others carry over.
        const BlogArticleDetail liked = detail.copyWith({.isLiked = true});
        QVERIFY(liked.isLiked());
        QCOMPARE(liked.likeCount(), 4);
        QVERIFY(liked.isSubscribed());
        QCOMPARE(liked.tickersReferenced(), QStringList {"X"});
        // The cast compares the two as cards, because their like flags are meant to differ.
        QVERIFY(static_cast<const BlogCard &>(liked) == detail);
        // An explicit false must be applied and not mistaken for a field left unset. The like from
        // the first copy has to survive.
        const BlogArticleDetail changed = liked.copyWith({.likeCount = 5, .isSubscribed = false});
        QVERIFY(changed.isLiked());
        QCOMPARE(changed.likeCount(), 5);
        QVERIFY(!changed.isSubscribed());
    }

    void preview()
    {
        const BlogCard card = BlogCard::fromJson(test::jsonObject(R"({"slug":"s","title":"T"})"));
        // An article can be built from a card before any body is known. Its body must then be
        // absent, not an empty string.
        const BlogArticleDetail preview(card, {});
        QCOMPARE(preview.title(), QStringLiteral("T"));
        QVERIFY(!preview.contentHtml());
    }

    void jobStatus_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("failed");
        // A job is settled when it succeeded, or when it failed and can't be retried. A poller
        // could stop at that point.
        QTest::addColumn<bool>("settled");
        QTest::newRow("success") << R"({"status":"success"})" << true << false << true;
        QTest::newRow("retryable failure")
            << R"({"status":"failed","retryable":true})" << false << true << false;
        QTest::newRow("final failure")
            << R"({"status":"failed","retryable":false})" << false << true << true;
        // The text "yes" is not a true flag, so the failure counts as final.
        QTest::newRow("failure without the flag")
            << R"({"status":"failed","retryable":"yes"})" << false << true << true;
        // The status is matched exactly, so other capitals mean neither success nor failure.
        QTest::newRow("capital S") << R"({"status":"Success"})" << false << false << false;
        QTest::newRow("running") << R"({"status":"running","attempts":1})" << false << false
                                 << false;
    }

    void jobStatus()
    {
        QFETCH(QString, document);
        QFETCH(bool, success);
        QFETCH(bool, failed);
        QFETCH(bool, settled);
        const BlogJobStatus job = BlogJobStatus::fromJson(test::jsonObject(document));
        QCOMPARE(job.isSuccess(), success);
        QCOMPARE(job.isFailed(), failed);
        QCOMPARE(job.isSettled(), settled);
    }

    void jobStatusEquality()
    {
        const QString document = R"({"job_id":7,"kind":"generate","status":"running",
            "attempts":1,"max_attempts":3,"retryable":true,"last_error":null,"article_slug":"s"})";
        const BlogJobStatus a = BlogJobStatus::fromJson(test::jsonObject(document));
        const BlogJobStatus b = BlogJobStatus::fromJson(test::jsonObject(document));
        QVERIFY(a == b);
        // Equal jobs must hash alike under the same seed, or lookups in QHash and QSet would miss
        // them.
        QCOMPARE(qHash(a, 1), qHash(b, 1));
        json::Object changed = test::jsonObject(document);
        changed["attempts"] = 2;
        QVERIFY(!(BlogJobStatus::fromJson(changed) == a));
        json::Object withError = test::jsonObject(document);
        // The first document has a null error. An empty text is a different value, so the jobs
        // must not compare equal.
        withError["last_error"] = "";
        QVERIFY(!(BlogJobStatus::fromJson(withError) == a));
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, BlogJobStatus::fromJson(test::jsonObject(R"({"job_id":"7"})")));
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, BlogJobStatus::fromJson(test::jsonObject(R"({"last_error":{}})")));
    }
};

ORVEX_TEST_MAIN(BlogTest)
#include "tst_blog.moc"
