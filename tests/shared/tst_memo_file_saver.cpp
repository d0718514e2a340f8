/*
 * Checks that a save asks for permission, shows the chooser, asks again and only then writes. The
 * chooser and the writer are lambdas that append to _steps, as does the permission callback, so
 * one list shows the order across all three. A second test runs the real UTF-8 writer in a
 * temporary folder.
 */
#include "app/shared/memo_file_saver.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>

using namespace orvex;
using orvex::test::await;

// The saver over a recording chooser and writer.
class MemoFileSaverTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row too, so the answer cleared by the "dismissed" row
    // does not carry over.
    void init()
    {
        _steps.clear();
        _answer = QStringLiteral("/picked/memo.md");
    }

    void asksCanWriteAroundThePanelAndOffersABaseName_data()
    {
        // Each row needs one answer per expected "ask", because the callback takes them from the
        // front and takeFirst() requires a non-empty list.
        QTest::addColumn<QList<bool>>("canWriteAnswers");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("saved");
        const QString path = QStringLiteral("/picked/memo.md");
        QTest::newRow("written") << QList<bool> {true, true} << false
                                 << QStringList {"ask", "panel report.md", "ask", "write " + path}
                                 << path;
        QTest::newRow("refused before the panel")
            << QList<bool> {false} << false << QStringList {"ask"} << QString();
        QTest::newRow("refused after the panel")
            << QList<bool> {true, false} << false << QStringList {"ask", "panel report.md", "ask"}
            << QString();
        QTest::newRow("dismissed")
            << QList<bool> {true} << true << QStringList {"ask", "panel report.md"} << QString();
    }
    void asksCanWriteAroundThePanelAndOffersABaseName()
    {
        QFETCH(QList<bool>, canWriteAnswers);
        QFETCH(bool, dismissed);
        if (dismissed)
            _answer.reset();
        const MemoFileSaver saver = recordingSaver();
        // The suggested name carries folders, yet the log expects "panel report.md": only the last
        // path segment may reach the chooser.
        const auto saved = await(saver.save(QStringLiteral("../../up/report.md"),
            QStringLiteral("# Memo"), [this, &canWriteAnswers] {
                _steps << QStringLiteral("ask");
                return canWriteAnswers.takeFirst();
            }));
        QTEST(_steps, "steps");
        // A save that wrote nothing returns no value, which becomes the empty string that those
        // rows expect.
        QTEST(saved.value_or(QString()), "saved");
    }

    void writesUtf8AndFailsWhenItCannot()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("memo.md"));
        MemoFileSaver::writeUtf8(path, QStringLiteral("# Ré"));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The é must become the two bytes C3 A9. Comparing the whole content also rules out a byte
        // order mark or an added newline.
        QCOMPARE(written.readAll(), QByteArray("# R\xc3\xa9"));
        // The parent folder does not exist, and the writer must throw rather than create it.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            MemoFileSaver::writeUtf8(folder.filePath(QStringLiteral("missing/memo.md")), {}));
    }

private:
    MemoFileSaver recordingSaver()
    {
        return MemoFileSaver(
            [this](QString name) -> QCoro::Task<std::optional<QString>> {
                // The coroutine reaches this object through the lambda's capture, so the saver
                // that stores the lambda must live until the task ends. The name is taken by value
                // and so belongs to the coroutine.
                _steps << QStringLiteral("panel ") + name;
                co_return _answer;
            },
            [this](const QString &path, const QString &) {
                _steps << QStringLiteral("write ") + path;
            });
    }

    QStringList _steps;
    std::optional<QString> _answer;
};

ORVEX_TEST_MAIN(MemoFileSaverTest)
#include "tst_memo_file_saver.moc"
