/*
 * Checks two pieces of shared static state, the labels in UnsavedWork and the holders in
 * SystemActivity, and the answer of a full-screen request when no host replies. Since the state
 * outlives a test, the first two tests undo what they set before they end.
 */
#include "app/shell/system_activity.h"
#include "app/shell/unsaved_work.h"
#include "engine/engine.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

using namespace orvex;

class UnsavedWorkAndActivityTest : public QObject {
    Q_OBJECT
private slots:
    void labelsAreDistinctInFirstRecordedOrder()
    {
        // The addresses of these variables serve as keys for three owners; their values play no
        // part.
        int checklist = 0, compass = 0, prompt = 0;
        UnsavedWork::set(&checklist, QString("Checklist draft"));
        UnsavedWork::set(&compass, QString("Ask question"));
        UnsavedWork::set(&prompt, QString("Checklist draft"));
        QCOMPARE(UnsavedWork::labels(), QStringList({"Checklist draft", "Ask question"}));
        // The shared label survives because prompt still holds it. It now takes prompt's place,
        // which comes after compass, so the order turns round.
        UnsavedWork::set(&checklist, std::nullopt);
        QCOMPARE(UnsavedWork::labels(), QStringList({"Ask question", "Checklist draft"}));
        // Setting a new label for a known owner keeps its place in the order.
        UnsavedWork::set(&compass, QString("Ask draft"));
        QCOMPARE(UnsavedWork::labels(), QStringList({"Ask draft", "Checklist draft"}));
        UnsavedWork::set(&compass, std::nullopt);
        UnsavedWork::set(&prompt, std::nullopt);
        QVERIFY(UnsavedWork::labels().isEmpty());
    }

    void activityBeginsOnceAndEndsAfterTheLastRelease()
    {
        QStringList sent;
        // The lambda refers to a local list, so the sender is reset at the end, before that list
        // goes away.
        SystemActivity::setSender([&](const QString &method) { sent.append(method); });
        auto first = SystemActivity::acquire();
        auto second = SystemActivity::acquire();
        QCOMPARE(SystemActivity::holders(), 2);
        first();
        // A release counts once. If the repeated call counted too, the holders would drop to zero
        // here and "end" would be sent while second is still held.
        first();
        QCOMPARE(sent, QStringList {"begin"});
        second();
        second();
        QCOMPARE(sent, QStringList({"begin", "end"}));
        QCOMPARE(SystemActivity::holders(), 0);
        SystemActivity::setSender({});
    }

    void fullScreenWithoutHostAnswersFalse()
    {
        engine::Engine engine;
        QVERIFY(!test::await(NativeWindow::setFullScreen(engine.messenger(), true)));
    }
};

ORVEX_TEST_MAIN(UnsavedWorkAndActivityTest)
#include "tst_unsaved_work_and_activity.moc"
