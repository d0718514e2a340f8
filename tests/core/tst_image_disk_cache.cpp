#include "app/core/cached_network_image.h"
#include "app/core/image_disk_cache.h"
#include "app/core/shared_result.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

const QString address = QStringLiteral("https://pictures.example/logo.png");
const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlE"
                                              "QVR4nGPQiFrwH4QZYAwARyAIhaUsgXkAAAAASUVORK5CYII=");

// Stands in for the network: counts fetches, can hold them, can fail.
struct FakeFetch {
    int calls = 0;
    FetchedImage image {png, QStringLiteral("image/png")};
    bool fails = false;
    std::optional<SharedResult<>> gate;

    static QCoro::Task<FetchedImage> fetch(FakeFetch *self)
    {
        ++self->calls;
        if (self->gate)
            co_await *self->gate;
        if (self->fails)
            throw std::runtime_error("Connection refused");
        const FetchedImage image = self->image; // co_return of a member would move it out
        co_return image;
    }
    ImageFetch function()
    {
        return [this](QString, qint64) { return fetch(this); };
    }
};

// A cache over a fresh folder and a fake network.
struct Fixture {
    QTemporaryDir dir;
    ManualClock clock;
    FakeFetch network;
    ImageDiskCache cache {clock, dir.path(), network.function()};
};

QString failureOf(QCoro::Task<QByteArray> task)
{
    try {
        test::await(std::move(task));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class ImageDiskCacheTest : public QObject {
    Q_OBJECT
private slots:
    void oneDownloadServesConcurrentRequestsAndOutlivesARestart()
    {
        QTemporaryDir dir;
        ManualClock clock;
        FakeFetch network;
        network.gate.emplace();
        {
            ImageDiskCache cache(clock, dir.path(), network.function());
            auto first = cache.load(address);
            auto second = cache.load(address);
            network.gate->setDone();
            QCOMPARE(test::await(std::move(first)), png);
            QCOMPARE(test::await(std::move(second)), png);
            QCOMPARE(network.calls, 1);
            cache.waitForIdle();
            QVERIFY(cache.pathFor(address)->endsWith(".img"));
            QVERIFY(QFile::exists(*cache.pathFor(address)));
        }
        ImageDiskCache restarted(clock, dir.path(), network.function());
        QCOMPARE(test::await(restarted.load(address)), png);
        QCOMPARE(network.calls, 1);
    }

    void outOfDatePictureIsFetchedAgainAndStandsInForAFailure()
    {
        Fixture f;
        test::await(f.cache.load(address));
        f.cache.waitForIdle();
        QFile file(*f.cache.pathFor(address));
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.setFileTime(f.clock.now().addDays(-8), QFileDevice::FileModificationTime);
        file.close();
        f.network.fails = true;
        QCOMPARE(test::await(f.cache.load(address)), png);
        QCOMPARE(f.network.calls, 2);
    }

    void plainHttpPicturesAreNeverKept()
    {
        Fixture f;
        test::await(f.cache.load("http://pictures.example/logo.png"));
        test::await(f.cache.load("http://pictures.example/logo.png"));
        f.cache.waitForIdle();
        QCOMPARE(f.network.calls, 2);
        QVERIFY(QDir(f.dir.path()).isEmpty());
    }

    void downloadRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mediaType");
        QTest::addColumn<QString>("failure");
        QTest::newRow("png") << png << "image/png"
                             << "";
        QTest::newRow("no type") << png << ""
                                 << "";
        QTest::newRow("octet stream") << png << "application/octet-stream"
                                      << "";
        QTest::newRow("html") << png << "text/html"
                              << "ImageFetchException: not an image: text/html";
        QTest::newRow("empty") << QByteArray() << "image/png"
                               << "ImageFetchException: empty image";
        QTest::newRow("too large") << QByteArray(ImageDiskCache::maxImageBytes + 1, 'x') << ""
                                   << "ImageFetchException: image too large";
    }
    void downloadRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mediaType);
        QFETCH(QString, failure);
        ManualClock clock;
        FakeFetch network;
        network.image = {bytes, mediaType.isEmpty() ? std::nullopt : std::optional(mediaType)};
        ImageDiskCache cache(clock, std::nullopt, network.function());
        QCOMPARE(failureOf(cache.load(address)), failure);
    }

    void undecodablePictureIsEvictedAndFetchedAgain()
    {
        QTemporaryDir dir;
        ManualClock clock;
        FakeFetch network;
        network.image.bytes = "not a picture";
        auto cache = std::make_shared<ImageDiskCache>(clock, dir.path(), network.function());
        ImageDiskCache::setInstance(cache);
        const CachedNetworkImage image(address);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(image.load()));
        QVERIFY(!QFile::exists(*cache->pathFor(address)));
        network.image.bytes = png;
        QCOMPARE(test::await(image.load()).size(), QSize(2, 2));
        QCOMPARE(network.calls, 2);
        QCOMPARE(image, CachedNetworkImage(address, 1.0));
        QCOMPARE(qHash(image), qHash(CachedNetworkImage(address)));
        QCOMPARE(image.debugText(), "CachedNetworkImage(\"" + address + "\", scale: 1.0)");
        QVERIFY_THROWS_EXCEPTION(
            ImageFetchException, test::await(CachedNetworkImage("http://[x").load()));
        ImageDiskCache::setInstance(std::make_shared<ImageDiskCache>(clock, std::nullopt));
    }

    void httpFetcherAgainstTheSampleBackend_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("mediaType");
        QTest::newRow("picture") << "/media/images/a.png"
                                 << ""
                                 << "image/png";
        QTest::newRow("html") << "/media/images/a.png?type=text/html;charset=utf-8"
                              << ""
                              << "text/html";
        QTest::newRow("failing") << "/media/images-failing/a.png"
                                 << "ImageFetchException: HTTP 503"
                                 << "";
        QTest::newRow("announced too large") << "/media/images/a.png?bytes=6000000"
                                             << "ImageFetchException: image too large"
                                             << "";
    }
    void httpFetcherAgainstTheSampleBackend()
    {
        QFETCH(QString, path);
        QFETCH(QString, failure);
        QFETCH(QString, mediaType);
        sample::SampleBackend backend;
        sample::installRoutes(backend);
        QVERIFY(backend.start());
        const HttpImageFetcher fetch;
        try {
            const FetchedImage image = test::await(
                fetch(backend.origin().toString() + path, ImageDiskCache::maxImageBytes));
            QCOMPARE(image.bytes, png);
            QCOMPARE(image.mediaType, std::optional(mediaType));
            QVERIFY(failure.isEmpty());
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
    }

    void twoImagesOfOneAddressShareOneSlowDownload()
    {
        sample::SampleBackend backend;
        sample::installRoutes(backend);
        QVERIFY(backend.start());
        const QString url = backend.origin().toString() + "/media/images-slow/a.png";
        auto first = CachedNetworkImage(url).load();
        auto second = CachedNetworkImage(url).load();
        QCOMPARE(test::await(std::move(first)).size(), QSize(2, 2));
        QCOMPARE(test::await(std::move(second)).size(), QSize(2, 2));
        QCOMPARE(backend.requestCount("/media/images-slow/{name}"), 1);
    }
};

ORVEX_TEST_MAIN(ImageDiskCacheTest)
#include "tst_image_disk_cache.moc"
