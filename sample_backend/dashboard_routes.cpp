#include "sample_backend/dashboard_routes.h"

#include "sample_backend/favorites_routes.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvex::sample {

namespace {

constexpr int kSparklineDays = 20;
// A favourite that moved this much gets a card of its own.
constexpr double kBigMovePercent = 1.5;

boost::json::object card(
    const QString &id, const char *kind, const QString &title, boost::json::object payload)
{
    return {{"id", jsonString(id)}, {"kind", kind}, {"title", jsonString(title)},
        {"payload", std::move(payload)}, {"occurred_at", isoUtc(easternTime(contentDay(), 16, 0))}};
}

boost::json::object marketPulse()
{
    boost::json::array indices;
    for (const SampleInstrument &index : SampleUniverse::instance().indices()) {
        boost::json::object tile = quoteJson(dayQuote(index.symbol));
        tile["label"] = jsonString(index.name);
        tile["symbol"] = jsonString(index.symbol);
        tile["name"] = jsonString(index.name);
        indices.push_back(std::move(tile));
    }
    return card(QStringLiteral("market-pulse"), "market_pulse", QStringLiteral("Market pulse"),
        {{"indices", std::move(indices)}, {"ten_year", {{"yield", 4.18}}},
            {"market", {{"is_open", false}}}});
}

boost::json::object favoritesStrip(const std::vector<const SampleCompany *> &favorites)
{
    boost::json::array items;
    const QDate day = contentDay();
    for (const SampleCompany *company : favorites) {
        const SampleQuote quote = dayQuote(company->symbol);
        boost::json::array sparkline;
        for (const DailyBar &bar : SampleUniverse::instance().dailyBars(
                 company->symbol, day.addDays(-kSparklineDays * 7 / 5), day))
            sparkline.push_back(cents(bar.close));
        items.push_back({{"symbol", jsonString(company->symbol)},
            {"change_percent", cents(quote.changePercent)}, {"sparkline", std::move(sparkline)},
            {"previous_close", cents(quote.previousClose)}});
    }
    return card(QStringLiteral("favorites-strip"), "favorites_strip",
        QStringLiteral("Your favorites"),
        {{"items", std::move(items)}, {"total", favorites.size()}});
}

boost::json::array feed(const std::vector<const SampleCompany *> &favorites)
{
    boost::json::array cards;
    const QString day = contentDay().toString(Qt::ISODate);
    for (const SampleCompany *company : favorites) {
        const SampleQuote quote = dayQuote(company->symbol);
        if (std::abs(quote.changePercent) < kBigMovePercent)
            continue;
        boost::json::object move = card(QStringLiteral("big-move-%1-%2").arg(company->symbol, day),
            "favorite_big_move",
            QStringLiteral("%1 moved %2").arg(company->symbol, percentText(quote.changePercent)),
            quoteJson(quote));
        move["payload"].as_object()["previous_close"] = cents(quote.previousClose);
        move["symbol"] = jsonString(company->symbol);
        move["link"] = jsonString(QStringLiteral("/stock/") + company->symbol);
        move["body"] = jsonString(
            QStringLiteral("%1 closed at %2.").arg(company->name, moneyText(quote.price)));
        cards.push_back(std::move(move));
    }
    std::vector<SampleQuote> quotes;
    for (const SampleCompany &company : SampleUniverse::instance().companies())
        quotes.push_back(dayQuote(company.symbol));
    const auto rows = [](std::vector<SampleQuote> sorted) {
        boost::json::array list;
        sorted.resize(std::min<std::size_t>(sorted.size(), 5));
        for (const SampleQuote &quote : sorted)
            list.push_back({{"symbol", jsonString(quote.symbol)},
                {"name", jsonString(SampleUniverse::instance().company(quote.symbol)->name)},
                {"change_percent", cents(quote.changePercent)}});
        return list;
    };
    std::sort(quotes.begin(), quotes.end(), [](const SampleQuote &a, const SampleQuote &b) {
        return a.changePercent > b.changePercent;
    });
    boost::json::array gainers = rows(quotes);
    std::reverse(quotes.begin(), quotes.end());
    boost::json::array losers = rows(quotes);
    std::sort(quotes.begin(), quotes.end(),
        [](const SampleQuote &a, const SampleQuote &b) { return a.volume > b.volume; });
    cards.push_back(
        card(QStringLiteral("movers-%1").arg(day), "market_movers", QStringLiteral("Market movers"),
            {{"gainers", std::move(gainers)}, {"losers", std::move(losers)},
                {"most_active", rows(quotes)}}));
    return cards;
}

using Dismissed = QHash<QString, QSet<QString>>;

boost::json::object dashboard(
    const std::vector<const SampleCompany *> &favorites, const QSet<QString> &dismissed)
{
    boost::json::array cards;
    for (boost::json::value &entry : feed(favorites)) {
        if (!dismissed.contains(QString::fromStdString(std::string(entry.at("id").as_string()))))
            cards.push_back(std::move(entry));
    }
    return {{"pinned",
                {{"market_pulse", marketPulse()}, {"favorites_strip", favoritesStrip(favorites)}}},
        {"rail", {{"upcoming", boost::json::array {}}}}, {"feed", std::move(cards)},
        {"degraded", boost::json::array {}}, {"as_of", isoUtc(easternTime(contentDay(), 16, 42))}};
}

} // namespace

void installDashboardRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    auto dismissed = std::make_shared<Dismissed>();
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/dashboard"),
        [dismissed, &favorites = SampleFavorites::of(backend)](
            const HttpRequest &, const QString &user) {
            return HttpResponse::json(dashboard(favorites.companies(user), dismissed->value(user)));
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/dashboard/dismiss"),
        [dismissed](const HttpRequest &request, const QString &user) {
            const auto body = request.jsonBody();
            const auto *object = body ? body->if_object() : nullptr;
            const auto *id = object ? object->if_contains("card_id") : nullptr;
            if (!id || !id->is_string() || id->get_string().empty())
                return HttpResponse::error(400, QStringLiteral("Say which card to dismiss."),
                    QStringLiteral("invalid_card_id"));
            (*dismissed)[user].insert(QString::fromStdString(std::string(id->get_string())));
            return HttpResponse::json(boost::json::object {{"dismissed", *id}});
        });
}

} // namespace orvex::sample
