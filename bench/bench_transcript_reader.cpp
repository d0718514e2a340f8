// The transcript reader on the longest sample call: building its document against plain text,
// and one search keystroke against a bare case-insensitive scan of the same text.
#include "app/stock/transcripts/transcript_blocks.h"
#include "app/stock/transcripts/transcript_document.h"
#include "app/stock/transcripts/transcript_search.h"
#include "sample_backend/transcript_calls.h"

#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

const QString kQuery = QStringLiteral("guidance");

// The scan over every company and quarter runs once, on the first call; later calls return a
// reference to the same static string, so callers may hold it for the whole process.
const QString &longestCall()
{
    static const QString longest = [] {
        QString found;
        for (const orvex::sample::SampleCompany &company :
            orvex::sample::SampleUniverse::instance().companies()) {
            for (const orvex::sample::CallQuarter &q : orvex::sample::callQuarters(company)) {
                QString text = orvex::sample::callText(company, q.year, q.quarter);
                // Length is counted in UTF-16 units, and the strict comparison keeps the first of
                // equally long calls.
                if (text.size() > found.size())
                    found = std::move(text);
            }
        }
        return found;
    }();
    return longest;
}

// Encodes, parses and splits the text again to count it, so it is called after the timed loop.
void describe(benchmark::State &state)
{
    state.counters["kB"] = double(longestCall().toUtf8().size()) / 1024.0;
    state.counters["blocks"] = double(orvex::parseTranscriptBlocks(longestCall()).size());
    state.counters["words"] = double(longestCall().split(u' ', Qt::SkipEmptyParts).size());
}

void BM_PlainTextDocument(benchmark::State &state)
{
    for (auto _ : state) {
        // Made inside the loop, so each iteration also pays for constructing and destroying the
        // document.
        QTextDocument document;
        document.setUndoRedoEnabled(false);
        document.setPlainText(longestCall());
        benchmark::DoNotOptimize(document.characterCount());
    }
    describe(state);
}
BENCHMARK(BM_PlainTextDocument)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuildReaderDocument(benchmark::State &state)
{
    for (auto _ : state) {
        QTextDocument document;
        // One parse feeds both the search and the document, so its cost counts once per iteration.
        const QList<orvex::TranscriptBlock> blocks = orvex::parseTranscriptBlocks(longestCall());
        const orvex::TranscriptSearch search(blocks);
        const auto spans = orvex::buildTranscriptDocument(document, blocks);
        benchmark::DoNotOptimize(spans.size());
        benchmark::DoNotOptimize(search.matches().size());
    }
}
BENCHMARK(BM_ParseAndBuildReaderDocument)->Unit(benchmark::kMillisecond);

void BM_PlainCaseInsensitiveScan(benchmark::State &state)
{
    // Fetched before the loop so that picking the longest call is not timed here.
    const QString &text = longestCall();
    for (auto _ : state) {
        int hits = 0;
        // Each search resumes past the whole hit, so hits never overlap: after one at 100, the
        // eight-letter query is sought from 108. A result of -1 ends the loop.
        for (qsizetype at = text.indexOf(kQuery, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(kQuery, at + kQuery.size(), Qt::CaseInsensitive))
            ++hits;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainCaseInsensitiveScan)->Unit(benchmark::kMicrosecond);

// One keystroke: the hits found again and the formats of the old and new hits changed; the
// document is not rebuilt.
void BM_SearchKeystroke(benchmark::State &state)
{
    QTextDocument document;
    const QList<orvex::TranscriptBlock> blocks = orvex::parseTranscriptBlocks(longestCall());
    orvex::TranscriptSearch search(blocks);
    // The document is filled while this argument is evaluated, before the highlighter is
    // constructed with the resulting spans.
    orvex::TranscriptHighlighter highlighter(
        document, orvex::buildTranscriptDocument(document, blocks));
    for (auto _ : state) {
        // The query is set first because the next line reads the matches and current hit from it.
        search.setQuery(kQuery);
        highlighter.show(search.matches(), search.current(), kQuery.size());
    }
    state.counters["hits"] = double(search.matches().size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
