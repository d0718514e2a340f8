/*
 * Tests the picture cache, the HTTP fetcher beneath it and the image type that loads through the
 * cache. Rules on sharing, age and eviction run against FakeFetch, which counts calls and can hold
 * or fail them; the fetcher itself runs against the sample backend or local ports.
 * CachedNetworkImage reaches its cache through the one set with setInstance, so a test that
 * replaces that instance has to put a usable one back.
 */
#include "app/core/cached_network_image.h"
#include "app/core/image_disk_cache.h"
#include "app/core/shared_result.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

const QString address = QStringLiteral("https://pictures.example/logo.png");
// Decodes to 2 x 2 pixels, and the sample backend's picture route must serve the same bytes, since
// the fetcher test compares the two.
const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlE"
                                              "QVR4nGPQiFrwH4QZYAwARyAIhaUsgXkAAAAASUVORK5CYII=");

// Stands in for the network: counts fetches, can hold them, can fail.
struct FakeFetch {
    int calls = 0;
    FetchedImage image {png, QStringLiteral("image/png")};
    bool fails = false;
    // Empty means fetches finish at once. When it holds a value, they wait until the test calls
    // setDone on it.
    std::optional<SharedResult<>> gate;

    static QCoro::Task<FetchedImage> fetch(FakeFetch *self)
    {
        // Counted before the gate, so a fetch that is still held already shows in calls.
        ++self->calls;
        if (self->gate)
            co_await *self->gate;
        if (self->fails)
            throw std::runtime_error("Connection refused");
        const FetchedImage image = self->image; // co_return of a member would move it out
        co_return image;
    }
    // The returned function keeps a pointer to this object, so a FakeFetch must stay where it is
    // for as long as a cache can still call it.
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
    // Declared last because its initializer uses the three members above; it is therefore also
    // destroyed before them.
    ImageDiskCache cache {clock, dir.path(), network.function()};
};

// Success gives a null QString, which compares equal to the "" that the data rows use for no
// failure.
QString failureOf(QCoro::Task<QByteArray> task)
{
    try {
        test::await(std::move(task));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A loopback port whose queue of connections is full: connecting to it never completes.
struct FullListener {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    quint16 port = 0;

    // Order matters: bind with port 0 lets the system choose, listen opens the queue, getsockname
    // reads the chosen port back, and only then can filler connect to it.
    FullListener()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto *raw = reinterpret_cast<sockaddr *>(&address);
        ::bind(listener, raw, length);
        ::listen(listener, 0);
        ::getsockname(listener, raw, &length);
        // The port comes back in network byte order, while the URL built from it needs the host's.
        port = ntohs(address.sin_port);
        ::connect(filler, raw, length); // takes the one place in the queue
    }
    // filler has to stay open until here, as closing it earlier could free the place in the queue.
    ~FullListener()
    {
        ::close(filler);
        ::close(listener);
    }
};

} // namespace

class ImageDiskCacheTest : public QObject {
    Q_OBJECT
private slots:
    void oneDownloadServesConcurrentRequestsAndOutlivesARestart()
    {
        QTemporaryDir dir;
        ManualClock clock;
        FakeFetch network;
        // Holds the download, so the second load starts while the first is still under way.
        network.gate.emplace();
        {
            ImageDiskCache cache(clock, dir.path(), network.function());
            auto first = cache.load(address);
            auto second = cache.load(address);
            network.gate->setDone();
            QCOMPARE(test::await(std::move(first)), png);
            QCOMPARE(test::await(std::move(second)), png);
            QCOMPARE(network.calls, 1);
            // The file is written apart from the answer, so a finished load does not mean that it
            // exists yet.
            cache.waitForIdle();
            QVERIFY(cache.pathFor(address)->endsWith(".img"));
            QVERIFY(QFile::exists(*cache.pathFor(address)));
        }
        // A new object over the same folder has only the disk to answer from; calls staying at 1
        // proves that it did.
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
        // Eight days before the cache's own clock is old enough to be out of date. The file's
        // modification time is its age, so nothing else needs changing.
        file.setFileTime(f.clock.now().addDays(-8), QFileDevice::FileModificationTime);
        file.close();
        f.network.fails = true;
        QCOMPARE(test::await(f.cache.load(address)), png);
        // The second call shows that a new download was tried and failed before the old bytes were
        // returned.
        QCOMPARE(f.network.calls, 2);
    }

    void plainHttpPicturesAreNeverKept()
    {
        Fixture f;
        test::await(f.cache.load("http://pictures.example/logo.png"));
        test::await(f.cache.load("http://pictures.example/logo.png"));
        f.cache.waitForIdle();
        QCOMPARE(f.network.calls, 2);
        // No file of any kind remains, so the second load had to fetch again.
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
        // The bytes are a real PNG, so it is the announced type that is refused. A missing type
        // and application/octet-stream say nothing definite and pass.
        QTest::newRow("html") << png << "text/html"
                              << "ImageFetchException: not an image: text/html";
        QTest::newRow("empty") << QByteArray() << "image/png"
                               << "ImageFetchException: empty image";
        // One byte over the limit. FakeFetch ignores the size it is given, so this checks the
        // cache's own test of the length.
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
        // An empty column stands for no announced type at all, hence nullopt rather than an empty
        // string.
        network.image = {bytes, mediaType.isEmpty() ? std::nullopt : std::optional(mediaType)};
        ImageDiskCache cache(clock, std::nullopt, network.function());
        QCOMPARE(failureOf(cache.load(address)), failure);
    }

    void undecodablePictureIsEvictedAndFetchedAgain()
    {
        QTemporaryDir dir;
        ManualClock clock;
        FakeFetch network;
        // Passes the download rules, because the announced type is image/png; the fault shows only
        // on decoding, after the cache has accepted the bytes.
        network.image.bytes = "not a picture";
        auto cache = std::make_shared<ImageDiskCache>(clock, dir.path(), network.function());
        ImageDiskCache::setInstance(cache);
        const CachedNetworkImage image(address);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(image.load()));
        // The bad file has to go, or each later load would read it again and fail without a new
        // download.
        QVERIFY(!QFile::exists(*cache->pathFor(address)));
        network.image.bytes = png;
        QCOMPARE(test::await(image.load()).size(), QSize(2, 2));
        QCOMPARE(network.calls, 2);
        // The scale defaults to 1.0, and equal images must have equal hashes to work as keys.
        QCOMPARE(image, CachedNetworkImage(address, 1.0));
        QCOMPARE(qHash(image), qHash(CachedNetworkImage(address)));
        QCOMPARE(image.debugText(), "CachedNetworkImage(\"" + address + "\", scale: 1.0)");
        QVERIFY_THROWS_EXCEPTION(
            ImageFetchException, test::await(CachedNetworkImage("http://[x").load()));
        // The shared instance would otherwise keep a function pointing to the local network
        // object, which dies with this test. The last test also loads through this instance and
        // needs a real fetcher.
        ImageDiskCache::setInstance(
            std::make_shared<ImageDiskCache>(Clock::system(), std::nullopt));
    }

    void httpFetcherAgainstTheSampleBackend_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("mediaType");
        QTest::newRow("picture") << "/media/images/a.png"
                                 << ""
                                 << "image/png";
        // The fetcher drops the charset parameter and passes text/html on without complaint;
        // refusing it is left to the cache.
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
            // Serves both kinds of row: an unexpected exception in a row that should succeed is
            // compared with an empty string and fails.
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
    }

    void httpsFetcherReportsARefusedConnection()
    {
        // A port nobody listens on any more: refused once the TLS libraries are up.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const HttpImageFetcher fetch;
        try {
            test::await(fetch(QStringLiteral("https://127.0.0.1:%1/a.png").arg(port),
                ImageDiskCache::maxImageBytes));
            QFAIL("a closed port answered");
        } catch (const std::exception &e) {
            // The system's own text, without the ImageFetchException prefix that the fetcher's own
            // refusals carry.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Connection refused"));
        }
    }

    void httpFetcherGivesUpOnSilence_data()
    {
        QTest::addColumn<bool>("connects");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("failure");
        // Two separate limits: 10 s to connect and 20 s without data once connected.
        QTest::newRow("connection never made")
            << false << 10000 << "Connecting to 127.0.0.1 timed out.";
        QTest::newRow("answer never sent") << true << 20000 << "127.0.0.1 sent nothing for 20 s.";
    }
    void httpFetcherGivesUpOnSilence()
    {
        QFETCH(bool, connects);
        QFETCH(int, limitMs);
        QFETCH(QString, failure);
        sample::SampleBackend backend;
        sample::installRoutes(backend);
        QVERIFY(backend.start());
        backend.injectFault("/media/images/{name}", sample::Fault {sample::Fault::Kind::Stall});
        const FullListener full;
        const QString url = connects ? backend.origin().toString() + "/media/images/a.png"
                                     : QStringLiteral("http://127.0.0.1:%1/a.png").arg(full.port);

        ManualClock clock;
        const HttpImageFetcher fetch(clock);
        std::optional<QString> outcome;
        // Runs at once and leaves its result in outcome: unset while pending, empty on success,
        // otherwise the message. The fetcher and URL are parameters, so they live in the
        // coroutine's frame after the lambda is gone.
        auto watching = [](HttpImageFetcher fetch, QString url,
                            std::optional<QString> &outcome) -> QCoro::Task<> {
            try {
                co_await fetch(url, ImageDiskCache::maxImageBytes);
                outcome = QString();
            } catch (const std::exception &e) {
                outcome = QString::fromUtf8(e.what());
            }
        }(fetch, url, outcome);
        // The request must have arrived before the clock moves; otherwise the advance could count
        // against connecting and hit the 10 s limit instead.
        if (connects)
            QTRY_COMPARE(backend.requestCount("/media/images/{name}"), 1);
        // One millisecond short, 9999 or 19999. Events are processed so that a limit firing too
        // early would show in outcome; the last millisecond then has to trigger it.
        clock.advance(Millis(limitMs - 1));
        QCoreApplication::processEvents();
        QVERIFY(!outcome);
        clock.advance(Millis(1));
        QTRY_VERIFY(outcome);
        QCOMPARE(*outcome, failure);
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
        // Plain http pictures are not kept on disk, so a count of 1 means that the second load
        // joined the download still under way.
        QCOMPARE(backend.requestCount("/media/images-slow/{name}"), 1);
    }
};

ORVEX_TEST_MAIN(ImageDiskCacheTest)
#include "tst_image_disk_cache.moc"
