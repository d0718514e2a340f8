// Opening one frozen evidence item in the drawer, at a cited pointer, until the drawer has painted
// with the cited row in view, beside laying out and painting the same rows as one QTextDocument
// in the same window. The item holds 200 values nested 12 deep. Counters give both medians and
// their ratio.
#include "app/research/evidence/orvex_research_evidence_drawer.h"
#include "app/research/evidence/orvex_research_evidence_snapshot.h"
#include "app/research/evidence/orvex_research_evidence_snapshot_list.h"
#include "app/shared/ui_preferences.h"
#include "bench/bench_timing.h"
#include "tests/support/await.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <vector>

using namespace orvex;

namespace {

const QString kBenchRunId = QStringLiteral("5e0c1a2b-00b0-4000-8000-0000000000b0");
const QString kBenchEvidenceId = QStringLiteral("5e0c1a2b-00b1-4000-8000-0000000000b1");
// Must match the keys deepEvidenceItem() generates, two digits after "l" and three after "v";
// otherwise no row is cited and the benchmark reports an error.
const QString kBenchCitedPointer
    = QStringLiteral("/l01/l02/l03/l04/l05/l06/l07/l08/l09/l10/l11/v150");

// 200 values at the bottom of eleven nested objects: each row's pointer has twelve steps.
OrvexResearchEvidenceResult deepEvidenceItem()
{
    json::Object leaves;
    for (int row = 0; row < 200; ++row)
        leaves[QStringLiteral("v%1").arg(row, 3, 10, QLatin1Char('0')).toStdString()]
            = QStringLiteral("Reported value %1 for the period, in thousands")
                  .arg(row)
                  .toStdString();
    json::Object nested = leaves;
    // Wraps from the inside out: the first turn makes l11 around the values and the last makes l01
    // the outermost key. Eleven levels plus the value's own name give the twelve steps.
    for (int level = 11; level >= 1; --level)
        nested = json::Object {
            {QStringLiteral("l%1").arg(level, 2, 10, QLatin1Char('0')).toStdString(), nested}};
    OrvexResearchEvidenceResult item;
    item.id = kBenchEvidenceId;
    item.runId = kBenchRunId;
    item.toolName = QStringLiteral("platform:get_financial_notes");
    item.capability = QStringLiteral("statements");
    item.coverage = QStringLiteral("available");
    item.createdAt = QStringLiteral("2026-11-02T14:12:09Z");
    item.contentHash = QString(64, u'a');
    item.payload = std::move(nested);
    return item;
}

// Taking the item by value keeps it in the coroutine's own frame, so it cannot dangle. There is no
// suspension before the result, so the load waits on no network.
QCoro::Task<OrvexResearchEvidenceResult> answerBenchItem(OrvexResearchEvidenceResult item)
{
    co_return item;
}

void paintPending()
{
    // Layout goes first so that the paint which follows uses final geometry. A null receiver means
    // the pending events of this type for every object; other kinds wait for processEvents().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

// True only if the whole cited row lies inside the viewport. With a viewport 800 high and a row 40
// high, a top of 760 passes and 761 fails. A missing view, snapshot or cited row counts as not in
// view.
bool citedRowInView(OrvexResearchEvidenceSheet *sheet)
{
    const OrvexResearchEvidenceView *view = sheet->detail()->view();
    if (view == nullptr || view->snapshot() == nullptr || view->snapshot()->citedRow() < 0)
        return false;
    const OrvexResearchSnapshotList *list = view->snapshot();
    const QRect row = list->rowRect(list->citedRow());
    const QPoint top = list->mapTo(sheet->scrollArea()->viewport(), row.topLeft());
    return top.y() >= 0 && top.y() + row.height() <= sheet->scrollArea()->viewport()->height();
}

// The same rows as blocks of one document: pointer, then value.
void layOutRowsAsDocument(const QList<OrvexResearchSnapshotRow> &rows, QImage &canvas)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat pointerFormat;
    pointerFormat.setFont(orvexResearchMonospaceFont(11));
    QTextCharFormat valueFormat;
    for (const OrvexResearchSnapshotRow &row : rows) {
        // Two blocks per row, so 200 rows make 400 blocks and an empty one at the end.
        cursor.insertText(row.pointer, pointerFormat);
        cursor.insertBlock();
        cursor.insertText(OrvexResearchSnapshotList::shownText(row), valueFormat);
        cursor.insertBlock();
    }
    document.setTextWidth(OrvexResearchEvidenceSheet::kDrawerWidth - 48);
    // The size is not used; asking for it forces the layout of the complete document, which Qt
    // otherwise does lazily. The drawing below is clipped to the canvas, so without this call rows
    // further down might never be laid out.
    document.documentLayout()->documentSize();
    QPainter painter(&canvas);
    document.drawContents(&painter, QRectF(QPointF(0, 0), canvas.size()));
}

void openDrawerAtCitedValue(benchmark::State &state)
{
    const OrvexResearchEvidenceResult item = deepEvidenceItem();
    // The lambda ignores the ids it is asked for and refers to `item`, which is declared before
    // the loader and so outlives it.
    OrvexResearchEvidenceLoader loader([&item](QString, QString) { return answerBenchItem(item); });
    loader.setRun(kBenchRunId);
    test::await(loader.load(kBenchEvidenceId));
    // Keeps preferences in a temporary folder, so the run neither reads nor changes a user's own
    // settings. It is declared before `preferences` and so is removed after that object is gone.
    QTemporaryDir folder;
    UiPreferences preferences(folder.filePath(QStringLiteral("ui_preferences.json")));
    const QList<OrvexResearchSnapshotRow> rows = flattenOrvexResearchSnapshot(item.payload).rows;

    QWidget window;
    window.resize(1240, 860);
    window.show();
    QCoreApplication::processEvents();
    QImage canvas(
        OrvexResearchEvidenceSheet::kDrawerWidth, 860, QImage::Format_ARGB32_Premultiplied);

    std::vector<double> drawerMs;
    std::vector<double> documentMs;
    int citedMissing = 0;
    for (auto _ : state) {
        documentMs.push_back(millisecondsOf([&] { layOutRowsAsDocument(rows, canvas); }));
        OrvexResearchEvidenceSheet *sheet = nullptr;
        drawerMs.push_back(millisecondsOf([&] {
            // The sheet is created inside the timer but kept in the outer variable, because the
            // check and the deletion below happen after the timer stops.
            sheet = showOrvexResearchEvidence(&window, kBenchEvidenceId, loader, preferences,
                OrvexResearchInputMode::refresh, kBenchCitedPointer);
            paintPending();
        }));
        // The library expects seconds: a drawer time of 25 ms is passed as 0.025.
        state.SetIterationTime(drawerMs.back() / 1000);
        if (!citedRowInView(sheet))
            ++citedMissing;
        // Removes the drawer so the next iteration opens one in a window without an earlier sheet,
        // then handles the events its removal left behind, all outside the timers.
        delete sheet;
        QCoreApplication::processEvents();
    }
    // A single miss in the 60 openings fails the benchmark and no counters are set, since a time
    // without the cited row in view would not measure the intended work.
    if (citedMissing > 0) {
        state.SkipWithError("the cited row was not in view at the first paint");
        return;
    }
    const double drawerMedian = median(drawerMs);
    const double documentMedian = median(documentMs);
    state.counters["drawer_ms"] = drawerMedian;
    state.counters["document_ms"] = documentMedian;
    state.counters["ratio"] = documentMedian > 0 ? drawerMedian / documentMedian : 0;
}
// With manual time only the drawer's share is reported as the iteration time; the document's share
// appears in the counters alone.
BENCHMARK(openDrawerAtCitedValue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
