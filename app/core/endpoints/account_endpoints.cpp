/*
 * Turns each account call into a request through OrvexApi and shapes the answer where callers need
 * more than the raw object. Single preferences are read by name through preferenceAnswer and
 * written through savePreference; the alert channels are one such preference under a fixed name.
 * getPreference and chartOverlayPreferences answer a failure with a fallback, while the other
 * calls let it reach the caller. Only saveProfileNames changes the client's own state, and only
 * after its request has succeeded.
 */
#include "app/core/endpoints/account_endpoints.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

namespace orvex::endpoints {

namespace {

const QString kProfilePath = QStringLiteral("/api/v1/me/profile");
const QString kPreferencesPath = QStringLiteral("/api/v1/preferences");
const QString kAlertPreferencesPath = QStringLiteral("/api/v1/alerts/preferences");
constexpr std::string_view kAlertChannelsName = "alert_channels";

boost::json::value textOrNull(const std::optional<QString> &text)
{
    return text ? boost::json::value(json::toStdString(*text)) : boost::json::value(nullptr);
}

// The user map with the answer's names, each kept from the old map when the answer lacks it.
boost::json::object withNames(boost::json::object user, const boost::json::object &answer)
{
    // The two sides name the fields differently: an answer with just "given_name": "Ann" sets
    // first_name to "Ann" and leaves name and last_name alone.
    const auto take = [&](std::string_view userKey, std::string_view answerKey) {
        if (const json::Value *value = json::find(answer, answerKey))
            user[userKey] = *value;
    };
    take("name", "name");
    take("first_name", "given_name");
    take("last_name", "family_name");
    return user;
}

QCoro::Task<boost::json::object> preferenceAnswer(OrvexApi &api, QString name)
{
    return api.get(kPreferencesPath, {.query = {{QStringLiteral("name"), std::move(name)}}});
}

} // namespace

QCoro::Task<boost::json::object> profileNames(OrvexApi &api)
{
    return api.get(kProfilePath);
}

QCoro::Task<boost::json::object> saveProfileNames(
    OrvexApi &api, std::optional<QString> givenName, std::optional<QString> familyName)
{
    // The client may be destroyed while the save is pending, when the plain reference would
    // dangle.
    const QPointer<OrvexApi> client(&api);
    QCoro::Task<boost::json::object> saving = api.patch(kProfilePath,
        {.body = boost::json::object {
             {"given_name", textOrNull(givenName)}, {"family_name", textOrNull(familyName)}}});
    boost::json::object answer = co_await std::move(saving);
    // The user map is read after the wait, so changes made to it meanwhile are kept; there may be
    // no user left by then.
    if (client && client->user())
        client->replaceUser(withNames(*client->user(), answer));
    co_return answer;
}

QCoro::Task<boost::json::object> accountPreferences(OrvexApi &api)
{
    QCoro::Task<boost::json::object> asking = api.get(kPreferencesPath);
    const boost::json::object answer = co_await std::move(asking);
    const json::Object *preferences = json::objectAt(answer, "preferences");
    // The object is copied out because the pointer leads into the local answer.
    co_return preferences ? *preferences : boost::json::object {};
}

QCoro::Task<std::optional<QString>> getPreference(OrvexApi &api, QString name)
{
    try {
        QCoro::Task<boost::json::object> asking = preferenceAnswer(api, std::move(name));
        const boost::json::object answer = co_await std::move(asking);
        const json::Value *value = json::find(answer, "value");
        // A missing value and a failed call both give none, so a caller cannot tell them apart.
        co_return value ? std::optional(textForm(*value)) : std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<boost::json::object> savePreference(
    OrvexApi &api, QString name, boost::json::value value)
{
    return api.post(kPreferencesPath,
        {.body = boost::json::object {
             {"name", json::toStdString(name)}, {"value", std::move(value)}}});
}

QCoro::Task<AlertChannels> alertChannels(OrvexApi &api)
{
    QCoro::Task<boost::json::object> asking
        = preferenceAnswer(api, json::toQString(kAlertChannelsName));
    const boost::json::object answer = co_await std::move(asking);
    // A missing value reaches fromPreference as a null pointer; a failed call throws, unlike in
    // getPreference.
    co_return AlertChannels::fromPreference(json::find(answer, "value"));
}

QCoro::Task<boost::json::object> saveAlertChannels(OrvexApi &api, AlertChannels channels)
{
    return savePreference(api, json::toQString(kAlertChannelsName), channels.toJson());
}

QCoro::Task<boost::json::object> favoritesAlertPreferences(OrvexApi &api)
{
    return api.get(kAlertPreferencesPath);
}

QCoro::Task<boost::json::object> saveFavoritesAlertPreferences(
    OrvexApi &api, boost::json::object rule)
{
    return api.post(kAlertPreferencesPath, {.body = std::move(rule)});
}

QCoro::Task<ChartOverlayPrefs> chartOverlayPreferences(OrvexApi &api)
{
    // The try also covers reading the answer, so a throw from fromJson gives the defaults too.
    try {
        QCoro::Task<boost::json::object> asking
            = api.get(QStringLiteral("/api/v1/preferences/chart-overlays"));
        const boost::json::object answer = co_await std::move(asking);
        co_return ChartOverlayPrefs::fromJson(answer);
    } catch (...) {
        co_return defaultChartOverlayPrefs();
    }
}

} // namespace orvex::endpoints
