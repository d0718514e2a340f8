/*
 * Follows a remote picture from its address to the screen, in stock marks and in research text.
 * Most cases register pictures with ServedPictures, whose fetch count for an address tells a
 * shared or remembered picture from one asked for again. Loading is asynchronous, so the tests
 * wait for a mark to leave its loading stage before they judge what it shows. Widgets under one
 * window share one cache of decoded pictures, while a separate top-level widget has its own.
 */
#include "app/core/image_disk_cache.h"
#include "app/models/stock.h"
#include "app/ui/network_image.h"
#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_document.h"
#include "app/ui/stock_row.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"
#include "tests/ui/research_objects.h"
#include "tests/ui/served_pictures.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace orvex;

namespace {

const QString logo = QStringLiteral("https://logos.example/symbol/ACME.png");

// True for every stage but loading, so a failed picture or a mark without an address counts as
// well. Callers still have to check the monogram or the failure report to learn how the load
// ended.
bool loaded(const StockMark &mark)
{
    return mark.logo().stage() != NetworkImageWatch::Stage::loading;
}

} // namespace

class TestNetworkImage : public QObject {
    Q_OBJECT

private slots:
    void marksOfOneAddressShareOneDecodedPicture()
    {
        test::ServedPictures pictures;
        pictures.serve(logo, test::discPicture(Qt::darkBlue));
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *first = new StockMark(QStringLiteral("ACME"), true, logo);
        // The spaces around the address must not make it a different picture: both marks together
        // may cause one fetch.
        auto *second = new StockMark(QStringLiteral("ACME"), false, " " + logo + " ");
        column->addWidget(first);
        column->addWidget(second);
        window.show();
        // No event loop has run since the mark was created with its address, so the monogram
        // stands in until the picture arrives.
        QVERIFY(first->showsMonogram());
        QTRY_VERIFY(loaded(*first) && loaded(*second));
        QVERIFY(!first->showsMonogram() && !second->showsMonogram());
        QCOMPARE(pictures.fetches(logo), 1);

        // A mark shown later takes the decoded picture before it paints.
        auto *late = new StockMark(QStringLiteral("ACME"), false, logo);
        column->addWidget(late);
        late->show();
        // There is no wait between show and this check, so the picture has to come straight from
        // the cache. A mark that started a load of its own would still show the monogram here.
        QVERIFY(!late->showsMonogram());
        QCOMPARE(pictures.fetches(logo), 1);
        QCOMPARE(DecodedImageCache::of(late).count(), 1);
        // Compares addresses, not contents: a mark and its window must reach the very same cache
        // object.
        QCOMPARE(&DecodedImageCache::of(late), &DecodedImageCache::of(&window));

        // Another engine's widgets keep pictures of their own.
        QWidget otherEngine;
        // The parent is a second top-level widget, so its cache starts empty and the fetch count
        // goes from 1 to 2.
        StockMark elsewhere(QStringLiteral("ACME"), false, logo, &otherEngine);
        otherEngine.show();
        QTRY_VERIFY(loaded(elsewhere));
        QCOMPARE(pictures.fetches(logo), 2);
    }

    void logoOutcomes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("monogram");
        QTest::addColumn<QString>("failure");
        // Encodes in memory. The format has to be named, since a buffer has no file suffix to take
        // it from.
        const auto png = [](const QImage &image) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        QTest::newRow("dark logo") << png(test::discPicture(QColor(20, 40, 90))) << false << "";
        // This picture decodes, so the failure stays empty, yet the mark falls back to the
        // monogram because the near-white disc would not show on the pale tile.
        QTest::newRow("white logo on transparent")
            << png(test::discPicture(QColor(250, 250, 250))) << true << "";
        QTest::newRow("fully transparent") << png(test::discPicture(Qt::transparent)) << true << "";
        QTest::newRow("missing") << QByteArray() << true
                                 << "ImageFetchException: HTTP 404\nImage URL: " + logo;
        QTest::newRow("not a picture") << QByteArray("<html>") << true
                                       << "the picture could not be decoded\nImage URL: " + logo;
    }
    void logoOutcomes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, monogram);
        QFETCH(QString, failure);
        test::ServedPictures pictures;
        // Empty bytes leave the address unserved, which is how the "missing" row gets its 404.
        if (!bytes.isEmpty())
            pictures.serveBytes(logo, bytes);
        QWidget window;
        StockMark mark(QStringLiteral("ACME"), true, logo, &window);
        window.show();
        QTRY_VERIFY(loaded(mark));
        QCOMPARE(mark.showsMonogram(), monogram);
        QCOMPARE(mark.logo().failureReport(), failure);

        // A failed picture is not remembered: the next mark asks again.
        StockMark again(QStringLiteral("ACME"), true, logo, &window);
        again.show();
        QTRY_VERIFY(loaded(again));
        // The pale and transparent rows have no failure either, so their decoded picture is reused
        // and the count stays at 1, although both marks show the monogram.
        QCOMPARE(pictures.fetches(logo), failure.isEmpty() ? 1 : 2);
    }

    void changedAddressStartsOver()
    {
        test::ServedPictures pictures;
        const QString white = QStringLiteral("https://logos.example/white.png");
        pictures.serve(white, test::discPicture(Qt::white));
        pictures.serve(logo, test::discPicture(Qt::darkGreen));
        StockMark mark(QStringLiteral("ACME"), false, white);
        mark.show();
        QTRY_VERIFY(loaded(mark));
        // The first picture is white and leaves the monogram up, so its disappearance after the
        // next address can only come from the new picture.
        QVERIFY(mark.showsMonogram());
        mark.setLogoUrl(logo);
        QTRY_VERIFY(loaded(mark));
        QVERIFY(!mark.showsMonogram());
        mark.setLogoUrl(QStringLiteral("  "));
        // A blank address needs no load: the monogram is back and the stage is none at once,
        // without waiting.
        QVERIFY(mark.showsMonogram());
        QCOMPARE(mark.logo().stage(), NetworkImageWatch::Stage::none);
    }

    void decodedPicturesAreBounded()
    {
        test::ServedPictures pictures;
        QWidget root;
        DecodedImageCache &cache = DecodedImageCache::of(&root);
        const auto address
            = [](int i) { return QStringLiteral("https://p.example/%1.png").arg(i); };
        // Runs to maxPictures inclusive, one picture more than the cache holds. Each load is
        // awaited before the next begins, so address 0 is certain to be the oldest and the one
        // dropped.
        for (int i = 0; i <= DecodedImageCache::maxPictures; ++i) {
            pictures.serve(address(i), test::discPicture(Qt::red, 4));
            QVERIFY(test::await(cache.load(CachedNetworkImage(address(i)))).size() == QSize(4, 4));
        }
        QCOMPARE(cache.count(), DecodedImageCache::maxPictures);
        QVERIFY(!cache.cached(CachedNetworkImage(address(0))));
        QVERIFY(cache.cached(CachedNetworkImage(address(DecodedImageCache::maxPictures))));
    }

    void logoOverHttp()
    {
        // Here the bytes travel over HTTP from the sample backend. One route delivers a picture,
        // the other answers 503, and the failure report must carry that status and the full
        // address.
        sample::SampleBackend backend;
        sample::installRoutes(backend);
        QVERIFY(backend.start());
        const QString origin = backend.origin().toString();
        QWidget window;
        StockMark shown(QStringLiteral("ACME"), true, origin + "/media/images/a.png", &window);
        StockMark failing(
            QStringLiteral("ACME"), true, origin + "/media/images-failing/a.png", &window);
        window.show();
        QTRY_VERIFY(loaded(shown) && loaded(failing));
        QVERIFY(!shown.showsMonogram());
        QVERIFY(failing.showsMonogram());
        QCOMPARE(failing.logo().failureReport(),
            "ImageFetchException: HTTP 503\nImage URL: " + origin + "/media/images-failing/a.png");
    }

    void researchPictureLoadsOnceAllowed()
    {
        test::ServedPictures pictures;
        const QString chart = QStringLiteral("https://cdn.example.com/chart.png");
        pictures.serve(chart, test::discPicture(Qt::darkCyan, 40));
        ManualClock clock;
        ResearchMarkdown view(
            QStringLiteral("![Revenue](%1) ![Gone](https://cdn.example.com/x.png)").arg(chart),
            [](QString) {}, nullptr, false, {.openExternal = [](const QUrl &) {}}, clock);
        view.resize(600, 200);
        view.show();
        // Showing the report fetches nothing; a picture is requested only once its button is
        // tapped.
        QCOMPARE(pictures.fetches(chart), 0);
        const QList<int> buttons = test::researchObjectPositions(view.document());
        QCOMPARE(buttons.size(), 2);
        // Both positions were read before any tap. The later object goes first, so a change of
        // text in its place cannot shift the position of the earlier one.
        view.tapObjectAt(buttons[1]);
        view.tapObjectAt(buttons[0]);
        QTRY_VERIFY(view.document()->toPlainText().contains("Image unavailable: Gone"));
        // A loaded picture is stored in the document as an image resource under its own address.
        QTRY_VERIFY(!view.document()->resource(QTextDocument::ImageResource, QUrl(chart)).isNull());
        QCOMPARE(pictures.fetches(chart), 1);
    }

    void researchPictureFitsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("narrow view") << 300 << QSize(300, 100);
        // The picture is 900 by 300. At 300 wide it shrinks to 300 by 100; at 1200 it stops at 700
        // wide, and 700 * 300 / 900 = 233.3 gives 233.
        QTest::newRow("wide view: the picture's bound") << 1200 << QSize(700, 233);
    }
    void researchPictureFitsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QSize, shown);
        test::ServedPictures pictures;
        const QString wide = QStringLiteral("https://cdn.example.com/wide.png");
        QImage picture(900, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        pictures.serve(wide, picture);
        ManualClock clock;
        ResearchMarkdown view(
            QStringLiteral("![Wide](%1)").arg(wide), [](QString) {}, nullptr, false,
            {.openExternal = [](const QUrl &) {}}, clock);
        view.resize(800, 200);
        view.show();
        view.tapObjectAt(test::researchObjectPositions(view.document()).first());
        // Returns the size of the first image fragment in the document, rounded to whole pixels.
        // Without an image it returns a default QSize, which is invalid, and the wait below relies
        // on that.
        const auto shownSize = [&view] {
            for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isImageFormat()) {
                        const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
                        return QSizeF(format.width(), format.height()).toSize();
                    }
            return QSize();
        };
        QTRY_VERIFY(shownSize().isValid());
        // The picture arrived while the view was 800 wide, so the narrow row passes only if the
        // resize itself refits a picture already shown. The size is compared with no wait in
        // between.
        view.resize(width, 200);
        QCOMPARE(shownSize(), shown);
    }
};

ORVEX_TEST_MAIN(TestNetworkImage)
#include "tst_network_image.moc"
