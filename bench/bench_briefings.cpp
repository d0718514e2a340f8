/*
 * Makes synthetic briefing HTML, blog Markdown and card data, then passes measureAgainst two steps
 * at a time: the baseline first, the work of interest second. In renderBody both steps lay out one
 * text at the same width. In reloadList the steps share a list: the first builds and shows it, the
 * second gives it the reloaded cards, so the second depends on the first having run.
 */
#include "app/markets/wire/orvex_wire_list.h"
#include "app/ui/clean_markdown.h"
#include "base/clock.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QTextDocument>

#include <QScrollArea>
#include <benchmark/benchmark.h>

#include <memory>

// The briefing and blog bodies through the clean Markdown view against the same characters as
// plain text, and the briefing list after a silent reload against its first build.

namespace {

using namespace orvex;

constexpr int kWidth = 700;
constexpr int kWords = 3000;

const QStringList kWords8 {QStringLiteral("markets"), QStringLiteral("rallied"),
    QStringLiteral("after"), QStringLiteral("the"), QStringLiteral("quarterly"),
    QStringLiteral("guidance"), QStringLiteral("beat"), QStringLiteral("estimates")};

// Reads the eight words in a circle from index from: sentence(6, 3) gives "beat estimates
// markets". A negative from would yield a negative index.
QString sentence(int from, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << kWords8.at((from + i) % kWords8.size());
    return parts.join(u' ');
}

// About 3,000 words of briefing HTML: headings, paragraphs with marks and tickers, lists, quotes.
QString briefingHtml()
{
    QString html;
    int words = 0;
    for (int section = 0; words < kWords; ++section) {
        html += QStringLiteral("<h2>Section %1</h2><p>").arg(section);
        html += sentence(section, 40) + QStringLiteral(" <strong>$AAPL</strong> rose &amp; ")
            + QStringLiteral("<em>$MSFT</em> fell.</p><ul>");
        for (int item = 0; item < 4; ++item)
            html += QStringLiteral("<li>") + sentence(item, 12) + QStringLiteral(" $NVDA</li>");
        html += QStringLiteral("</ul><blockquote>") + sentence(section, 20)
            + QStringLiteral("</blockquote><p><a href=\"/stock/AMD#changes\">changes</a> ")
            + sentence(section + 3, 30) + QStringLiteral(" <code>10-K</code>.</p>");
        // One section counts 148 words, its heading left out: 40 and 4 in the opening paragraph,
        // 48 and 4 in the list, 20 quoted, 30 and 2 at the end. Whole sections are added until
        // kWords is reached, so 21 of them give 3,108.
        words += 40 + 4 + 48 + 4 + 20 + 30 + 2;
    }
    return html;
}

// The same length of blog Markdown: headings, paragraphs, bullets, links and stock links.
QString blogMarkdown()
{
    QString text;
    int words = 0;
    for (int section = 0; words < kWords; ++section) {
        text += QStringLiteral("## Section %1\n\n").arg(section);
        text += sentence(section, 40)
            + QStringLiteral(" **[[stock:AAPL]]** and [Microsoft](/stock/MSFT) with "
                             "[the filing](https://example.com/f).\n\n");
        for (int item = 0; item < 4; ++item)
            text += QStringLiteral("- ") + sentence(item, 12) + QStringLiteral(" $NVDA\n");
        text += QStringLiteral("\n> ") + sentence(section, 20) + QStringLiteral("\n\n")
            + sentence(section + 3, 30) + QStringLiteral(" `10-K`.\n\n");
        // At 151 words a section the loop stops after 20 sections, at 3,020 words.
        words += 40 + 8 + 52 + 20 + 31;
    }
    return text;
}

void renderBody(benchmark::State &state, CleanMarkdownRules rules)
{
    const QString text = rules == CleanMarkdownRules::briefing ? briefingHtml() : blogMarkdown();
    ManualClock clock;
    std::unique_ptr<ResearchMarkdown> view;
    measureAgainst(
        state,
        [&] {
            QTextDocument plain;
            plain.setTextWidth(kWidth);
            plain.setPlainText(text);
            // Asking for the size forces the layout, so wrapping the text belongs to the step.
            benchmark::DoNotOptimize(plain.size());
        },
        [&] {
            // The new view is built before reset() destroys the previous one, so from the second
            // round on this step includes that destruction.
            view.reset(makeCleanMarkdownView(text, rules, nullptr, nullptr, clock));
            view->resize(kWidth, 100);
            benchmark::DoNotOptimize(view->heightForWidth(kWidth));
        });
    state.counters["chars"] = double(text.size());
}

// Only id and unread vary the article: ids divisible by 3 are "closing", others "morning", and the
// id shifts where the summary starts.
OrvexWireArticle briefing(qint64 id, bool unread)
{
    OrvexWireArticle::Fields fields;
    fields.id = id;
    fields.articleType = id % 3 ? QStringLiteral("morning") : QStringLiteral("closing");
    fields.title = QStringLiteral("Morning Market Briefing %1").arg(id);
    fields.tickers = {QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA")};
    fields.generatedAtDisplay = QStringLiteral("Dec 17, 8:00 AM ET");
    fields.unread = unread;
    fields.summary = sentence(int(id), 30);
    return OrvexWireArticle(std::move(fields));
}

// Twenty cards built; then the same page read again with one card changed.
void reloadList(benchmark::State &state)
{
    QList<OrvexWireCardState> first;
    for (qint64 id = 1; id <= 20; ++id)
        first.append({briefing(id, true)});
    QList<OrvexWireCardState> reloaded = first;
    // Same id as the first entry, so unread is the only difference; the write detaches reloaded
    // and leaves first as it was.
    reloaded[0].article = briefing(1, false);
    const OrvexWireActions actions {
        [](const OrvexWireArticle &) {}, [](const OrvexWireArticle &) {}, [](const QString &) {}};
    // As the page shows it: in a scrolled feed as tall as a window.
    std::unique_ptr<QScrollArea> feed;
    OrvexWireCardList *list = nullptr;
    measureAgainst(
        state,
        [&] {
            feed = std::make_unique<QScrollArea>();
            feed->setWidgetResizable(true);
            // setWidget hands the list to the scroll area, so replacing feed deletes the old list
            // too; list must be set anew in the same step.
            list = new OrvexWireCardList(actions);
            feed->setWidget(list);
            feed->resize(kWidth, 900);
            list->setCards(first);
            feed->show();
            QCoreApplication::processEvents();
        },
        [&] {
            // Needs a list holding first: run twice without a rebuild between, it would hand over
            // cards already there.
            list->setCards(reloaded);
            QCoreApplication::processEvents();
        });
}

} // namespace

BENCHMARK_CAPTURE(renderBody, briefing, CleanMarkdownRules::briefing)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK_CAPTURE(renderBody, blog, CleanMarkdownRules::blog)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK(reloadList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
