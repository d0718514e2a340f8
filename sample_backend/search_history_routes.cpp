/*
 * Keeps a list of past searches per signed-in user and serves it under one path: read it, add to
 * it, clear it or delete one entry. A posted body first goes through entryFrom, which yields
 * either a cleaned entry or the sentence for the error answer. The handler then drops an older
 * entry for the same query, stamps an id and a time on the new one and puts it in front. The four
 * handlers share one store through a shared pointer.
 */
#include "sample_backend/search_history_routes.h"

#include "sample_backend/per_user.h"
#include "sample_backend/request_body.h"
#include "sample_backend/user_routes.h"

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <variant>

namespace orvex::sample {

namespace {

constexpr std::size_t kHistoryLimit = 50;
constexpr qsizetype kTextLimit = 200;

struct History {
    // Not reset when the items are cleared, so an id is not handed out twice: after sh-1 and sh-2
    // are deleted, the next entry is sh-3.
    qint64 lastId = 0;
    boost::json::array items; // newest first
};

QString trimmedText(const boost::json::value &value)
{
    return textOf(value).trimmed();
}

// The entry a body describes, or the sentence why it is not one.
std::variant<boost::json::object, QString> entryFrom(const HttpRequest &request)
{
    const std::optional<boost::json::object> body = objectBody(request);
    // Null for a body that is no object as well as for one without the key, so the check below
    // covers both.
    const auto *query = body ? body->if_contains("query") : nullptr;
    if (!query || !query->is_string() || trimmedText(*query).isEmpty())
        return QStringLiteral("Query cannot be empty.");
    boost::json::object entry {{"query", trimmedText(*query).toStdString()}};
    // An absent or null field is left out of the entry instead of being stored as null.
    for (const char *key : {"result_symbol", "result_name", "result_type"}) {
        const auto *value = body->if_contains(key);
        if (!value || value->is_null())
            continue;
        if (!value->is_string())
            return QStringLiteral("Search results must be text.");
        entry[key] = trimmedText(*value).toStdString();
    }
    // Measures the trimmed texts in QString units, not UTF-8 bytes: 200 pass, 201 fail.
    for (const auto &[key, value] : entry) {
        if (textOf(value).size() > kTextLimit)
            return QStringLiteral("Search texts can be at most 200 characters.");
    }
    return entry;
}

bool sameQuery(const boost::json::value &entry, const boost::json::object &other)
{
    return trimmedText(entry.at("query"))
               .compare(trimmedText(other.at("query")), Qt::CaseInsensitive)
        == 0;
}

template<typename Predicate>
std::size_t removeWhere(boost::json::array &items, Predicate predicate)
{
    // The kept items move forward in their old order; the count must be taken before erase, which
    // invalidates both iterators.
    const auto kept = std::remove_if(items.begin(), items.end(), predicate);
    const auto removed = std::size_t(items.end() - kept);
    items.erase(kept, items.end());
    return removed;
}

} // namespace

void installSearchHistoryRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    auto histories = std::make_shared<PerUser<History>>();
    const QString path = QStringLiteral("/api/v1/search/history");
    userRoute(backend, Method::Get, path, [histories](const HttpRequest &, const QString &user) {
        return HttpResponse::json(boost::json::object {{"items", (*histories)[user].items}});
    });
    userRoute(
        backend, Method::Post, path, [histories](const HttpRequest &request, const QString &user) {
            auto parsed = entryFrom(request);
            if (const auto *sentence = std::get_if<QString>(&parsed))
                return invalidRequest(*sentence, QStringLiteral("invalid_search"));
            auto &entry = std::get<boost::json::object>(parsed);
            History &history = (*histories)[user];
            // Removing before inserting moves a repeated search to the front: "msft", "aapl" plus
            // a posted "AAPL" becomes "AAPL", "msft", with a new id.
            removeWhere(history.items,
                [&entry](const boost::json::value &held) { return sameQuery(held, entry); });
            entry["id"] = QStringLiteral("sh-%1").arg(++history.lastId).toStdString();
            entry["searched_at"]
                = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
            history.items.insert(history.items.begin(), entry);
            // A post inserts one entry, so at most the oldest one falls off the end.
            if (history.items.size() > kHistoryLimit)
                history.items.resize(kHistoryLimit);
            return HttpResponse::json(boost::json::object {{"item", entry}}, 201);
        });
    userRoute(backend, Method::Delete, path, [histories](const HttpRequest &, const QString &user) {
        (*histories)[user].items.clear();
        return HttpResponse::noContent();
    });
    userRoute(backend, Method::Delete, path + QStringLiteral("/{id}"),
        [histories](const HttpRequest &request, const QString &user) {
            boost::json::array &items = (*histories)[user].items;
            const std::string id = request.params.value(QStringLiteral("id")).toStdString();
            const auto erased = removeWhere(items,
                [&id](const boost::json::value &held) { return held.at("id").as_string() == id; });
            // Deleting the same id a second time ends here too.
            if (erased == 0)
                return HttpResponse::error(404, QStringLiteral("No such search in the history."),
                    QStringLiteral("not_found"));
            return HttpResponse::noContent();
        });
}

} // namespace orvex::sample
