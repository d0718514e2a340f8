/*
 * Keeps the display mode and the local search history as two members of one JSON object on disk. A
 * write reads the file again, replaces its one member and stores the whole object, so members
 * under other keys survive. The display mode is cached after its first read, while the history
 * comes from the file on each call. Adding, removing and clearing entries all end in
 * setSearchHistory(), which applies the limit.
 */
#include "app/shell/ui_preferences.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"
#include "base/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace orvex {

namespace {

constexpr std::string_view kDisplayModeKey = "display_mode";
constexpr std::string_view kSearchHistoryKey = "search_history";

// A missing file, malformed JSON and a top level that is not an object all come back as none;
// callers cannot tell them apart.
std::optional<json::Object> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    auto value = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!value || !value->is_object())
        return std::nullopt;
    return value->as_object();
}

// Sets `key` in the stored object (an empty one when the file is missing or unreadable) and writes
// the whole object back; a failed write is swallowed.
void writeMember(const QString &path, std::string_view key, boost::json::value value)
{
    json::Object object = readObject(path).value_or(json::Object {});
    object[key] = std::move(value);
    // QSaveFile creates no folders, so without this the first write into a new data folder could
    // not open its file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The data goes to a temporary file that replaces the real one only in commit(), so a write
    // that breaks off leaves the previous preferences whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::fromStdString(boost::json::serialize(object)));
    file.commit();
}

bool sameQuery(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Text of spaces alone counts as missing: " abc " becomes "abc", "  " becomes none.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

UiPreferences::UiPreferences(QString filePath, QObject *parent)
    : SearchHistoryStore(parent), _filePath(std::move(filePath))
{
}

QString UiPreferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/ui_preferences.json");
}

std::optional<QString> UiPreferences::getDisplayModeName(bool refresh)
{
    if (_displayModeRead && !refresh)
        return _displayMode;
    // Set whatever the file holds, so a missing mode is remembered too and later calls return none
    // without opening the file.
    _displayModeRead = true;
    // A refresh that finds no string must not hand back the former mode.
    _displayMode.reset();
    if (auto object = readObject(_filePath)) {
        if (const auto *value = json::find(*object, kDisplayModeKey); value && value->is_string())
            _displayMode = json::toQString(value->as_string());
    }
    return _displayMode;
}

void UiPreferences::setDisplayModeName(const QString &name)
{
    // Counts as read from here on, so the next plain get returns this name even if the write below
    // fails.
    _displayModeRead = true;
    _displayMode = name;
    writeMember(_filePath, kDisplayModeKey, boost::json::string(json::toStdString(name)));
}

QList<SearchHistoryItem> UiPreferences::getSearchHistory() const
{
    QList<SearchHistoryItem> items;
    if (const auto object = readObject(_filePath)) {
        for (const json::Object *entry :
            json::objectElements(json::find(*object, kSearchHistoryKey)))
            items.append(SearchHistoryItem::fromJson(*entry));
    }
    return items;
}

void UiPreferences::setSearchHistory(const QList<SearchHistoryItem> &items)
{
    boost::json::array stored;
    // first() needs a count within the list, hence the minimum: 3 items store 3, 25 store the
    // front 20.
    for (const SearchHistoryItem &item : items.first(std::min(items.size(), kSearchHistoryLimit)))
        stored.push_back(item.toJson());
    writeMember(_filePath, kSearchHistoryKey, std::move(stored));
}

void UiPreferences::addSearchHistory(const QString &query, const std::optional<QString> &resultName,
    const std::optional<QString> &resultSymbol, const std::optional<QString> &resultType)
{
    const QString trimmed = query.trimmed();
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
    // Older entries follow in their stored order, so adding "abc" to "XYZ", "ABC" gives "abc",
    // "XYZ". With 20 other queries stored the list grows to 21, and setSearchHistory() cuts off
    // the last.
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
    // The id is compared with the text as given, the query with its trimmed form; one call can
    // drop several entries.
    items.removeIf([&](const SearchHistoryItem &item) {
        return item.id == idOrQuery || sameQuery(item.query, query);
    });
    setSearchHistory(items);
}

void UiPreferences::clearSearchHistory()
{
    // Stores an empty array; the key stays in the file and the display mode is untouched.
    setSearchHistory({});
}

} // namespace orvex
