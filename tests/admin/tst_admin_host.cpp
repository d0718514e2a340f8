/*
 * Checks the host page of the admin console, from its age and chart arithmetic up to a running
 * screen. The helpers build points and samples around one noon, which the tests compare as numbers
 * and labels or draw into an image whose touched pixels are counted. Only quietRefresh runs a
 * whole AdminHostScreen; it advances the session's clock by the refresh interval and watches the
 * requests and the number of builds.
 */
#include "app/admin/host/admin_host_screen.h"
#include "app/admin/host/host_metrics_chart.h"
#include "app/admin/ops/admin_ops_view.h"
#include "tests/admin/admin_session.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QPainter>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// A set UTC instant, so the results depend neither on the day of the run nor on the machine's time
// zone.
const QDateTime kHostNoon(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);

// Points every five minutes from noon; a value of -1 leaves the CPU out, a missing bucket at
// `gap`.
QList<AdminHostPoint> hostPoints(const QList<double> &cpu, int gap = -1)
{
    QList<AdminHostPoint> points;
    for (int i = 0; i < cpu.size(); ++i) {
        AdminHostPoint point;
        if (i != gap)
            point.bucket = kHostNoon.addSecs(300 * i);
        if (cpu[i] >= 0)
            point.cpuPercent = cpu[i];
        points.append(point);
    }
    return points;
}

AdminHostLatest sampleAt(const QDateTime &sampledAt)
{
    AdminHostLatest latest;
    latest.hostname = QStringLiteral("h");
    latest.sampledAt = sampledAt.toString(Qt::ISODate);
    return latest;
}

// How many pixels of `image` are not transparent.
int paintedPixels(const QImage &image)
{
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    }
    return painted;
}

QImage paintedChart(QSize size, const QList<AdminHostPoint> &points)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared first for the pixel count to
    // mean anything.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintHostMetrics(painter, size, points, hostSeries(), Qt::gray, Qt::black);
    return image;
}

} // namespace

class AdminHostTest : public QObject {
    Q_OBJECT
private slots:
    void staleness_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<QString>("label");
        QTest::newRow("15:00") << 900 << "";
        // 900 s is still fresh; 901 s is one second over and shows as 901 / 60 = 15 whole minutes.
        QTest::newRow("15:01") << 901 << "Stale: last sample 15 min ago";
        QTest::newRow("two days") << 2 * 86400 << "Stale: last sample 2 days ago";
    }
    void staleness()
    {
        QFETCH(int, age);
        QFETCH(QString, label);
        const std::optional<QString> shown
            = adminHostStaleLabel(sampleAt(kHostNoon.addSecs(-age)), kHostNoon);
        QCOMPARE(shown.value_or(QString()), label);
    }

    void windows()
    {
        QCOMPARE(adminHostWindowText(1), QStringLiteral("1 h"));
        QCOMPARE(adminHostWindowText(72), QStringLiteral("3 d"));
        QCOMPARE(adminHostWindowText(168), QStringLiteral("7 d"));
    }

    // One point sits at the centre; a missing bucket spaces evenly; buckets space by time.
    void xPositions()
    {
        const QRectF plot(40, 10, 100, 100);
        QCOMPARE(HostChartGeometry::xPositions(hostPoints({5}), plot), QList<qreal> {90});
        QCOMPARE(HostChartGeometry::xPositions(hostPoints({1, 2, 3}, 1), plot),
            (QList<qreal> {40, 90, 140}));
        // The middle point lies 150 s into a span of 600 s, so a quarter of the way: 40 + 100 / 4
        // = 65.
        QList<AdminHostPoint> uneven = hostPoints({1, 2, 3});
        uneven[1].bucket = kHostNoon.addSecs(150);
        QCOMPARE(HostChartGeometry::xPositions(uneven, plot), (QList<qreal> {40, 65, 140}));
        QList<AdminHostPoint> sameInstant = hostPoints({1, 2, 3});
        for (AdminHostPoint &p : sameInstant)
            p.bucket = kHostNoon;
        QCOMPARE(HostChartGeometry::xPositions(sameInstant, plot), (QList<qreal> {40, 90, 140}));
    }

    void geometry()
    {
        // The margins are 40 left, 10 top, 14 right and 26 bottom: 1240 - 40 - 14 = 1186 and 240 -
        // 10 - 26 = 204. The painting test relies on the same sums, as a width of 54 or a height
        // of 36 leaves a side of zero.
        QCOMPARE(HostChartGeometry::plotRect(QSizeF(1240, 240)), QRectF(40, 10, 1186, 204));
        const QRectF plot(40, 10, 100, 100);
        // y grows downwards, so 0 % is at 110 and 100 % at 10; values beyond clamp to these edges,
        // and NaN has no position.
        QCOMPARE(HostChartGeometry::yFor(-5, plot), 110.0);
        QCOMPARE(HostChartGeometry::yFor(250, plot), 10.0);
        QCOMPARE(HostChartGeometry::yFor(std::nan(""), plot), std::nullopt);
        // Five labels are spread over the points by rounding: for two points 0, 0.25, 0.5, 0.75
        // and 1 give 0, 0, 1, 1, 1. With a bucket missing there are no labels.
        QCOMPARE(HostChartGeometry::labelIndices(hostPoints({1, 2})), (QList<int> {0, 0, 1, 1, 1}));
        QCOMPARE(HostChartGeometry::labelIndices(hostPoints({1, 2, 3}, 2)), QList<int> {});
    }

    // A plot without room draws nothing; a lone point between gaps is drawn as a dot.
    void painting()
    {
        QCOMPARE(paintedPixels(paintedChart({54, 240}, hostPoints({10, 20}))), 0);
        QCOMPARE(paintedPixels(paintedChart({400, 36}, hostPoints({10, 20}))), 0);
        const int gridOnly = paintedPixels(paintedChart({400, 240}, hostPoints({-1, -1, -1})));
        QVERIFY(gridOnly > 0);
        const int dot = paintedPixels(paintedChart({400, 240}, hostPoints({-1, 50, -1})));
        QVERIFY(dot > gridOnly);
    }

    // A quiet refresh with equal data builds nothing; once the sample turns stale the next quiet
    // refresh shows the badge; the empty history names the window in hours.
    void quietRefresh()
    {
        test::AdminSampleSession s;
        AdminHostScreen page(*s.api, s.clock, 30s, true);
        QTRY_VERIFY(page.controller().data());
        const int builds = page.builds();
        QVERIFY(!page.findChild<QWidget *>(QStringLiteral("host-stale-badge")));
        s.clock.advance(30s);
        QTRY_COMPARE(s.backend.requestCount(QStringLiteral("/api/v1/admin/host/metrics")), 2);
        // The request can be counted before its answer has been handled, so a short real wait
        // gives an unwanted rebuild time to show.
        QTest::qWait(50);
        QCOMPARE(page.builds(), builds);
        page.controller().chooseHours(168);
        QTRY_VERIFY(!page.controller().loading());
        QCOMPARE(s.queries("/api/v1/admin/host/metrics").last(),
            QStringLiteral("hours=168&buckets=120"));
        // Twenty minutes later the sampler has not run again: the next quiet refresh shows it.
        s.clock.setNow(QDateTime::currentDateTimeUtc().addSecs(20 * 60));
        // chooseHours fetched another window and may have rebuilt the page, so the count is taken
        // anew before the single build for the badge.
        const int beforeStale = page.builds();
        s.clock.advance(30s);
        QTRY_VERIFY(page.findChild<QWidget *>(QStringLiteral("host-stale-badge")));
        QCOMPARE(page.builds(), beforeStale + 1);
    }
};

ORVEX_TEST_MAIN(AdminHostTest)
#include "tst_admin_host.moc"
