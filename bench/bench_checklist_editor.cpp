// Opening the list editor on a 50-question list, against a bare dialog holding as many plain Qt
// widgets, each shown and painted once beside the other.
#include "app/checklists/checklist_editor_controller.h"
#include "app/checklists/page/checklist_editor.h"
#include "app/core/orvex_api.h"
#include "base/clock.h"
#include "bench/bench_timing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <array>

using namespace orvex;

namespace {

constexpr int kQuestions = 50;
constexpr QSize kWindow {780, 820};

// Ordinals run from 1 to kQuestions, and every question is given the same text and evidence.
ChecklistList fiftyQuestions()
{
    ChecklistList list {QStringLiteral("list-1"), QStringLiteral("Quality"), {}};
    list.document.title = list.title;
    for (int ordinal = 1; ordinal <= kQuestions; ++ordinal) {
        ChecklistQuestion question = ChecklistQuestion::empty(ordinal);
        question.text = QStringLiteral("Did {TICKER} grow revenue by 10% a year over three years?");
        question.expectedEvidence = {QStringLiteral("Income statement")};
        list.document.questions << question;
    }
    return list;
}

void showAndPaint(QWidget &window)
{
    window.resize(kWindow);
    window.show();
    QCoreApplication::processEvents();
    // grab() renders the window with its children into a pixmap, so a full paint is counted
    // whatever the platform did with the shown window.
    benchmark::DoNotOptimize(window.grab());
}

// The widget comes without a parent and the caller must give it one. Kinds 0 to 4 are listed and
// anything else is a button, so kKinds counts the cases plus the default.
QWidget *plainWidget(int kind)
{
    switch (kind) {
    case 0:
        return new QLabel(QStringLiteral("Question"));
    case 1:
        return new QPlainTextEdit(QStringLiteral("Did ALPN grow revenue?"));
    case 2:
        return new QComboBox;
    case 3:
        return new QLineEdit(QStringLiteral("10"));
    case 4:
        return new QCheckBox(QStringLiteral("Human pass only"));
    default:
        return new QPushButton(QStringLiteral("Remove"));
    }
}
constexpr int kKinds = 6;

// Widgets each kind adds, its inner ones counted.
int widgetsOf(int kind)
{
    QWidget parent;
    plainWidget(kind)->setParent(&parent);
    // The widget itself is among the children found, so the result is at least 1, which bareDialog
    // relies on to finish its loop.
    return int(parent.findChildren<QWidget *>().size());
}

// The plain widgets a question card is made of, as many as the editor makes in all.
void bareDialog(int widgets, const std::array<int, kKinds> &perKind)
{
    QScrollArea window;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // Kinds take turns until the widget count, inner ones included, reaches the target; the last
    // one may carry it past. With counts of 1 each and a target of 8, the kinds are 0 to 5, then 0
    // and 1.
    for (int made = 0, kind = 0; made < widgets; kind = (kind + 1) % kKinds) {
        column->addWidget(plainWidget(kind));
        made += perKind[kind];
    }
    window.setWidget(content);
    window.setWidgetResizable(true);
    showAndPaint(window);
}

// Each round times the editor first, because the number of widgets found in it sets the size of
// the bare dialog timed next.
void BM_OpenTheEditorOnFiftyQuestions(benchmark::State &state)
{
    ManualClock clock;
    OrvexApi api(ApiOptions {QStringLiteral("http://127.0.0.1:9"), nullptr, &clock});
    const ChecklistList list = fiftyQuestions();
    std::array<int, kKinds> perKind {};
    for (int kind = 0; kind < kKinds; ++kind)
        perKind[kind] = widgetsOf(kind);
    int widgets = 0;
    std::vector<double> editor;
    std::vector<double> bare;
    for (auto _ : state) {
        editor.push_back(millisecondsOf([&] {
            // Both windows live inside their timed calls, so destroying them is counted as well.
            ChecklistEditor window(
                new ChecklistEditorController(api, list, list.id, [](const void *, auto) {}), true);
            showAndPaint(window);
            widgets = int(window.findChildren<QWidget *>().size());
        }));
        bare.push_back(millisecondsOf([&] { bareDialog(widgets, perKind); }));
        // SetIterationTime takes seconds. Only the editor's time is reported here; the bare
        // dialog's goes into the counters.
        state.SetIterationTime(editor.back() / 1000);
    }
    state.counters["widgets"] = widgets;
    state.counters["median_ms"] = median(editor);
    state.counters["baseline_ms"] = median(bare);
    state.counters["ratio"] = median(editor) / median(bare);
}
BENCHMARK(BM_OpenTheEditorOnFiftyQuestions)->UseManualTime()->Iterations(7);

} // namespace
