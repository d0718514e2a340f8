/*
 * Keeps interface choices, notification marks, session ids and search history under named keys of
 * one JSON object. Getters go through stored(), which treats a missing and a null value alike, and
 * then check the type, so a value of the wrong kind ends as a default or an empty result. Some
 * choices are cached at the first read, and their setters change the cache before they write. The
 * panel event, session and history keys have no cache: a change reads the current value, edits a
 * copy and writes the whole value back through store().
 */
#include "app/shared/ui_preferences.h"

#include "app/core/json_read.h"
#include "base/clock.h"

#include <QStandardPaths>

#include <stdexcept>

namespace orvex {

namespace {

// Case is ignored, so "abc" and "ABC" count as one search.
bool sameQuery(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Blank text counts as absent, so addSearchHistory records no empty name, symbol or type.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

boost::json::string jsonText(const QString &text)
{
    return boost::json::string(json::toStdString(text));
}

// Counts the ids of one account, not of the whole key, and bounds both reading and writing.
constexpr qsizetype kPanelEventLimit = 500;

} // namespace

UiPreferences::UiPreferences(QString filePath, QObject *parent)
    : SearchHistoryStore(parent), _filePath(std::move(filePath))
{
}

QString UiPreferences::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a home folder there is no file: reads give defaults, writes stay in memory.
    if (folder.isEmpty() || qEnvironmentVariableIsEmpty("HOME"))
        return {};
    return folder + QStringLiteral("/ui_preferences.json");
}

std::optional<boost::json::value> UiPreferences::stored(std::string_view key) const
{
    if (_filePath.isEmpty())
        return std::nullopt;
    const auto object = PreferencesFile::read(_filePath);
    if (!object)
        return std::nullopt;
    const auto *value = object->if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    // The caller gets a copy, which stays usable after the parsed object is gone.
    return *value;
}

// A value of another type counts as missing: the text "true" is not a bool here, so the caller's
// own default applies.
std::optional<bool> UiPreferences::storedBool(std::string_view key) const
{
    const auto value = stored(key);
    if (!value || !value->is_bool())
        return std::nullopt;
    return value->as_bool();
}

std::optional<QString> UiPreferences::storedString(std::string_view key) const
{
    const auto value = stored(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return json::toQString(value->as_string());
}

// A failed write does not throw. The setter returns as usual, and the signal carries the reason to
// whoever listens.
void UiPreferences::store(std::vector<PreferencesFile::Member> members)
{
    if (const auto failure = PreferencesFile::store(_filePath, std::move(members))) {
        qWarning("Preferences were not saved: %s", qPrintable(*failure));
        Q_EMIT writeFailed(*failure);
    }
}

void UiPreferences::store(std::string_view key, boost::json::value value)
{
    std::vector<PreferencesFile::Member> members;
    members.emplace_back(key, std::move(value));
    store(std::move(members));
}

std::optional<QString> UiPreferences::getDisplayModeName(bool refresh)
{
    // The outer optional says whether the key was read, the inner one whether it held a name. A
    // missing name is therefore remembered as well and does not cause a new read on each call.
    if (!_displayMode || refresh)
        _displayMode = storedString("display_mode");
    return *_displayMode;
}

void UiPreferences::setDisplayModeName(const QString &name)
{
    // The cache changes before the write, so a listener of writeFailed that asks for the mode
    // already gets the new one.
    _displayMode = std::optional(name);
    store("display_mode", jsonText(name));
}

bool UiPreferences::getNativeNotificationsEnabled()
{
    // Notifications are on until the user turns them off: a missing or mistyped value reads as
    // true.
    if (!_notificationsEnabled)
        _notificationsEnabled = storedBool("native_notifications_enabled").value_or(true);
    return *_notificationsEnabled;
}

void UiPreferences::setNativeNotificationsEnabled(bool enabled)
{
    _notificationsEnabled = enabled;
    store("native_notifications_enabled", enabled);
}

bool UiPreferences::getDontAskAgainExternalUrl()
{
    if (!_dontAskAgainExternalUrl)
        _dontAskAgainExternalUrl = storedBool("dont_ask_again_external_url").value_or(false);
    return *_dontAskAgainExternalUrl;
}

void UiPreferences::setDontAskAgainExternalUrl()
{
    _dontAskAgainExternalUrl = true;
    store("dont_ask_again_external_url", true);
}

std::optional<qint64> UiPreferences::getLastNotifiedAlertId(const QString &key)
{
    // The first call for any key loads the ids of all keys. The map is created before the file is
    // looked at, so a missing or mistyped object leaves an empty map and is not read again.
    if (!_lastAlertIds) {
        _lastAlertIds.emplace();
        if (const auto value = stored("last_notified_alert_ids"); value && value->is_object()) {
            for (const auto &member : value->as_object()) {
                if (const auto id = json::integer(&member.value());
                    id && member.value().is_number())
                    _lastAlertIds->insert(json::toQString(member.key()), *id);
            }
        }
    }
    if (!_lastAlertIds->contains(key))
        return std::nullopt;
    return _lastAlertIds->value(key);
}

void UiPreferences::setLastNotifiedAlertId(const QString &key, qint64 id)
{
    // This call also loads the map, which the insert below depends on. An id equal to the
    // remembered one costs no write; a lower id is stored like a higher one.
    if (getLastNotifiedAlertId(key) == id)
        return;
    _lastAlertIds->insert(key, id);
    // The key holds one object for all ids, so it is rebuilt from the whole map; writing just the
    // changed entry would drop the others.
    boost::json::object ids;
    for (auto entry = _lastAlertIds->cbegin(); entry != _lastAlertIds->cend(); ++entry)
        ids[json::toStdString(entry.key())] = entry.value();
    store("last_notified_alert_ids", std::move(ids));
}

QStringList UiPreferences::getNotifiedPanelEventIds(const QString &accountKey) const
{
    QStringList ids;
    const auto outer = stored("notified_panel_event_ids");
    if (!outer || !outer->is_object())
        return ids;
    const auto *list = outer->as_object().if_contains(json::toStdString(accountKey));
    if (!list || !list->is_array())
        return ids;
    for (const auto &entry : list->as_array()) {
        // Counts the ids accepted so far, so entries that are not strings do not use up the limit.
        if (ids.size() == kPanelEventLimit)
            break;
        if (entry.is_string())
            ids.append(json::toQString(entry.as_string()));
    }
    return ids;
}

void UiPreferences::rememberPanelNotification(const QString &accountKey, const QString &eventId)
{
    const auto stored = this->stored("notified_panel_event_ids");
    // Starts from a copy of the stored object so that the lists of other accounts survive the
    // write. A value that is not an object is replaced by a fresh one.
    boost::json::object outer
        = stored && stored->is_object() ? stored->as_object() : boost::json::object {};
    QStringList ids = getNotifiedPanelEventIds(accountKey);
    // Removing the id first keeps it unique and moves it to the front: with a, b, c stored,
    // remembering b gives b, a, c.
    ids.removeAll(eventId);
    ids.prepend(eventId);
    boost::json::array list;
    // The newest ids come first, so the cut takes the oldest: a new id on top of 500 stored ones
    // makes 501, and the last is left out.
    for (const QString &id : ids.first(std::min(ids.size(), kPanelEventLimit)))
        list.emplace_back(jsonText(id));
    outer[json::toStdString(accountKey)] = std::move(list);
    store("notified_panel_event_ids", std::move(outer));
}

// Sessions lie two levels deep, account and then scope. A gap or a wrong type at either level
// means no session.
std::optional<QString> UiPreferences::getCompassSession(
    const QString &accountKey, const QString &scopeKey) const
{
    const auto outer = stored("compass_sessions");
    if (!outer || !outer->is_object())
        return std::nullopt;
    const auto *inner = outer->as_object().if_contains(json::toStdString(accountKey));
    if (!inner || !inner->is_object())
        return std::nullopt;
    const auto *session = inner->as_object().if_contains(json::toStdString(scopeKey));
    if (!session || !session->is_string())
        return std::nullopt;
    return json::toQString(session->as_string());
}

void UiPreferences::setCompassSession(
    const QString &accountKey, const QString &scopeKey, const std::optional<QString> &sessionId)
{
    const auto stored = this->stored("compass_sessions");
    // Both levels are copied before the change, so other accounts, and other scopes of this
    // account, are written back as they were.
    boost::json::object outer
        = stored && stored->is_object() ? stored->as_object() : boost::json::object {};
    const std::string account = json::toStdString(accountKey);
    const auto *current = outer.if_contains(account);
    boost::json::object inner
        = current && current->is_object() ? current->as_object() : boost::json::object {};
    // No session id means forget this scope. The account's object stays, even when it becomes
    // empty.
    if (sessionId)
        inner[json::toStdString(scopeKey)] = jsonText(*sessionId);
    else
        inner.erase(json::toStdString(scopeKey));
    outer[account] = std::move(inner);
    store("compass_sessions", std::move(outer));
}

QList<SearchHistoryItem> UiPreferences::getSearchHistory() const
{
    QList<SearchHistoryItem> items;
    const auto value = stored("search_history");
    if (!value || !value->is_array())
        return items;
    for (const auto &entry : value->as_array()) {
        // One damaged entry is passed over without losing the rest of the history, and so is an
        // entry without a query.
        if (!entry.is_object())
            continue;
        SearchHistoryItem item = SearchHistoryItem::fromJson(entry.as_object());
        if (!item.query.isEmpty())
            items.append(std::move(item));
    }
    return items;
}

void UiPreferences::setSearchHistory(const QList<SearchHistoryItem> &items)
{
    boost::json::array stored;
    // Keeps the front of the list, so callers must pass the newest entries first.
    for (const SearchHistoryItem &item : items.first(std::min(items.size(), kSearchHistoryLimit)))
        stored.push_back(item.toJson());
    store("search_history", std::move(stored));
}

void UiPreferences::addSearchHistory(const QString &query, const std::optional<QString> &resultName,
    const std::optional<QString> &resultSymbol, const std::optional<QString> &resultType)
{
    const QString trimmed = query.trimmed();
    // Checked before anything is read or written, so a refused query leaves the history as it was.
    if (trimmed.isEmpty())
        throw std::invalid_argument("Query cannot be empty");
    const std::optional<QString> symbol = trimmedOrNone(resultSymbol);
    QList<SearchHistoryItem> items {SearchHistoryItem {
        .query = trimmed,
        .resultSymbol = symbol ? std::optional(symbol->toUpper()) : std::nullopt,
        .resultName = trimmedOrNone(resultName),
        .resultType = trimmedOrNone(resultType),
        .searchedAt = Clock::system().now(),
    }};
    // The new entry replaces an older one with the same query: with "abc" and "xyz" stored, adding
    // " ABC " gives "ABC", "xyz". When 20 other entries exist the list reaches 21, and
    // setSearchHistory drops the last.
    for (SearchHistoryItem &item : getSearchHistory()) {
        if (!sameQuery(item.query, trimmed))
            items.append(std::move(item));
    }
    setSearchHistory(items);
}

void UiPreferences::removeSearchHistoryItem(const QString &idOrQuery)
{
    const QString query = idOrQuery.trimmed();
    // A blank text would match every entry the server never numbered.
    if (query.isEmpty())
        return;
    QList<SearchHistoryItem> items = getSearchHistory();
    // The text is tried as an id and as a query, so one call can remove several entries.
    items.removeIf([&](const SearchHistoryItem &item) {
        return item.id == idOrQuery || sameQuery(item.query, query);
    });
    setSearchHistory(items);
}

void UiPreferences::clearSearchHistory()
{
    // Writes an empty array; the key itself stays in the file.
    setSearchHistory({});
}

} // namespace orvex

#include "moc_ui_preferences.cpp"
