// The alerts inbox's hot paths, each beside a baseline run in the same process: a quiet reload's
// first page merged into 2,000 loaded alerts against parsing that page, and the alerts page
// brought in line after a count change with 2,000 alerts loaded against its first build.
#include "app/alerts/alerts_controller.h"
#include "app/alerts/inbox_merge.h"
#include "app/alerts/inbox_models.h"
#include "app/alerts/page/alerts_screen.h"
#include "app/core/orvex_api.h"
#include "app/shared/page_navigator.h"
#include "bench/bench_timing.h"
#include "sample_backend/auth_routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/signed_in_api.h"

#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <memory>

using namespace orvex;

namespace {

constexpr int kLoaded = 2000;
constexpr int kPage = 50;

boost::json::object alertJson(qint64 id)
{
    const std::string symbol = QStringLiteral("S%1").arg(id % 300).toStdString();
    return {{"id", id}, {"kind", id % 3 ? "price_move" : "week52_high"},
        {"title", symbol + " moved 4.2%"},
        {"body", "The company moved 4.2% in one session after its quarterly report."},
        {"symbol", symbol}, {"link", "/stock/" + symbol}, {"web_url", nullptr},
        {"created_at",
            QDateTime(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC)
                .addSecs(-600 * (kLoaded - id))
                .toString(Qt::ISODate)
                .toStdString()},
        {"read_at",
            id > kLoaded - 5 ? boost::json::value(nullptr)
                             : boost::json::value("2024-01-02T15:00:00Z")}};
}

// The page of `limit` alerts below `before`, newest first.
boost::json::object pageJson(qint64 before, qint64 limit)
{
    boost::json::array items;
    for (qint64 id = before - 1; id >= 1 && qint64(items.size()) < limit; --id)
        items.push_back(alertJson(id));
    const qint64 oldest = before - qint64(items.size());
    return {{"items", std::move(items)},
        {"next_before", oldest > 1 ? boost::json::value(oldest) : boost::json::value(nullptr)}};
}

void BM_QuietMergeVsParse(benchmark::State &state)
{
    QList<InboxAlert> loaded = InboxPage::fromJson(pageJson(kLoaded + 1, kLoaded)).items;
    const std::string page = boost::json::serialize(pageJson(kLoaded + 3, kPage));
    measureAgainst(
        state,
        [&] {
            benchmark::DoNotOptimize(InboxPage::fromJson(boost::json::parse(page).as_object()));
        },
        [&] {
            // As the controller does: its alerts go in and the merged list comes back.
            const InboxPage newest = InboxPage::fromJson(boost::json::parse(page).as_object());
            loaded = mergeNewestPage(std::move(loaded), newest).items;
        });
    state.counters["alerts"] = double(loaded.size());
}
BENCHMARK(BM_QuietMergeVsParse)->UseManualTime()->Iterations(200);

// Sends the user nowhere: the page is only built and refreshed.
class NoNavigation : public PageNavigator {
public:
    bool navigate(AppPage) override { return true; }
    void openStock(Stock, bool) override { }
    void stockIsCommodity(const QString &) override { }
    QCoro::Task<bool> openLink(QString, std::optional<QString>) override { co_return true; }
    QCoro::Task<bool> openExternal(QString) override { co_return true; }
    void openDetailWindow(DetailCardKind) override { }
    void showMessage(const QString &) override { }
};

void settle(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto waiting = [](QCoro::Task<> inner, bool &finished, QEventLoop &exit) -> QCoro::Task<> {
        co_await std::move(inner);
        finished = true;
        exit.quit();
    }(std::move(task), done, loop);
    if (!done)
        loop.exec();
}

void BM_PageAfterCountChangeVsFirstBuild(benchmark::State &state)
{
    sample::SampleBackend backend;
    sample::installAuthRoutes(backend);
    backend.route(sample::SampleBackend::Method::Get, QStringLiteral("/api/v1/inbox"),
        [](const sample::HttpRequest &request) {
            const QString before = request.query().queryItemValue(QStringLiteral("before"));
            return sample::HttpResponse::json(
                pageJson(before.isEmpty() ? kLoaded + 1 : before.toLongLong(), kPage));
        });
    backend.start();
    ManualClock clock;
    std::unique_ptr<OrvexApi> api = test::signedInApi(backend, clock);
    AlertsController alerts(*api);
    settle(alerts.loadFirstPage());
    while (alerts.hasMore())
        settle(alerts.loadMore());
    NoNavigation navigator;
    const auto build = [&] {
        auto page = std::make_unique<AlertsScreen>(alerts, navigator, AlertOpen());
        page->resize(900, 700);
        page->show();
        QCoreApplication::sendPostedEvents();
        return page;
    };
    const std::unique_ptr<AlertsScreen> shown = build();
    // Pages built for the baseline stay until the end, unhooked, so that no time of theirs counts.
    std::vector<std::unique_ptr<AlertsScreen>> built;
    measureAgainst(
        state, [&] { built.push_back(build()); },
        [&] {
            QObject::disconnect(&alerts, nullptr, built.back().get(), nullptr);
            Q_EMIT alerts.changed();
            QCoreApplication::sendPostedEvents();
        });
    state.counters["alerts"] = double(alerts.items().size());
}
BENCHMARK(BM_PageAfterCountChangeVsFirstBuild)->UseManualTime()->Iterations(10);

} // namespace
