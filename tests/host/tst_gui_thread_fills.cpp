#include "tests/support/test_main.h"

#include <QPainter>
#include <QRadialGradient>
#include <QThread>
#include <QThreadPool>

// The GUI thread's jobs for the global thread pool, which this executable runs at once on that
// thread, as the host does.
namespace {

QImage paintedHalo()
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QRadialGradient gradient(QPointF(200, 200), 200);
    gradient.setColorAt(0, QColor(255, 160, 0, 110));
    gradient.setColorAt(1, QColor(255, 90, 0, 0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(200, 200), 200, 200);
    painter.drawImage(QRectF(20, 20, 150, 150), image.scaled(300, 300));
    return image;
}

} // namespace

class GuiThreadFillsTest : public QObject {
    Q_OBJECT
private slots:
    void guiThreadJobsForTheGlobalPoolRunAtOnce()
    {
        QThread *ranOn = nullptr;
        QThreadPool::globalInstance()->start([&ranOn] { ranOn = QThread::currentThread(); });
        QCOMPARE(ranOn, QThread::currentThread());
    }

    // Another pool's jobs, and the global pool's jobs from another thread, run on pool threads.
    void otherJobsRunOnPoolThreads()
    {
        QThreadPool own;
        std::atomic<QThread *> ranOn = nullptr;
        own.start([&ranOn] { ranOn = QThread::currentThread(); });
        own.waitForDone();
        QVERIFY(ranOn != nullptr && ranOn != QThread::currentThread());

        ranOn = nullptr;
        QThread *caller = QThread::create([&ranOn] {
            QThreadPool::globalInstance()->start([&ranOn] { ranOn = QThread::currentThread(); });
        });
        caller->start();
        caller->wait();
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(ranOn != nullptr && ranOn != caller && ranOn != QThread::currentThread());
        delete caller;
    }

    // Painted on the GUI thread, the fills run in turn; on another thread, Qt splits them across
    // the pool. The pixels are the same.
    void fillsPaintTheSameOnEitherThread()
    {
        QImage onWorker;
        QThread *worker = QThread::create([&onWorker] { onWorker = paintedHalo(); });
        worker->start();
        worker->wait();
        delete worker;
        QCOMPARE(paintedHalo(), onWorker);
    }
};

ORVEX_TEST_MAIN(GuiThreadFillsTest)
#include "tst_gui_thread_fills.moc"
