/*
 * Exercises a keyed store with a fixed bound, which evicts by order of first insertion and can be
 * refilled after a clear.
 */
#include "app/ui/layout_memo.h"
#include "tests/support/test_main.h"

using namespace orvex;

class LayoutMemoTest : public QObject {
    Q_OBJECT
private slots:
    // Filled past its bound, the oldest goes first; laying out a kept key again keeps its place.
    void theOldestGoesWhenFull()
    {
        LayoutMemo<int, QString> memo(3);
        for (int width : {100, 200, 300})
            memo.insert(width, QString::number(width));
        // Replacing a kept key neither grows the memo nor renews its age: 100 stays the oldest, so
        // inserting 400 drops it and not 200.
        memo.insert(100, QStringLiteral("again"));
        QCOMPARE(memo.size(), 3);
        memo.insert(400, QStringLiteral("400"));
        QCOMPARE(memo.size(), 3);
        QVERIFY(!memo.find(100));
        QCOMPARE(*memo.find(200), "200");
        QCOMPARE(*memo.find(400), "400");
        // Of these hundred keys just 597, 598 and 599 remain.
        for (int width = 500; width < 600; ++width)
            memo.insert(width, QString::number(width));
        QCOMPARE(memo.size(), 3);
        QVERIFY(memo.find(599) && memo.find(597) && !memo.find(596));
        memo.clear();
        QCOMPARE(memo.size(), 0);
        memo.insert(1, QStringLiteral("1"));
        QCOMPARE(*memo.find(1), "1");
    }
};

ORVEX_TEST_MAIN(LayoutMemoTest)
#include "tst_layout_memo.moc"
