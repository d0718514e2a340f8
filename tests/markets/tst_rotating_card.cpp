#include "app/shared/wall_cards.h"
#include "app/ui/reduced_motion.h"
#include "base/clock.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

#include <QEnterEvent>
#include <QLabel>
#include <QScopeGuard>

using namespace orvex;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

QList<QWidget *> labelsNamed(const QStringList &names)
{
    QList<QWidget *> cards;
    for (const QString &name : names) {
        auto *label = new QLabel(name);
        label->setObjectName(name);
        cards.append(label);
    }
    return cards;
}

QString shownCard(const RotatingCard &stack)
{
    return stack.card(stack.index())->objectName();
}

} // namespace

class RotatingCardTest : public QObject {
    Q_OBJECT
private slots:
    void staggerOffsets_data()
    {
        QTest::addColumn<int>("stagger");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("offsetMs");
        QTest::newRow("first") << 0 << 8000 << 0;
        QTest::newRow("third") << 3 << 8000 << 3000;
        QTest::newRow("wraps") << 9 << 8000 << 1000;
        QTest::newRow("negative") << -2 << 8000 << 2000;
        QTest::newRow("no interval") << 4 << 0 << 0;
        QTest::newRow("negative interval") << 4 << -5 << 0;
    }

    void staggerOffsets()
    {
        QFETCH(int, stagger);
        QFETCH(int, intervalMs);
        QFETCH(int, offsetMs);
        QCOMPARE(wallStaggerOffset(stagger, milliseconds(intervalMs), seconds(1)),
            milliseconds(offsetMs));
    }

    void flipsAfterItsStaggerThenEveryInterval()
    {
        ManualClock clock;
        RotatingCard stack({.stagger = 2}, clock);
        stack.setCards(labelsNamed({"a", "b", "c"}));
        clock.advance(milliseconds(9999));
        QCOMPARE(shownCard(stack), QStringLiteral("a"));
        clock.advance(milliseconds(1));
        QCOMPARE(shownCard(stack), QStringLiteral("b"));
        clock.advance(seconds(8));
        QCOMPARE(shownCard(stack), QStringLiteral("c"));
        QCOMPARE(stack.findChild<QWidget *>(QStringLiteral("wall-rotating-member-2"))
                     ->findChild<QLabel *>()
                     ->text(),
            QStringLiteral("c"));
        clock.advance(seconds(8));
        QCOMPARE(shownCard(stack), QStringLiteral("a"));
    }

    // With less motion asked for, stagger 3 flips first after 18 s, then every 15 s; the wish
    // arriving later restarts the schedule at that pace.
    void reducedMotionSlowsTheFlips()
    {
        ManualClock clock;
        RotatingCard stack({.stagger = 3}, clock);
        stack.setCards(labelsNamed({"a", "b", "c"}));
        ReducedMotion::instance().setOn(true);
        const auto restore = qScopeGuard([] { ReducedMotion::instance().setOn(false); });
        clock.advance(milliseconds(17999));
        QCOMPARE(shownCard(stack), QStringLiteral("a"));
        clock.advance(milliseconds(1));
        QCOMPARE(shownCard(stack), QStringLiteral("b"));
        clock.advance(seconds(15));
        QCOMPARE(shownCard(stack), QStringLiteral("c"));
    }

    void thePointerOverTheStackSkipsATick()
    {
        ManualClock clock;
        RotatingCard stack({}, clock);
        stack.setCards(labelsNamed({"a", "b"}));
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&stack, &enter);
        clock.advance(seconds(8));
        QCOMPARE(shownCard(stack), QStringLiteral("a"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&stack, &leave);
        clock.advance(seconds(8));
        QCOMPARE(shownCard(stack), QStringLiteral("b"));
    }

    void thePagerStepsBothWaysAndShrinkingResetsThePlace()
    {
        ManualClock clock;
        RotatingCard stack({.label = QStringLiteral("Gainers")}, clock);
        stack.setCards(labelsNamed({"a", "b", "c"}));
        stack.findChild<QAbstractButton *>(QStringLiteral("wall-rotating-prev"))->click();
        QCOMPARE(shownCard(stack), QStringLiteral("c"));
        stack.findChild<QAbstractButton *>(QStringLiteral("wall-rotating-next"))->click();
        stack.findChild<QAbstractButton *>(QStringLiteral("wall-rotating-next"))->click();
        QCOMPARE(shownCard(stack), QStringLiteral("b"));
        // Still in range: the place stays; out of range: back to the first.
        stack.setCards(labelsNamed({"x", "y"}));
        QCOMPARE(shownCard(stack), QStringLiteral("y"));
        stack.setCards(labelsNamed({"z"}));
        QCOMPARE(shownCard(stack), QStringLiteral("z"));
        QVERIFY(
            !stack.findChild<QWidget *>(QStringLiteral("wall-rotating-next"))->isVisibleTo(&stack));
        // A lone card never flips.
        clock.advance(seconds(60));
        QCOMPARE(stack.index(), 0);
    }
};

ORVEX_TEST_MAIN(RotatingCardTest)
#include "tst_rotating_card.moc"
