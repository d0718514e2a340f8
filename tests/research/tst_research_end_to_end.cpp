#include "app/research/orvex_research_lifecycle_controller.h"
#include "app/shared/memo_file_saver.h"
#include "tests/research/research_controller_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvex;
using namespace std::chrono_literals;
using orvex::test::await;

// A run followed to its final dossier as the research page follows it, over the sample backend:
// the run controller with the lifecycle controller beside it, the stream cut once, the run failed
// and recovered, the dossier exported to a file.
class ResearchEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void aRunReachesItsDossierThroughACutARecoveryAndAnExport()
    {
        test::ResearchControllerFixture f;
        QTemporaryDir folder;
        OrvexResearchLifecycleController lifecycle(
            *f.research, [&f]() -> QCoro::Task<> { co_await f.controller->refresh(); });
        const MemoFileSaver saver(
            [&folder](QString name) -> QCoro::Task<std::optional<QString>> {
                co_return folder.filePath(name);
            },
            &MemoFileSaver::writeUtf8);
        lifecycle.setSaveMarkdown([&saver](QString name, QString markdown,
                                      OrvexResearchLifecycleController::CanWrite canWrite) {
            return saver.save(std::move(name), std::move(markdown), std::move(canWrite));
        });

        // The first stream ends after three events (the run's 2nd to 4th); the next resumes from
        // the fourth.
        const QString run = f.startRun();
        f.runs->faults(run).cutAfterEvents = 3;
        await(f.controller->selectRun(run));
        f.runs->advance(run, 5);
        QTRY_COMPARE(f.cursor(), 4);
        f.clock.advance(1s);
        QTRY_COMPARE(f.cursor(), 6);
        QCOMPARE(f.research->resumes.value(1), qMakePair(qint64(4), std::optional(QString("4"))));

        // The run fails; recovery resumes it under the next generation.
        f.runs->failRun(run);
        QTRY_COMPARE(f.observation().run().status, OrvexResearchRunStatus::failed);
        const OrvexResearchActionOutcome recovered
            = await(lifecycle.recover(f.observation().run()));
        QCOMPARE(recovered.state, OrvexResearchActionState::succeeded);
        QTRY_COMPARE(f.observation().generation(), 2);
        f.runs->advance(run, 100);
        QTRY_COMPARE(f.observation().run().status, OrvexResearchRunStatus::succeeded);
        const auto *served = f.runs->find(run);
        QTRY_COMPARE(f.controller->artifacts().size(), served->artifacts.size());
        const auto artifacts = f.controller->artifacts();
        QVERIFY(std::any_of(artifacts.cbegin(), artifacts.cend(), [](const auto &artifact) {
            return artifact.kind == OrvexResearchArtifactKind::finalDossier;
        }));
        QVERIFY(!f.controller->problem());

        // The dossier's Markdown lands in the chosen file.
        const OrvexResearchActionOutcome exported
            = await(lifecycle.exportMarkdown(f.observation().run()));
        QCOMPARE(exported.state, OrvexResearchActionState::succeeded);
        QVERIFY(exported.message.startsWith("Saved to " + folder.path()));
        QFile file(exported.message.mid(QStringLiteral("Saved to ").size()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("MRDN")));
    }
};

ORVEX_TEST_MAIN(ResearchEndToEndTest)
#include "tst_research_end_to_end.moc"
