/*
 * Times the answers to a PageLoader on a hand-moved clock and checks which of them reach the
 * loader's owner. answerAfter sleeps on the ManualClock, so a load stays in flight until the test
 * advances the clock far enough. Owner holds the loader, counts its change notices and renders
 * loading, data and error as one string, so one comparison covers the whole state. The clock is
 * declared ahead of the owner in the tests because the loads keep a reference to it.
 */
#include "app/core/page_loader.h"

#include "base/clock.h"
#include "tests/support/test_main.h"

#include <stdexcept>

using namespace orvex;
using namespace std::chrono_literals;

// QTest stores table values by metatype, which lets modes() have the mode as a column.
Q_DECLARE_METATYPE(orvex::LoadMode)

namespace {

// `text` after `delay`; a text that starts with "!" fails with the rest.
QCoro::Task<QString> answerAfter(Clock &clock, Millis delay, QString text)
{
    co_await clock.sleep(delay);
    // The mark is cut off before throwing: "!down" ends as the error text "down".
    if (text.startsWith(QLatin1Char('!')))
        throw std::runtime_error(text.mid(1).toStdString());
    co_return text;
}

PageLoader<QString>::Fetch answer(ManualClock &clock, Millis delay, const QString &text)
{
    // The clock is captured by reference and must outlive the load. Delay and text are passed on
    // by value into the coroutine's own frame, so a suspended answer does not depend on this
    // lambda still existing.
    return [&clock, delay, text] { return answerAfter(clock, delay, text); };
}

// An owner of a loader that counts its changes.
class Owner : public QObject {
public:
    explicit Owner(PageLoaderOptions<QString> options = {})
        : loader(
            *this, [this] { ++changes; }, std::move(options))
    {
    }

    // "loading|answer|failure", "-" for none.
    QString state() const
    {
        // The three-argument arg() fills all places in one pass, so a "%1" inside an answer would
        // not be substituted again.
        return QStringLiteral("%1|%2|%3")
            .arg(loader.loading() ? QStringLiteral("loading") : QStringLiteral("idle"),
                loader.data().value_or(QStringLiteral("-")),
                loader.error().value_or(QStringLiteral("-")));
    }

    PageLoader<QString> loader;
    // Declared after the loader, so it is set to 0 once the loader has been constructed.
    int changes = 0;
};

} // namespace

class PageLoaderTest : public QObject {
    Q_OBJECT
private slots:
    void onlyTheNewestLoadLands()
    {
        ManualClock clock;
        Owner owner;
        owner.loader.load(answer(clock, 20ms, QStringLiteral("!late failure")));
        owner.loader.load(answer(clock, 10ms, QStringLiteral("new")));
        // Skipped while the spinner shows: it would make the newest load an earlier one.
        owner.loader.load(answer(clock, 5ms, QStringLiteral("quiet")), LoadMode::quiet);
        // Three calls but two generations: the quiet one was turned away and took no number.
        QCOMPARE(owner.loader.generation(), 2);
        clock.advance(10ms);
        QCOMPARE(owner.state(), QStringLiteral("idle|new|-"));
        clock.advance(10ms);
        // The first load wakes only now, at 20 ms, and its failure must not replace the newer
        // answer.
        QCOMPARE(owner.state(), QStringLiteral("idle|new|-"));
        // One change for each of the two loads that started and one for "new" landing; the skipped
        // load and the late failure add none.
        QCOMPARE(owner.changes, 3);
    }

    void aGoneOwnerTakesNoAnswer()
    {
        ManualClock clock;
        int landed = 0;
        // On the heap so that it can be destroyed while its load still sleeps.
        auto *owner = new Owner({.landed = [&landed](const QString &) { ++landed; }});
        owner->loader.load(answer(clock, 10ms, QStringLiteral("a")));
        delete owner;
        clock.advance(10ms);
        QCOMPARE(landed, 0);
    }

    void aRetryAfterAFailureClearsItAndLands()
    {
        ManualClock clock;
        QStringList landed;
        // The lambda refers to the owner that is still being constructed; that works because it
        // runs only when a load lands.
        Owner owner({.landed = [&](const QString &data) {
            // The answer is the loader's state by the time the owner hears of it.
            QVERIFY(!owner.loader.loading());
            landed.append(data);
        }});
        // A loader counts as loading before its first load() call, while after reset() it is idle.
        QCOMPARE(owner.state(), QStringLiteral("loading|-|-"));
        owner.loader.load(answer(clock, 10ms, QStringLiteral("!Service down.")));
        clock.advance(10ms);
        QCOMPARE(owner.state(), QStringLiteral("idle|-|Service down."));
        owner.loader.load(answer(clock, 10ms, QStringLiteral("up")));
        QCOMPARE(owner.state(), QStringLiteral("loading|-|-"));
        clock.advance(10ms);
        QCOMPARE(owner.state(), QStringLiteral("idle|up|-"));
        // The failure did not go through the landed callback, only the later success did.
        QCOMPARE(landed, QStringList {QStringLiteral("up")});
    }

    void aResetDropsTheAnswerOnItsWay()
    {
        ManualClock clock;
        Owner owner;
        owner.loader.load(answer(clock, 10ms, QStringLiteral("shown")));
        clock.advance(10ms);
        owner.loader.load(answer(clock, 10ms, QStringLiteral("of the previous account")));
        owner.loader.reset();
        QCOMPARE(owner.state(), QStringLiteral("idle|-|-"));
        // Read after reset(), so the comparison below covers just the dropped answer.
        const int changes = owner.changes;
        clock.advance(10ms);
        QCOMPARE(owner.state(), QStringLiteral("idle|-|-"));
        QCOMPARE(owner.changes, changes);
    }

    // A second load over the answer "shown": the state it starts with, the state its answer
    // leaves, and how many changes the owner hears of.
    void modes_data()
    {
        QTest::addColumn<LoadMode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("ended");
        QTest::addColumn<int>("changes");
        // Two changes where the start shows as loading, one for the start and one for the end. The
        // background rows show no start, hence 1.
        QTest::newRow("keep, failure") << LoadMode::keep << "!down"
                                       << "loading|shown|-"
                                       << "idle|shown|down" << 2;
        QTest::newRow("keep, answer") << LoadMode::keep << "other"
                                      << "loading|shown|-"
                                      << "idle|other|-" << 2;
        // Unlike keep, the old answer survives the start but not the failure.
        QTest::newRow("replace, failure") << LoadMode::replace << "!down"
                                          << "loading|shown|-"
                                          << "idle|-|down" << 2;
        // The old answer goes at the start, before the new one is known.
        QTest::newRow("clear, answer") << LoadMode::clear << "other"
                                       << "loading|-|-"
                                       << "idle|other|-" << 2;
        QTest::newRow("background, failure") << LoadMode::background << "!down"
                                             << "idle|shown|-"
                                             << "idle|shown|down" << 1;
        QTest::newRow("background, answer") << LoadMode::background << "other"
                                            << "idle|shown|-"
                                            << "idle|other|-" << 1;
        // A quiet failure leaves no trace: no error text and no change.
        QTest::newRow("quiet, failure") << LoadMode::quiet << "!down"
                                        << "idle|shown|-"
                                        << "idle|shown|-" << 0;
        // The comparison function given to the owner in modes() finds the answers equal, so
        // nothing is announced.
        QTest::newRow("quiet, same answer") << LoadMode::quiet << "shown"
                                            << "idle|shown|-"
                                            << "idle|shown|-" << 0;
        QTest::newRow("quiet, other answer") << LoadMode::quiet << "other"
                                             << "idle|shown|-"
                                             << "idle|other|-" << 1;
    }
    void modes()
    {
        QFETCH(LoadMode, mode);
        QFETCH(QString, text);
        QFETCH(QString, started);
        QFETCH(QString, ended);
        QFETCH(int, changes);
        ManualClock clock;
        Owner owner(
            {.same = [](const QString &shown, const QString &fresh) { return shown == fresh; }});
        owner.loader.load(answer(clock, 10ms, QStringLiteral("shown")));
        clock.advance(10ms);
        // The first load has landed by now, so the expected numbers count the second load alone.
        owner.changes = 0;
        owner.loader.load(answer(clock, 10ms, text), mode);
        QCOMPARE(owner.state(), started);
        clock.advance(10ms);
        QCOMPARE(owner.state(), ended);
        QCOMPARE(owner.changes, changes);
    }
};

ORVEX_TEST_MAIN(PageLoaderTest)
#include "tst_page_loader.moc"
