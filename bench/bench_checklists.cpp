// A checklist run's live card while its answer streams: 1,500 words in 600 tokens reach the
// question cards of a run as the run pane hands them over (a change of the run's snapshot, of
// which only the live item moves on), against rendering the final answer once in that card; and
// a 50-question run against a 5-question run.
#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/page/checklist_page_parts.h"
#include "app/checklists/page/checklist_question_card.h"
#include "app/ui/research_markdown.h"
#include "base/clock.h"
#include "bench/bench_timing.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace orvex;

namespace {

constexpr int kTokens = 600;
constexpr int kWords = 1500;
constexpr Millis kTokenGap {20};
const QString kRunId = QStringLiteral("run-1");

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// 1,500 words of Markdown in 600 tokens: paragraphs, bullets, bold and citations of the cells.
QStringList answerTokens()
{
    static const QString words[] = {QStringLiteral("Revenue"), QStringLiteral("grew"),
        QStringLiteral("**14%**"), QStringLiteral("on"), QStringLiteral("the"),
        QStringLiteral("year"), QStringLiteral("[filing](#c1)"), QStringLiteral("while"),
        QStringLiteral("margins"), QStringLiteral("held.")};
    QStringList wordList;
    for (int index = 0; index < kWords; ++index) {
        QString word = words[index % std::size(words)];
        if (index % 60 == 59)
            word += QStringLiteral("\n\n");
        else if (index % 60 == 29)
            word += QStringLiteral("\n\n- ");
        else
            word += u' ';
        wordList << word;
    }
    QStringList tokens;
    QString token;
    for (int index = 0; index < kWords; ++index) {
        token += wordList[index];
        // Two or three words a token, 600 tokens in all.
        if ((index + 1) * kTokens / kWords != index * kTokens / kWords || index == kWords - 1) {
            tokens << token;
            token.clear();
        }
    }
    return tokens;
}

ChecklistItem item(qint64 ordinal, bool done)
{
    ChecklistItem item;
    item.ordinal = ordinal;
    item.runId = kRunId;
    item.question.ordinal = ordinal;
    item.question.text
        = QStringLiteral("Did {TICKER} grow revenue by 10% a year over three years?");
    item.resolvedText = QStringLiteral("Did ALPN grow revenue by 10% a year over three years?");
    item.status = done ? QStringLiteral("completed") : QStringLiteral("pending");
    if (done) {
        item.blurb = QStringLiteral("Revenue grew **14%** a year [filing](#c1); margins held.");
        ChecklistCell cell;
        cell.title = QStringLiteral("Revenue growth");
        cell.summary = QStringLiteral("14.2% a year over three fiscal years.");
        cell.address = QStringLiteral("/stock/ALPN#financials");
        item.cells = {cell};
        item.grade = QStringLiteral("strong");
        item.verdict = QStringLiteral("pass");
    }
    return item;
}

// A run pane's cards in its scrolled, growing column; the live card is the first one that is not
// done.
struct RunCards {
    RunCards(int questions, qint64 liveOrdinal) : live(liveOrdinal)
    {
        auto *content = new QWidget;
        content->setAttribute(Qt::WA_StaticContents);
        auto *column = checklistGrowingColumn(content);
        for (qint64 ordinal = 1; ordinal <= questions; ++ordinal) {
            items << item(ordinal, ordinal < liveOrdinal);
            auto *card = new ChecklistQuestionCard({}, clock);
            cards.insert(ordinal, card);
            column->addWidget(card);
        }
        window.setWidget(content);
        window.setWidgetResizable(true);
        window.resize(820, 900);
        window.show();
        refresh(std::nullopt);
        settle();
        // What the build left posted (the cards' layout requests) is not the stream's to pay.
        QCoreApplication::sendPostedEvents();
    }

    // As the pane does on every change of its controller.
    void refresh(const std::optional<ChecklistLiveItem> &liveItem)
    {
        refreshChecklistCards(cards, shown,
            {kRunId, items, liveItem ? std::optional(liveItem->ordinal) : std::nullopt, true, true,
                std::nullopt},
            liveItem);
    }

    void settle()
    {
        QCoreApplication::processEvents();
        for (ChecklistQuestionCard *card : cards)
            if (auto *answer = card->findChild<ResearchMarkdown *>())
                while (answer->isVisible() && !answer->isLaidOut())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // CPU milliseconds from the first token to the settled, completed card.
    double stream(const QStringList &tokens)
    {
        ChecklistLiveItem liveItem {
            live, QString(), items[live - 1].cells, QStringLiteral("Reading the filings")};
        const double start = threadCpuMs();
        for (const QString &token : tokens) {
            liveItem.text += token;
            refresh(liveItem);
            clock.advance(kTokenGap);
            QCoreApplication::processEvents();
        }
        items[live - 1].status = QStringLiteral("completed");
        items[live - 1].blurb = liveItem.text;
        refresh(std::nullopt);
        settle();
        return threadCpuMs() - start;
    }

    ManualClock clock;
    qint64 live;
    QList<ChecklistItem> items;
    QHash<qint64, ChecklistQuestionCard *> cards;
    ChecklistCardsShown shown;
    QScrollArea window;
};

// The final answer rendered once in a card that showed the question waiting.
double renderOnceMs(const QString &answer)
{
    RunCards run(1, 1);
    run.items[0].status = QStringLiteral("completed");
    run.items[0].blurb = answer;
    const double start = threadCpuMs();
    run.refresh(std::nullopt);
    run.settle();
    return threadCpuMs() - start;
}

// Each round streams the answer and renders it once, side by side: the medians' ratio.
void BM_StreamIntoTheLiveCard(benchmark::State &state)
{
    const QStringList tokens = answerTokens();
    const QString answer = tokens.join(QString());
    const int questions = int(state.range(0));
    std::vector<double> streamed;
    std::vector<double> once;
    for (auto _ : state) {
        streamed.push_back(RunCards(questions, 3).stream(tokens));
        once.push_back(renderOnceMs(answer));
        state.SetIterationTime(streamed.back() / 1000);
    }
    state.counters["tokens"] = double(tokens.size());
    state.counters["cpu_ms"] = median(streamed);
    state.counters["render_once_ms"] = median(once);
    state.counters["x_render_once"] = median(streamed) / median(once);
}
BENCHMARK(BM_StreamIntoTheLiveCard)->Arg(5)->Arg(50)->UseManualTime()->Iterations(7);

// Both runs streamed side by side in each round: the 50-question run over the 5-question run.
void BM_FiftyQuestionsAgainstFive(benchmark::State &state)
{
    const QStringList tokens = answerTokens();
    std::vector<double> fifty;
    std::vector<double> five;
    for (auto _ : state) {
        five.push_back(RunCards(5, 3).stream(tokens));
        fifty.push_back(RunCards(50, 3).stream(tokens));
        state.SetIterationTime(fifty.back() / 1000);
    }
    state.counters["median_ms"] = median(fifty);
    state.counters["baseline_ms"] = median(five);
    state.counters["ratio"] = median(fifty) / median(five);
}
BENCHMARK(BM_FiftyQuestionsAgainstFive)->UseManualTime()->Iterations(5);

} // namespace
