// A keystroke into the question or the budget cap of an open run builder (a preflight of ten
// roles, the model panel open) until the sheet has repainted, beside the same keystroke into a bare
// line edit of that window. Counters give both medians and their ratio.
#include "app/research/builder/orvex_research_builder_sheet.h"
#include "app/research/orvex_research_client.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "bench/bench_timing.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/signed_in_api.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

using namespace orvex;

namespace {

QAbstractButton *buttonOf(QWidget *root, const char *key)
{
    return root->findChild<QAbstractButton *>(QString::fromLatin1(key));
}

// What a key press and release deliver to a focused editor.
void strike(QWidget *editor, Qt::Key key)
{
    const QString text = key == Qt::Key_A ? QStringLiteral("a")
        : key == Qt::Key_5                ? QStringLiteral("5")
                                          : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &release);
}

// Lays out and paints what the stroke changed, as the window's next frame would.
void paintPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

// Runs the event loop until `done` holds or two seconds pass.
template<typename Done>
bool settle(Done done)
{
    for (int turn = 0; turn < 200 && !done(); ++turn)
        runEventsFor(10);
    return done();
}

// What each run types: into the question; into the cap, away from the priced value; into the
// cap, back and forth across the priced value, so every other stroke makes the preflight current
// again and its cards change.
enum class Typing { question, cap, capAcrossPricedValue };

void keystrokeIntoAnOpenBuilder(benchmark::State &state)
{
    const auto typing = Typing(state.range(0));
    sample::SampleBackend backend;
    sample::installRoutes(backend);
    backend.setRecordingRequests(false);
    backend.start();
    ManualClock clock;
    auto api = test::signedInApi(backend, clock);
    std::shared_ptr<OrvexResearchApi> research = OrvexResearchClient::fromApi(*api);

    QWidget window;
    window.resize(1240, 860);
    auto *bare = new QLineEdit(&window);
    bare->setGeometry(20, 20, 400, 28);
    window.show();
    OrvexResearchBuilderSetup setup;
    setup.initialSymbol = QStringLiteral("ALPN");
    setup.accountId = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
    auto dialog = showOrvexResearchBuilderSheet(&window, research, clock, setup);
    auto *sheet = window.findChild<OrvexResearchBuilderSheet *>();
    OrvexResearchBuilderController &builder = sheet->controller();
    if (!settle([&] { return builder.selectedSymbol().has_value(); })) {
        state.SkipWithError("the builder did not verify its symbol");
        return;
    }
    for (const char *key : {"orvex-research-analyst-news", "orvex-research-analyst-sentiment",
             "orvex-research-horizon-style-investing", "orvex-research-horizon-duration-12",
             "orvex-research-check-readiness-button"})
        buttonOf(sheet, key)->click();
    settle([&] { return builder.isPreflightCurrent(); });
    if (!builder.isPreflightCurrent() || builder.preview()->roles.size() < 10) {
        state.SkipWithError("no current preflight of ten roles");
        return;
    }
    buttonOf(sheet, "orvex-research-model-assignments-toggle")->click();
    QWidget *field = sheet
                         ->findChild<KitTextField *>(typing == Typing::question
                                 ? QStringLiteral("orvex-research-question-input")
                                 : QStringLiteral("orvex-research-budget-cap-input"))
                         ->editor();
    if (typing == Typing::cap)
        strike(field, Qt::Key_5);
    auto *overlay = window.findChild<ModalOverlay *>();
    QCoreApplication::processEvents();

    std::vector<double> sheetMs;
    std::vector<double> bareMs;
    int n = 0;
    for (auto _ : state) {
        const Qt::Key key = typing == Typing::question ? Qt::Key_A
            : n++ % 2                                  ? Qt::Key_Backspace
                                                       : Qt::Key_5;
        bareMs.push_back(millisecondsOf([&] {
            strike(bare, key);
            paintPending();
        }));
        sheetMs.push_back(millisecondsOf([&] {
            strike(field, key);
            paintPending();
        }));
        state.SetIterationTime(sheetMs.back() / 1000);
    }
    const double sheetMedian = median(sheetMs);
    const double bareMedian = median(bareMs);
    state.counters["sheet_ms"] = sheetMedian;
    state.counters["bare_ms"] = bareMedian;
    state.counters["ratio"] = bareMedian > 0 ? sheetMedian / bareMedian : 0;
    overlay->finish(ModalOverlay::dismissed);
    test::await(std::move(dialog));
}
BENCHMARK(keystrokeIntoAnOpenBuilder)
    ->ArgName("typing")
    ->Arg(int(Typing::question))
    ->Arg(int(Typing::cap))
    ->Arg(int(Typing::capAcrossPricedValue))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace
