/*
 * Loads the account's flags, alert rules, alert channels and profile names, then saves each edit
 * on its own. Flags, rules and the in-app switch go through `change`, which shows the new value
 * first, sends it and rolls back on failure; names are checked, sent, and replaced once the server
 * has answered. `_saving` and `_errors` are keyed by item, so one item's save or message does not
 * block the others. Each coroutine notes `_generation` before it waits and touches members
 * afterwards only if the object lives and the number is unchanged.
 */
#include "app/settings/account_preferences_controller.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/account_endpoints.h"
#include "app/core/json_read.h"
#include "app/settings/account_preferences_rules.h"

#include <QPointer>

namespace orvex {

namespace {

// These keys index `_saving` and `_errors`. Flags use their bare names there, so the prefix keeps
// alert rules apart from them, and both name fields share one entry.
const QString kName = QStringLiteral("name");
const QString kRulePrefix = QStringLiteral("alert:");
const QString kInApp = QStringLiteral("alert:in_app");

// The fallback covers a missing key and a value that is not a string; an empty string is kept as
// it is.
QString textAt(const boost::json::object &object, std::string_view key, const QString &fallback)
{
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? json::toQString(value->get_string()) : fallback;
}

// Turns a failed request into an empty optional, so `load` can await its requests in turn and
// decide afterwards which of them it can do without.
template<typename T>
QCoro::Task<std::optional<T>> orNothing(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

AccountPreferencesController::AccountPreferencesController(OrvexApi &api, QObject *parent)
    : QObject(parent), _api(api)
{
}

bool AccountPreferencesController::signedIn() const
{
    return _api.authenticated();
}

QString AccountPreferencesController::userText(std::string_view key) const
{
    const auto user = _api.user();
    const auto *value = user ? user->if_contains(key) : nullptr;
    return value && value->is_string() ? json::toQString(value->get_string()) : QString();
}

// One switch stands for three channels: it reads as on when at least one of them is on, and as off
// while the channels are unknown.
bool AccountPreferencesController::inApp() const
{
    return _channels && (_channels->priceMove || _channels->allTimeHigh || _channels->week52);
}

QString AccountPreferencesController::thresholdText() const
{
    // The qualification is needed because this method's own name hides the free function of the
    // same name.
    return orvex::thresholdText(_rules.if_contains("threshold"));
}

QCoro::Task<> AccountPreferencesController::load()
{
    // Taking a new number makes any older load, or a save still waiting, drop its result.
    const int generation = ++_generation;
    _loading = true;
    _failed = false;
    Q_EMIT changed();
    QPointer<AccountPreferencesController> self(this);
    // All four start at once.
    auto channels = orNothing(endpoints::alertChannels(_api));
    auto preferences = orNothing(endpoints::accountPreferences(_api));
    auto rules = orNothing(endpoints::favoritesAlertPreferences(_api));
    auto names = orNothing(endpoints::profileNames(_api));
    // The requests are already running, so awaiting them one by one takes about as long as the
    // slowest. Their results sit in the coroutine frame, and no member is touched until the check
    // after the last await.
    const std::optional<boost::json::object> loadedPreferences = co_await std::move(preferences);
    const std::optional<boost::json::object> loadedRules = co_await std::move(rules);
    const std::optional<boost::json::object> loadedNames = co_await std::move(names);
    const std::optional<AlertChannels> loadedChannels = co_await std::move(channels);
    if (!self || generation != _generation)
        co_return;
    // Flags and rules are required. Missing channels or names do not fail the load; they leave
    // their optional empty, and that part cannot be edited.
    if (!loadedPreferences || !loadedRules) {
        _loading = false;
        _failed = true;
        Q_EMIT changed();
        co_return;
    }
    _flags.clear();
    for (const PreferenceFlag &flag : preferenceFlags())
        _flags[QString::fromLatin1(flag.name)]
            = readPreferenceFlag(loadedPreferences->if_contains(flag.name), flag.fallback);
    _rules = *loadedRules;
    _channels = loadedChannels;
    if (loadedNames) {
        _loadedNames = Names {
            textAt(*loadedNames, "given_name", {}), textAt(*loadedNames, "family_name", {})};
        Q_EMIT namesReset(*_loadedNames);
    } else {
        _loadedNames.reset();
    }
    _loading = false;
    Q_EMIT changed();
}

// Callers pass the old value along because it serves twice: to skip a change that changes nothing,
// and to undo one that fails.
QCoro::Task<> AccountPreferencesController::change(
    ItemKind kind, QString key, boost::json::value oldValue, boost::json::value newValue)
{
    const QString item = itemKey(kind, key);
    // One save per item at a time keeps the rollback value unambiguous; a second change to the
    // same item is ignored until the first has ended.
    if (oldValue == newValue || _saving.contains(item))
        co_return;
    // The old boolean cannot tell which of the three channels were on. If just price moves were
    // on, a rollback from `true` alone could not say so, hence the copy of the whole set.
    const std::optional<AlertChannels> channelsBefore = _channels;
    applyValue(kind, key, newValue);
    _saving.insert(item);
    _errors.remove(item);
    Q_EMIT changed();
    const int generation = _generation;
    QPointer<AccountPreferencesController> self(this);
    bool failed = false;
    try {
        QCoro::Task<> sending = sendValue(kind, key, newValue);
        co_await std::move(sending);
    } catch (...) {
        // The failure is just noted here; members may be touched only after the check below has
        // shown that the object still exists.
        failed = true;
    }
    if (!self || generation != _generation)
        co_return;
    if (failed) {
        if (kind == ItemKind::inApp)
            _channels = channelsBefore;
        else
            applyValue(kind, key, oldValue);
        _errors[item] = QString::fromLatin1(kSaveFailed);
    }
    _saving.remove(item);
    Q_EMIT changed();
}

// The flag "market_news_email" keeps its name, the rule "threshold" becomes "alert:threshold", and
// the in-app item ignores `key`. The dialog looks up messages and busy states by these same
// strings.
QString AccountPreferencesController::itemKey(ItemKind kind, const QString &key)
{
    switch (kind) {
    case ItemKind::flag:
        return key;
    case ItemKind::rule:
        return kRulePrefix + key;
    case ItemKind::inApp:
        break;
    }
    return kInApp;
}

void AccountPreferencesController::applyValue(
    ItemKind kind, const QString &key, const boost::json::value &value)
{
    switch (kind) {
    case ItemKind::flag:
        _flags[key] = value.as_bool();
        return;
    case ItemKind::rule:
        // Null stands for a rule that is not stored. Undoing the first change of such a rule
        // therefore removes the key again instead of leaving a null behind.
        if (value.is_null())
            _rules.erase(json::toStdString(key));
        else
            _rules[json::toStdString(key)] = value;
        return;
    case ItemKind::inApp:
        // `_channels` must hold a value here; `setInApp` returns early when it does not.
        _channels = _channels->withInApp(value.as_bool());
        return;
    }
}

// Failures leave as exceptions, which `change` catches. The servers' answers are ignored, since
// the new value is already shown.
QCoro::Task<> AccountPreferencesController::sendValue(
    ItemKind kind, QString key, boost::json::value value)
{
    switch (kind) {
    case ItemKind::flag: {
        boost::json::value wire = preferenceFlagWireValue(preferenceFlag(key), value.as_bool());
        QCoro::Task<boost::json::object> saving
            = endpoints::savePreference(_api, key, std::move(wire));
        co_await std::move(saving);
        co_return;
    }
    case ItemKind::rule: {
        boost::json::object body;
        // The body carries just the changed rule, not the whole of `_rules`.
        body[json::toStdString(key)] = std::move(value);
        QCoro::Task<boost::json::object> saving
            = endpoints::saveFavoritesAlertPreferences(_api, std::move(body));
        co_await std::move(saving);
        co_return;
    }
    case ItemKind::inApp: {
        AlertChannels channels = AlertChannels().withInApp(value.as_bool());
        QCoro::Task<boost::json::object> saving = endpoints::saveAlertChannels(_api, channels);
        co_await std::move(saving);
        co_return;
    }
    }
}

QCoro::Task<> AccountPreferencesController::setFlag(QString name, bool on)
{
    boost::json::value before = _flags.value(name);
    boost::json::value after = on;
    QCoro::Task<> changing = change(ItemKind::flag, name, std::move(before), std::move(after));
    co_await std::move(changing);
}

QCoro::Task<> AccountPreferencesController::setRule(QString key, boost::json::value value)
{
    const auto *stored = _rules.if_contains(json::toStdString(key));
    boost::json::value before = stored ? *stored : boost::json::value(nullptr);
    QCoro::Task<> changing = change(ItemKind::rule, key, std::move(before), std::move(value));
    co_await std::move(changing);
}

QCoro::Task<> AccountPreferencesController::setInApp(bool on)
{
    if (!_channels)
        co_return;
    // With one channel on, this is already `true`, so switching on again sends nothing and the
    // other two stay as they are.
    boost::json::value before = inApp();
    boost::json::value after = on;
    QCoro::Task<> changing
        = change(ItemKind::inApp, QString(), std::move(before), std::move(after));
    co_await std::move(changing);
}

// Return and loss of focus can both commit the same text. The second call then finds either a save
// in flight or an equal stored number, and sends nothing.
QCoro::Task<> AccountPreferencesController::commitThreshold(QString text)
{
    const QString item = kRulePrefix + QStringLiteral("threshold");
    if (_loading || _failed || _saving.contains(item))
        co_return;
    const std::optional<double> value = parseThreshold(text);
    if (!value) {
        _errors[item] = QString::fromLatin1(kThresholdProblem);
        Q_EMIT changed();
        co_return;
    }
    // The message goes even if nothing is sent afterwards: with 5 stored, a bad entry followed by
    // 5 clears it and stops at the comparison below.
    if (_errors.remove(item))
        Q_EMIT changed();
    const auto *stored = _rules.if_contains("threshold");
    // The same number typed again sends nothing.
    if (stored && stored->is_number() && stored->to_number<double>() == *value)
        co_return;
    boost::json::value number = *value;
    QCoro::Task<> saving = setRule(QStringLiteral("threshold"), std::move(number));
    co_await std::move(saving);
}

bool AccountPreferencesController::namesDirty(const Names &typed) const
{
    return _loadedNames
        && (typed.given.trimmed() != _loadedNames->given
            || typed.family.trimmed() != _loadedNames->family);
}

void AccountPreferencesController::nameEdited()
{
    // Signals only if there was a message or a saved mark to clear, so most keystrokes emit
    // nothing.
    if (_errors.remove(kName) || std::exchange(_nameSaved, false))
        Q_EMIT changed();
}

// Unlike `change`, this shows nothing in advance: `_loadedNames` keeps the old names until the
// server has accepted the new ones.
QCoro::Task<> AccountPreferencesController::saveName(Names typed)
{
    if (!_loadedNames || _saving.contains(kName) || !namesDirty(typed))
        co_return;
    const Names sent {typed.given.trimmed(), typed.family.trimmed()};
    // The first name is checked before the last, and one message is shown at a time for both
    // fields.
    std::optional<QString> problem = profileNameProblem(QStringLiteral("First name"), sent.given);
    if (!problem)
        problem = profileNameProblem(QStringLiteral("Last name"), sent.family);
    if (problem) {
        _errors[kName] = *problem;
        Q_EMIT changed();
        co_return;
    }
    _saving.insert(kName);
    _errors.remove(kName);
    _nameSaved = false;
    Q_EMIT changed();
    const int generation = _generation;
    QPointer<AccountPreferencesController> self(this);
    std::optional<boost::json::object> answer;
    QString error;
    try {
        QCoro::Task<boost::json::object> saving
            = endpoints::saveProfileNames(_api, sent.given, sent.family);
        answer = co_await std::move(saving);
    } catch (const ApiFailure &failure) {
        // The server's own wording is shown for status 400; other failures get the general
        // message.
        error = failure.status() == 400 ? failure.message() : QString::fromLatin1(kNameSaveFailed);
    } catch (...) {
        error = QString::fromLatin1(kNameSaveFailed);
    }
    if (!self || generation != _generation)
        co_return;
    if (answer) {
        // The names in the answer win over the typed ones, which fill in for a field the answer
        // lacks.
        _loadedNames = Names {
            textAt(*answer, "given_name", sent.given), textAt(*answer, "family_name", sent.family)};
        // Set before `namesReset`, because the dialog redraws from that signal and reads this
        // mark.
        _nameSaved = true;
        Q_EMIT namesReset(*_loadedNames);
    } else {
        _errors[kName] = error;
    }
    _saving.remove(kName);
    Q_EMIT changed();
}

void AccountPreferencesController::close()
{
    // Requests already sent are not cancelled; their coroutines find a different number when they
    // resume and return without touching the state.
    ++_generation;
}

} // namespace orvex

#include "moc_account_preferences_controller.cpp"
