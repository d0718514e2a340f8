#include "host/serial_work.h"
#include "tests/support/test_main.h"

#include <qcoro/qcorotask.h>

using orvex::host::SerialWork;

// Work items that take their turns one at a time.
class SerialWorkTest : public QObject {
    Q_OBJECT
private slots:
    // The second item ends as soon as its turn comes, so two items end before the third runs:
    // the third is woken once, and every item runs in the order it asked.
    void itemsThatEndTogetherWakeTheNextOnce()
    {
        SerialWork work;
        QStringList order;
        const auto item = [&work, &order](QString name, bool finish) -> QCoro::Task<> {
            co_await work.turn();
            order << name;
            if (finish)
                work.finish();
        };
        auto first = item("first", false);
        auto second = item("second", true);
        auto third = item("third", true);
        auto fourth = item("fourth", false);
        QCOMPARE(order, QStringList {"first"});
        work.finish();
        QTRY_COMPARE(order, (QStringList {"first", "second", "third", "fourth"}));
        QTest::qWait(20);
        QCOMPARE(order.size(), 4);
    }
};

ORVEX_TEST_MAIN(SerialWorkTest)
#include "tst_serial_work.moc"
