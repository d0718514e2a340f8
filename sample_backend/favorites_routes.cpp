/*
 * Keeps each user's followed symbols and serves the routes that list, quote, add and remove them.
 * One SampleFavorites object hangs off the backend, and other code reaches the same lists through
 * SampleFavorites::of. The two change routes pass the request body through symbolFrom, which
 * normalises the symbol and refuses unknown ones, before they touch the list. The two read routes
 * turn the stored symbols into JSON for the market clock's current day.
 */
#include "sample_backend/favorites_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

namespace orvex::sample {

namespace {

// The refusal text in the add route spells this number out, so the two have to change together.
constexpr qsizetype kFavoritesLimit = 200;
constexpr qsizetype kStartingFavorites = 6;

// The ordinary sample user starts with the first companies; the administrator follows none.
QStringList startingFavorites(const QString &userId)
{
    // Any user id other than the ordinary one gets this list back empty.
    QStringList symbols;
    if (userId != QLatin1String(SampleAccounts::kOrdinaryUserId))
        return symbols;
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        if (symbols.size() == kStartingFavorites)
            break;
        symbols.append(company.symbol);
    }
    return symbols;
}

// Tries companies, then funds, then instruments. A symbol found in none of them serves as its own
// name, so a row always has something to show.
QString nameOf(const QString &symbol)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    if (const SampleCompany *company = universe.company(symbol))
        return company->name;
    if (const SampleFund *fund = universe.fund(symbol))
        return fund->name;
    if (const SampleInstrument *instrument = universe.instrument(symbol))
        return instrument->name;
    return symbol;
}

boost::json::object favoriteRow(const QString &symbol, QDate day)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    boost::json::object row = quoteJson(dayQuote(symbol, day));
    row["symbol"] = jsonString(symbol);
    row["name"] = jsonString(nameOf(symbol));
    // Any instrument is called a commodity here. That holds for added symbols because symbolFrom
    // keeps the ones starting with ^ out of the lists.
    row["type"] = universe.fund(symbol) ? "fund"
        : universe.instrument(symbol)   ? "commodity"
                                        : "stock";
    // Only companies carry an exchange; rows for funds and commodities lack the key.
    if (const SampleCompany *company = universe.company(symbol))
        row["exchange"] = jsonString(company->exchange);
    return row;
}

// A slimmer record than favoriteRow gives, with its own key names such as change_percentage, for
// the quotes route.
boost::json::object quoteOf(const QString &symbol, QDate day)
{
    const SampleQuote quote = dayQuote(symbol, day);
    return {{"price", cents(quote.price)}, {"change", cents(quote.change)},
        {"change_percentage", cents(quote.changePercent)}, {"volume", quote.volume},
        {"image", jsonString(QStringLiteral("/media/images/%1.png").arg(symbol))}};
}

// The known symbol a body names, upper-cased, or the answer refusing it.
std::variant<QString, HttpResponse> symbolFrom(const HttpRequest &request)
{
    const std::optional<boost::json::object> body = objectBody(request);
    // A missing or unusable body and a body without the key both end as a null pointer, so one
    // check below covers them. The pointer looks into body, which has to stay alive while the text
    // is read.
    const auto *symbol = body ? body->if_contains("symbol") : nullptr;
    if (!symbol || !symbol->is_string())
        return invalidRequest(
            QStringLiteral("Say which symbol to change."), QStringLiteral("invalid_symbol"));
    const auto &text = symbol->get_string();
    // Trimming and upper-casing come before the lookups and the storing, so " otec " and "OTEC"
    // name the same favourite and cannot be listed twice.
    const QString upper
        = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toUpper();
    const SampleUniverse &universe = SampleUniverse::instance();
    // Futures contracts can be favourites too; indices cannot.
    const SampleInstrument *contract = universe.instrument(upper);
    const bool commodity = contract && !contract->symbol.startsWith(QLatin1Char('^'));
    if (!universe.company(upper) && !universe.fund(upper) && !commodity)
        return HttpResponse::error(404,
            QStringLiteral("No company, fund or commodity has that symbol."),
            QStringLiteral("unknown_symbol"));
    return upper;
}

} // namespace

SampleFavorites::SampleFavorites(QObject *parent) : QObject(parent), _symbols(startingFavorites)
{
}

SampleFavorites &SampleFavorites::of(SampleBackend &backend)
{
    // Looks among the backend's direct children first, so the object is created on the first call
    // and later calls return that same one.
    if (auto *favorites
        = backend.findChild<SampleFavorites *>(QString(), Qt::FindDirectChildrenOnly))
        return *favorites;
    // The backend becomes the parent and deletes the object with itself, so the reference stays
    // valid as long as the backend lives.
    return *new SampleFavorites(&backend);
}

// Symbols that are not companies, futures contracts included, are skipped. The pointers lead into
// the shared universe and are not owned by the caller.
std::vector<const SampleCompany *> SampleFavorites::companies(const QString &userId)
{
    std::vector<const SampleCompany *> followed;
    for (const QString &symbol : symbols(userId)) {
        if (const SampleCompany *company = SampleUniverse::instance().company(symbol))
            followed.push_back(company);
    }
    return followed;
}

void installFavoritesRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // The handlers keep this pointer and a reference to the clock, so both objects must outlive
    // the routes.
    SampleFavorites *favorites = &SampleFavorites::of(backend);
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/favorites"),
        [favorites, &clock](const HttpRequest &, const QString &user) {
            // The day is read once per request, so the rows and the label agree on it.
            const QDate day = clock.day();
            boost::json::array items;
            for (const QString &symbol : favorites->symbols(user))
                items.push_back(favoriteRow(symbol, day));
            return HttpResponse::json(boost::json::object {{"items", std::move(items)},
                {"market_session_label",
                    jsonString(
                        QStringLiteral("Closed · as of %1").arg(day.toString(Qt::ISODate)))}});
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/favorites/quotes"),
        [favorites, &clock](const HttpRequest &, const QString &user) {
            const QDate day = clock.day();
            boost::json::object quotes;
            for (const QString &symbol : favorites->symbols(user))
                quotes[jsonString(symbol)] = quoteOf(symbol, day);
            // The quotes are stamped 16:00 Eastern time on the clock's day, converted by isoUtc.
            return HttpResponse::json(boost::json::object {{"quotes", std::move(quotes)},
                {"as_of", isoUtc(easternTime(day, 16, 0))}, {"warning", nullptr}});
        });
    // Both change routes share one handler. It captures add by value because the loop variable is
    // gone by the time a request arrives.
    for (const bool add : {true, false}) {
        userRoute(backend, Method::Post,
            add ? QStringLiteral("/api/v1/favorites/add")
                : QStringLiteral("/api/v1/favorites/remove"),
            [favorites, add](const HttpRequest &request, const QString &user) {
                auto named = symbolFrom(request);
                if (auto *refusal = std::get_if<HttpResponse>(&named))
                    return *refusal;
                const QString symbol = std::get<QString>(named);
                // This is a reference to the stored list, so appending or removing below changes
                // what later requests see.
                QStringList &symbols = favorites->symbols(user);
                // A symbol already followed skips the limit check as well, so adding it again
                // succeeds even with 200 entries and leaves the list unchanged.
                if (add && !symbols.contains(symbol)) {
                    if (symbols.size() >= kFavoritesLimit)
                        return invalidRequest(QStringLiteral("You can follow at most 200 symbols."),
                            QStringLiteral("too_many_favorites"));
                    symbols.append(symbol);
                }
                // Removing a symbol that is not followed changes nothing and still answers with
                // favorite set to false.
                if (!add)
                    symbols.removeAll(symbol);
                return HttpResponse::json(
                    boost::json::object {{"symbol", jsonString(symbol)}, {"favorite", add}});
            });
    }
}

} // namespace orvex::sample

#include "moc_favorites_routes.cpp"
