/*
 * Serves the signed-in user's profile, preferences, chart switches and alert rules from one
 * in-memory record per user. installAccountRoutes builds the shared store, whose factory fills a
 * new record from the sample accounts, and the route handlers look up their user's record there.
 * The saving helpers check the request before they change the record, so a rejected request leaves
 * it as it was. The store also hangs on the backend as a named child object, through which
 * storedPreference reads it; that works only after the routes are installed.
 */
#include "sample_backend/account_routes.h"

#include "sample_backend/per_user.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/user_routes.h"

#include <QRegularExpression>

#include <memory>

namespace orvex::sample {

namespace {

// Compared with QString's size, which counts UTF-16 units, so a character outside the basic plane
// uses two of the 80.
constexpr qsizetype kNameLimit = 80;
// Compared with the value's serialized JSON text, so quotes and escapes count toward the 16384
// bytes.
constexpr std::size_t kPreferenceValueLimit = 16 * 1024;

struct Account {
    QString email;
    QString givenName;
    QString familyName;
    boost::json::object preferences;
    // These defaults are also the schema: saveAlertRules accepts only the keys present here and
    // takes the expected type from the stored value, so a new rule needs an entry here first.
    boost::json::object alertRules {{"enabled", true}, {"threshold", 5.0}, {"direction", "all"},
        {"milestone_52_week_high", true}, {"milestone_52_week_low", false},
        {"milestone_all_time_high", true}};
};

std::string accountText(const QString &text)
{
    return text.toStdString();
}

boost::json::object profileOf(const Account &account)
{
    // Blank parts are dropped before the join, so a lone given name "Ann" gives "Ann" without a
    // trailing space. With both parts blank the name is answered as null.
    const QString name = QStringList {account.givenName, account.familyName}
                             .filter(QRegularExpression(QStringLiteral("\\S")))
                             .join(u' ');
    return {{"given_name", accountText(account.givenName)},
        {"family_name", accountText(account.familyName)},
        {"name",
            name.isEmpty() ? boost::json::value(nullptr) : boost::json::value(accountText(name))},
        {"email", accountText(account.email)}};
}

HttpResponse saveProfile(Account &account, const HttpRequest &request)
{
    const std::optional<boost::json::object> body = objectBody(request);
    if (!body)
        return invalidRequest(QStringLiteral("The profile must be a JSON object."));
    // The names are checked one after the other, so the edits go to a copy: a valid given name
    // followed by a family name that is too long must not be half saved.
    Account edited = account;
    for (const auto &[key, target] : {std::pair {"given_name", &edited.givenName},
             std::pair {"family_name", &edited.familyName}}) {
        // A missing key keeps the stored name, while null clears it. Text is trimmed before its
        // length is measured.
        const auto *value = body->if_contains(key);
        if (!value)
            continue;
        if (!value->is_null() && !value->is_string())
            return invalidRequest(
                QStringLiteral("Names must be text."), QStringLiteral("invalid_name"));
        *target = value->is_null() ? QString() : textOf(*value).trimmed();
        if (target->size() > kNameLimit)
            return invalidRequest(QStringLiteral("Names can be at most 80 characters."),
                QStringLiteral("invalid_name"));
    }
    account = std::move(edited);
    return HttpResponse::json(profileOf(account));
}

bool validPreferenceName(const QString &name)
{
    // Inside the brackets the ^ is literal because it is not first, and the - because it is last.
    static const QRegularExpression pattern(QStringLiteral("^[a-z][A-Za-z0-9_.^-]{0,63}$"));
    return pattern.match(name).hasMatch();
}

HttpResponse readPreferences(const Account &account, const HttpRequest &request)
{
    const QUrlQuery query = request.query();
    if (!query.hasQueryItem(QStringLiteral("name")))
        return HttpResponse::json(boost::json::object {{"preferences", account.preferences}});
    // Names may hold a ^, which can arrive percent-encoded, so the name is fully decoded before
    // the lookup.
    const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    // An unknown name is answered with a null value instead of an error, the same answer as for a
    // preference stored as null.
    const auto *value = account.preferences.if_contains(accountText(name));
    return HttpResponse::json(boost::json::object {
        {"name", accountText(name)}, {"value", value ? *value : boost::json::value(nullptr)}});
}

HttpResponse savePreference(Account &account, const HttpRequest &request)
{
    const std::optional<boost::json::object> body = objectBody(request);
    // A body that is not an object leaves name null and ends in the same error as a bad name. Past
    // that check the body is known to exist, which the later access relies on.
    const auto *name = body ? body->if_contains("name") : nullptr;
    if (!name || !name->is_string() || !validPreferenceName(textOf(*name)))
        return invalidRequest(QStringLiteral("The preference name is not valid."),
            QStringLiteral("invalid_preference"));
    const auto *value = body->if_contains("value");
    // Only an absent value is an error; an explicit null is a value and gets stored.
    if (!value)
        return invalidRequest(QStringLiteral("The preference value is missing."),
            QStringLiteral("invalid_preference"));
    if (boost::json::serialize(*value).size() > kPreferenceValueLimit)
        return invalidRequest(QStringLiteral("The preference value is too large."),
            QStringLiteral("invalid_preference"));
    account.preferences[name->as_string()] = *value;
    return HttpResponse::json(boost::json::object {{"name", *name}, {"value", *value}});
}

// The chart's switches from the stored preferences of the same names.
boost::json::object chartOverlays(const Account &account)
{
    boost::json::object overlays {{"chart_show_volume", true}, {"chart_show_sp500", false},
        {"chart_show_nasdaq", false}, {"chart_show_sma_20", false}, {"chart_show_sma_50", false},
        {"chart_show_sma_200", false}, {"chart_show_ema", false}, {"chart_show_wma", false},
        {"chart_show_bollinger", false}, {"compare_symbols", boost::json::array {}}};
    // The defaults fix both the keys and the type of each switch: a stored text "true" differs in
    // kind from the boolean default and is ignored. For compare_symbols only the array kind is
    // checked, not its items.
    for (auto &[key, value] : overlays) {
        const auto *stored = account.preferences.if_contains(key);
        if (stored && stored->kind() == value.kind())
            value = *stored;
    }
    return overlays;
}

// Each known rule of the body replaces the stored one when its type fits.
HttpResponse saveAlertRules(Account &account, const HttpRequest &request)
{
    const std::optional<boost::json::object> body = objectBody(request);
    if (!body)
        return invalidRequest(QStringLiteral("The alert rules must be a JSON object."));
    // Changes gather in a copy, so an invalid rule late in the body also discards those accepted
    // before it. An empty body answers the rules unchanged.
    boost::json::object rules = account.alertRules;
    for (const auto &[key, value] : *body) {
        const auto *stored = rules.if_contains(key);
        if (!stored)
            return invalidRequest(
                QStringLiteral("Unknown alert rule."), QStringLiteral("invalid_rule"));
        // Numbers match as a group because JSON parses 5 as an integer and 5.0 as a double;
        // comparing kinds would refuse a threshold of 5 against the default 5.0.
        const bool fits = stored->is_number() ? value.is_number() : value.kind() == stored->kind();
        if (!fits)
            return invalidRequest(QStringLiteral("The alert rule has the wrong type."),
                QStringLiteral("invalid_rule"));
        // The type check has to come first, since to_number and as_string throw on other kinds.
        // Zero is refused, 100 is accepted.
        if (key == "threshold"
            && !(value.to_number<double>() > 0 && value.to_number<double>() <= 100))
            return invalidRequest(
                QStringLiteral("The threshold must be between 0 and 100 percent."),
                QStringLiteral("invalid_rule"));
        if (key == "direction"
            && !(value.as_string() == "up" || value.as_string() == "down"
                || value.as_string() == "all"))
            return invalidRequest(QStringLiteral("The direction must be all, up or down."),
                QStringLiteral("invalid_rule"));
        rules[key] = value;
    }
    account.alertRules = std::move(rules);
    return HttpResponse::json(account.alertRules);
}

// The accounts of one backend, where other routes can read a stored preference.
class AccountBook : public QObject {
public:
    AccountBook(std::shared_ptr<PerUser<Account>> accounts, QObject *parent)
        : QObject(parent), accounts(std::move(accounts))
    {
        // storedPreference searches for this exact name, so the two strings must change together.
        setObjectName(QStringLiteral("sample-account-book"));
    }
    std::shared_ptr<PerUser<Account>> accounts;
};

} // namespace

std::optional<boost::json::value> storedPreference(
    SampleBackend &backend, const QString &userId, std::string_view name)
{
    // The cast is unchecked: AccountBook has no Q_OBJECT macro for a typed search, so it is found
    // by name alone, and no other direct child of the backend may carry that name.
    auto *book = static_cast<AccountBook *>(backend.findChild<QObject *>(
        QStringLiteral("sample-account-book"), Qt::FindDirectChildrenOnly));
    if (!book)
        return std::nullopt;
    const auto *value = (*book->accounts)[userId].preferences.if_contains(name);
    // Returns a copy. A preference stored as null comes back as a JSON null inside the optional,
    // distinct from the empty optional of an unset one.
    return value ? std::optional(*value) : std::nullopt;
}

void installAccountRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // The factory keeps a reference to the sample accounts, so they must outlive the store.
    auto accounts = std::make_shared<PerUser<Account>>(
        [&known = SampleAccounts::of(backend)](const QString &userId) {
            Account account;
            // A user missing from the sample accounts still gets a record, with empty texts and
            // the default rules.
            if (const auto user = known.user(userId)) {
                const auto *email = user->if_contains("email");
                account.email = email && email->is_string() ? textOf(*email) : QString();
                const auto *name = user->if_contains("name");
                const QString full = name && name->is_string() ? textOf(*name) : QString();
                // The first space splits the name: "Ann Lee Park" gives "Ann" and "Lee Park", and
                // a single word leaves the family name empty.
                account.givenName = full.section(u' ', 0, 0);
                account.familyName = full.section(u' ', 1);
            }
            return account;
        });
    // The backend deletes the book as its QObject parent; the handlers below hold their own shared
    // pointers to the same store.
    new AccountBook(accounts, &backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/me/profile"),
        [accounts](const HttpRequest &, const QString &user) {
            return HttpResponse::json(profileOf((*accounts)[user]));
        });
    userRoute(backend, Method::Patch, QStringLiteral("/api/v1/me/profile"),
        [accounts](const HttpRequest &request, const QString &user) {
            return saveProfile((*accounts)[user], request);
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/preferences"),
        [accounts](const HttpRequest &request, const QString &user) {
            return readPreferences((*accounts)[user], request);
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/preferences"),
        [accounts](const HttpRequest &request, const QString &user) {
            return savePreference((*accounts)[user], request);
        });
    // Worked out on each read, so a preference saved through the POST route shows in the next
    // answer.
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/preferences/chart-overlays"),
        [accounts](const HttpRequest &, const QString &user) {
            return HttpResponse::json(chartOverlays((*accounts)[user]));
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/alerts/preferences"),
        [accounts](const HttpRequest &, const QString &user) {
            return HttpResponse::json((*accounts)[user].alertRules);
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/alerts/preferences"),
        [accounts](const HttpRequest &request, const QString &user) {
            return saveAlertRules((*accounts)[user], request);
        });
}

} // namespace orvex::sample
