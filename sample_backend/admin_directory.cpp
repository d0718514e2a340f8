/*
 * Makes up a directory of user accounts by arithmetic on an index, with nothing stored, so the
 * same index gives the same account on each call. idAt and indexOf translate between index and id,
 * while row builds the listed fields and extras the details of one account. Remainders of the
 * index decide which accounts lack a field, are disabled or have favourites. row and extras do not
 * check the index, so callers have to keep it from 0 to size() - 1.
 */
#include "sample_backend/admin_directory.h"

#include <QDateTime>

#include <array>

namespace orvex::sample {

namespace {

constexpr std::array<const char *, 16> kFirstNames {"Bjorn", "Chiara", "Dmitri", "Elif", "Farah",
    "Gustav", "Hiroko", "Ines", "Jonas", "Kemal", "Lucia", "Mateo", "Noor", "Oskar", "Priya",
    "Quentin"};
constexpr std::array<const char *, 15> kLastNames {"Berg", "Conti", "Dahl", "Eriksen", "Fischer",
    "Grieg", "Holm", "Ivers", "Jensen", "Kovac", "Lund", "Moreau", "Nilsen", "Okafor", "Petit"};
constexpr std::array<const char *, 8> kSymbols {
    "ALPN", "BLUF", "KSTL", "MRDN", "QRTZ", "VNTR", "ZEPH", "ORBT"};
// Stays below 16 * 15 = 240, the number of first and last name pairs, so no pair occurs twice.
constexpr int kGenerated = 238;

// Counts back from a fixed moment, not from the clock, which keeps the answers stable. stamp(340,
// 420) is 340 days before the base day, at 16:00 UTC.
std::string stamp(int daysAgo, int minutes)
{
    const QDateTime base(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    return base.addDays(-daysAgo).addSecs(minutes * 60).toString(Qt::ISODate).toStdString();
}

} // namespace

int AdminDirectory::size()
{
    return kGenerated;
}

QString AdminDirectory::idAt(int index)
{
    return QStringLiteral("u-%1").arg(2000 + index);
}

std::optional<int> AdminDirectory::indexOf(const QString &id)
{
    bool ok = false;
    const int number = id.startsWith(QLatin1String("u-")) ? id.mid(2).toInt(&ok) : -1;
    // The round trip through idAt rejects other spellings of a number, such as "u-02005", which
    // toInt reads as 2005.
    if (!ok || number < 2000 || number >= 2000 + kGenerated || idAt(number - 2000) != id)
        return std::nullopt;
    return number - 2000;
}

boost::json::object AdminDirectory::row(int index)
{
    const std::string first = kFirstNames[index % kFirstNames.size()];
    // The last name moves on once per 16 accounts: index 17 takes position 1 in both lists.
    const std::string last = kLastNames[(index / kFirstNames.size()) % kLastNames.size()];
    const std::string email = [&] {
        std::string mail = first + "." + last + std::to_string(index) + "@example.org";
        // tolower needs a value in the range of unsigned char, hence the cast.
        for (char &c : mail)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return mail;
    }();
    // A few accounts have no e-mail or no name, as real directories do.
    const bool noEmail = index % 53 == 7;
    const bool noName = index % 41 == 5;
    // Creation lies more than 160 days back and the last login at most 29, so no login precedes
    // its account.
    return {{"id", idAt(index).toStdString()},
        {"email", noEmail ? boost::json::value(nullptr) : boost::json::value(email)},
        {"display_name",
            noName ? boost::json::value(nullptr) : boost::json::value(first + " " + last)},
        {"created_at", stamp(400 - index, index * 7)},
        {"last_login_at",
            index % 9 == 4 ? boost::json::value(nullptr)
                           : boost::json::value(stamp(index % 30, index * 13))},
        {"is_admin", index == 3 || index == 77},
        {"disabled_at", index % 17 == 11 ? boost::json::value(stamp(index % 20, 0)) : nullptr},
        {"llm_features_enabled", index % 5 != 2}};
}

boost::json::object AdminDirectory::extras(int index)
{
    boost::json::object preferences {{"theme", index % 2 ? "dark" : "light"},
        {"default_chart_range", index % 3 ? "1Y" : "5Y"}, {"compact_tables", index % 4 == 0},
        {"dashboard_columns", 2 + index % 3}};
    boost::json::array hidden;
    if (index % 3 == 0) {
        // Secrets never leave the server: their keys are listed, their values are not sent.
        hidden = {"broker_api_key", "webhook_secret"};
        if (index % 6 == 0)
            hidden.emplace_back("notes_blob");
    }
    boost::json::array favorites;
    boost::json::array views;
    // Takes up to four neighbouring symbols of the eight, so none repeats. Index 9 gives four,
    // from positions 1 to 4.
    for (int i = 0; i < index % 5; ++i) {
        const char *symbol = kSymbols[(index + i) % kSymbols.size()];
        favorites.push_back({{"symbol", symbol},
            {"name",
                i == 2 ? boost::json::value(nullptr)
                       : boost::json::value(std::string(symbol) + " Holdings")}});
        // The view count ranges from 3 to 42.
        views.push_back({{"symbol", symbol}, {"view_count", 3 + (index * (i + 1)) % 40},
            {"last_view",
                i == 1 ? boost::json::value(nullptr) : boost::json::value(stamp(i, index))}});
    }
    return {{"preferences", std::move(preferences)}, {"hidden_keys", std::move(hidden)},
        {"favorites", std::move(favorites)}, {"recent_views", std::move(views)}};
}

} // namespace orvex::sample
