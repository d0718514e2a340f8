/*
 * Builds the movers answer from two kinds of rows: company quotes asked for by day alone, and
 * smaller listings priced at the moment given. A listing's figures are drawn from spread() over
 * text keys, so nothing is stored between calls. SampleMovers::answer gathers the rows once, and
 * topOf filters, sorts and cuts its own copy for each list. listingIntraday starts from the same
 * ListingDay as the rows, which keeps a listing's previous close and closing move the same in both
 * answers.
 */
#include "sample_backend/movers_board.h"

#include "sample_backend/index_board.h"
#include "sample_backend/sample_market_data.h"

#include <algorithm>
#include <cmath>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

constexpr std::size_t kRowsPerList = 20;

// Smaller listings that only the movers lists show; they have no charts of their own.
const char *const kListings[][2] {{"AVRX", "Avrex Biosciences"}, {"BRLN", "Berlin Motors Holdings"},
    {"CLVR", "Cleaver Foods Co."}, {"DNMO", "Dynamo Grid Inc."}, {"ELKT", "Elkhart Tools"},
    {"FRNX", "Fernix Pharmaceuticals"}, {"GLDR", "Glider Aviation"}, {"HVNL", "Havenly Homes"},
    {"IONQ", "Ionique Materials"}, {"JSPR", "Jasper Networks"}, {"KOVA", "Kova Therapeutics"},
    {"LMNR", "Lumenar Lighting"}, {"MRBL", "Marble Bank Corp."}, {"NTRA", "Netra Vision"},
    {"OPTM", "Optimum Freight"}, {"PLSR", "Pulsar Energy"}, {"QNTA", "Quanta Retail Group"},
    {"RDGE", "Ridgeline Mining"}, {"SLVN", "Silvan Paper Co."}, {"TRVL", "Travela Holdings"},
    {"UMBR", "Umbra Security"}, {"VRDX", "Veridex Labs"}, {"WSTN", "Weston Insurance"},
    {"XYLO", "Xylo Audio"}, {"YRKA", "Yorka Steel"}, {"ZEPH", "Zephyr Wind Power"},
    {"ARCD", "Arcadia Games"}, {"BYTE", "Bytewise Software"}, {"CRNL", "Cornell Chemicals"},
    {"DWNT", "Downtown Realty Trust"}, {"EQNX", "Equinox Outdoor"}, {"FLUX", "Flux Batteries"},
    {"GRVT", "Gravitas Media"}, {"HLCN", "Halcyon Hotels"}, {"INKD", "Inked Printing"},
    {"JOLT", "Jolt Beverages"}, {"KLNX", "Kelnix Semiconductors"}, {"LODE", "Lodestar Gold"},
    {"MNTA", "Manta Marine"}, {"NOVA", "Novaline Telecom"}};

// How a listing moves on `day`: from its previous close, half of them up and half down, by
// 0.3 % to 6 % at the close.
struct ListingDay {
    // Members are initialised in the order declared here: key is built from symbol, and closeMove
    // from key, so moving these fields would read ones not yet set.
    QString symbol;
    QString key;
    double previous;
    double closeMove;

    // The parity of `at` picks the direction, so inserting a row into kListings flips the listings
    // after it. The previous close hangs on the symbol alone and is the same on every day, while
    // the closing move also takes in the date through key. A spread of 0.5 gives a previous close
    // of 94 and a move of 3.15 %.
    ListingDay(int at, QDate day)
        : symbol(QLatin1String(kListings[at][0])),
          key(symbol + QLatin1Char('@') + QString::fromStdString(isoDate(day))),
          previous(4 + 180 * spread(symbol)),
          closeMove((at % 2 == 0 ? 1 : -1) * (0.003 + 0.057 * spread(key)))
    {
    }
    // The price once `share` of the session has passed, with a small jitter drawn from `tick`.
    double priceAt(double share, const QString &tick) const
    {
        // No jitter at the open or the close, so both ends of the day are exact.
        const double wiggle = share > 0 && share < 1 ? 0.002 * (spread(key + tick) * 2 - 1) : 0;
        // At least 5 % of the closing move applies from the start. With a previous close of 100
        // and a closing move of 4 %, the price is 100.2 at share 0, 102 before jitter at half the
        // session, and 104 at the close.
        return previous * (1 + closeMove * std::max(share, 0.05) + wiggle);
    }
};

Object listingRow(int at, const QDateTime &now, QDate day)
{
    const ListingDay listing(at, day);
    // The tick is the current second, so the price moves from second to second during the session
    // but repeats for the same `now`.
    const double price
        = listing.priceAt(sampleSessionShare(now, day), QString::number(now.toSecsSinceEpoch()));
    const double previous = listing.previous;
    // The share count depends on the symbol only and the volume on symbol and day, so of the two
    // factors of the market cap only the price moves within a day.
    const double shares = 2e7 + 4e8 * spread(listing.symbol + QStringLiteral("shares"));
    return {{"symbol", listing.symbol.toStdString()}, {"name", kListings[at][1]}, {"price", price},
        {"change", price - previous}, {"change_percent", (price / previous - 1) * 100},
        {"volume", std::round(shares * (0.01 + 0.08 * spread(listing.key + QStringLiteral("v"))))},
        {"market_cap", price * shares}};
}

// Takes the rows by value because it erases and sorts them, leaving the caller's rows whole for
// the next list. The sort is stable, so ties keep the order in which the rows were gathered. Each
// row needs a numeric `key`, as at() throws without it; a list is shorter than kRowsPerList when
// fewer rows pass `keep`.
Array topOf(std::vector<Object> rows, const char *key, bool highest,
    const std::function<bool(const Object &)> &keep)
{
    const auto figure = [key](const Object &row) { return row.at(key).to_number<double>(); };
    std::erase_if(rows, [&](const Object &row) { return !keep(row); });
    std::stable_sort(rows.begin(), rows.end(), [&](const Object &a, const Object &b) {
        return highest ? figure(a) > figure(b) : figure(a) < figure(b);
    });
    Array list;
    for (std::size_t i = 0; i < rows.size() && i < kRowsPerList; ++i)
        list.push_back(rows[i]);
    return list;
}

} // namespace

std::optional<boost::json::object> listingIntraday(
    const QString &symbol, const QDateTime &now, QDate day)
{
    const auto found = std::find_if(std::begin(kListings), std::end(kListings),
        [&symbol](const auto &listing) { return symbol == QLatin1String(listing[0]); });
    if (found == std::end(kListings))
        return std::nullopt;
    // The position in kListings has to be the one listingRow uses, since it decides whether the
    // listing rises or falls.
    const ListingDay listing(int(found - std::begin(kListings)), day);
    constexpr int steps = 79; // five minutes apart from 9:30 to 16:00
    // Before the open the line still has its first two points.
    const double sessionShare = std::max(sampleSessionShare(now, day), 1.0 / (steps - 1));
    boost::json::array points;
    for (int step = 0; step < steps; ++step) {
        const double share = double(step) / (steps - 1);
        // The open point and the first step survive even at share 0, because 1/78 is not greater
        // than the minimum of 1/78. The last step, 78, falls 23400 seconds after 9:30, at 16:00.
        if (share > sessionShare)
            break;
        const QTime time = QTime(9, 30).addSecs(300 * step);
        // The step number serves as the tick, so points already drawn keep their prices as `now`
        // advances.
        points.push_back(Object {
            {"timestamp",
                isoDate(day) + " " + time.toString(QStringLiteral("HH:mm:ss")).toStdString()},
            {"price", std::round(listing.priceAt(share, QString::number(step)) * 100) / 100}});
    }
    return Object {{"symbol", symbol.toStdString()}, {"range", "1D"}, {"data", std::move(points)},
        {"previousClose", listing.previous}};
}

SampleMovers &SampleMovers::of(SampleBackend &backend)
{
    if (auto *movers = backend.findChild<SampleMovers *>(QString(), Qt::FindDirectChildrenOnly))
        return *movers;
    // The backend becomes the parent and so the owner; later calls find this same object, along
    // with any test settings made on it.
    return *new SampleMovers(&backend);
}

boost::json::object SampleMovers::answer(
    const QDateTime &now, QDate day, const std::optional<boost::json::value> &saved) const
{
    std::vector<Object> rows;
    if (!emptyLists) {
        for (const SampleCompany &company : SampleUniverse::instance().companies()) {
            Object row = *quoteJson(company.symbol, day);
            // Listing rows carry no previous close, so it is dropped here too.
            row.erase("previous_close");
            rows.push_back(std::move(row));
        }
        for (int at = 0; at < int(std::size(kListings)); ++at)
            rows.push_back(listingRow(at, now, day));
    }
    const auto change
        = [](const Object &row) { return row.at("change_percent").to_number<double>(); };
    // A row with no change at all is neither a gainer nor a loser and can only show up under
    // most_active.
    Object answer {{"gainers",
                       topOf(rows, "change_percent", true,
                           [&](const Object &row) { return change(row) > 0; })},
        {"losers",
            topOf(
                rows, "change_percent", false, [&](const Object &row) { return change(row) < 0; })},
        {"most_active", topOf(rows, "volume", true, [](const Object &) { return true; })},
        {"last_updated", now.toString(Qt::ISODate).toStdString()}, {"min_market_cap", 2e9}};
    Array sections;
    bool hasSaved = false;
    switch (savedState) {
    case SavedState::preference:
        // A stored empty text still counts as saved, with no sections open; a missing or non-text
        // value counts as nothing saved.
        if (saved && saved->is_string()) {
            hasSaved = true;
            for (const QString &section : QString::fromStdString(std::string(saved->get_string()))
                                              .split(QLatin1Char(','), Qt::SkipEmptyParts))
                sections.push_back(boost::json::value(section.toStdString()));
        }
        break;
    case SavedState::savedEmpty:
        hasSaved = true;
        break;
    case SavedState::none:
    case SavedState::cannotPersist:
        break;
    }
    answer["expanded_sections"] = std::move(sections);
    answer["has_saved_expanded_state"] = hasSaved;
    answer["can_persist_expanded_state"] = savedState != SavedState::cannotPersist;
    return answer;
}

} // namespace orvex::sample

#include "moc_movers_board.cpp"
