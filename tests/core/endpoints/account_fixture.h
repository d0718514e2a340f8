/*
 * Gives endpoint tests a sample backend with canned replies and local preferences, and turns what
 * the wrappers return into short strings. An AccountCall is a coroutine ending in such a string,
 * so differing wrappers can share one table of calls and expected texts. Tests set a reply with
 * answer(), run the call against the fixture's api and compare the text.
 */
#pragma once

#include "app/core/api_failure.h"
#include "app/core/endpoints/account_endpoints.h"
#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/endpoints/inbox_endpoints.h"
#include "app/core/endpoints/search_endpoints.h"
#include "app/core/session_guard.h"
#include "app/shared/ui_preferences.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

// What the account endpoint tests share: a fixture over the sample backend with local
// preferences, and short texts of what the wrappers return.
namespace orvex::test {

// One wrapper call; yields a short text of what the wrapper returned.
using AccountCall = std::function<QCoro::Task<QString>(OrvexApi &api, UiPreferences &preferences)>;

struct AccountFixture : EndpointFixture {
    using EndpointFixture::EndpointFixture;

    QTemporaryDir dir;
    // Must stay below dir, whose path it needs while being constructed.
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};

    // The text is captured by value and parsed anew per request, so the caller's string may go
    // away. It must be valid JSON, since the parse result is dereferenced unchecked.
    void answer(sample::SampleBackend::Method method, const QString &path, const QString &json)
    {
        backend.route(method, path, [json](const sample::HttpRequest &) {
            return sample::HttpResponse::json(*json::parse(json.toStdString()));
        });
    }

    // Needs a signed-in user, as api->user() is dereferenced; a missing key gives "absent".
    QString userName(std::string_view key) const
    {
        const json::Value *value = json::find(*api->user(), key);
        return value ? textForm(*value) : QStringLiteral("absent");
    }
};

// Parsing and serializing again drops the spacing, so { "a": 1 } equals {"a":1}. An empty body
// stays empty instead of reaching the parser.
inline QString compact(const QByteArray &json)
{
    if (json.isEmpty())
        return QString();
    return json::toQString(boost::json::serialize(*json::parse(json.toStdString())));
}

inline QString text(const boost::json::value &value)
{
    return json::toQString(boost::json::serialize(value));
}

inline QString member(const boost::json::object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    return value ? textForm(*value) : QStringLiteral("absent");
}

inline QString symbolsOf(const QList<Stock> &rows)
{
    QStringList symbols;
    for (const Stock &row : rows)
        symbols.append(row.symbol());
    return symbols.join(u' ');
}

inline QString queriesOf(const QList<SearchHistoryItem> &items)
{
    QStringList queries;
    for (const SearchHistoryItem &item : items)
        queries.append(item.query);
    return queries.join(u',');
}

// Items 9 to 5 with nextBefore 5 read "9..5 next 5"; a last page ends in "next none".
inline QString pageText(const InboxPage &page)
{
    if (page.items.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("%1..%2 next %3")
        .arg(page.items.first().id)
        .arg(page.items.last().id)
        .arg(page.nextBefore ? QString::number(*page.nextBefore) : QStringLiteral("none"));
}

inline QString channelsText(const AlertChannels &channels)
{
    return QStringLiteral("%1 %2 %3")
        .arg(channels.priceMove)
        .arg(channels.allTimeHigh)
        .arg(channels.week52);
}

// The marks live in the lambda, not in the coroutine's frame, so the AccountCall must outlive the
// task it returned.
inline AccountCall markRead(endpoints::InboxReadMarks marks)
{
    return [marks](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
        const qint64 updated = co_await endpoints::markInboxRead(api, marks);
        co_return QString::number(updated);
    };
}

} // namespace orvex::test

// Lets QTest data tables hold an AccountCall as a column; the macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(orvex::test::AccountCall)
