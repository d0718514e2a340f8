/*
 * Keeps what the server has said about favourites apart from the changes still being sent, and
 * tells views through changed() when either moves. Readers note edits() when they ask the server
 * and hand it back to learn or learnList, which drop the answer if a change or an account switch
 * has raised the counter since. setFavorite sends one change and settles it; flip wraps that for a
 * star button and words the outcome.
 */
#include "app/shared/favorites_store.h"

#include "app/core/attached.h"
#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

// The signed-in account's id as text; nothing while signed out.
std::optional<QString> accountOf(const OrvexApi &api)
{
    const auto user = api.user();
    const boost::json::value *id = user ? user->if_contains("id") : nullptr;
    if (!id || id->is_null())
        return std::nullopt;
    // Serialised rather than read as one type, so an id may be a number or text. Text keeps its
    // quotes, so 42 and "42" count as different accounts.
    return QString::fromStdString(boost::json::serialize(*id));
}

} // namespace

FavoritesStore::FavoritesStore(OrvexApi &api, QObject *parent)
    : QObject(parent), _api(&api), _account(accountOf(api))
{
    connect(&api, &OrvexApi::changed, this, &FavoritesStore::accountChanged);
}

void FavoritesStore::accountChanged()
{
    std::optional<QString> account = _api ? accountOf(*_api) : std::nullopt;
    // A signal that leaves the account the same must not wipe what is known.
    if (account == _account)
        return;
    _account = std::move(account);
    _known.clear();
    _listKnown = false;
    // Answers asked for the previous account are stale.
    ++_edits;
    Q_EMIT changed();
}

FavoritesStore &FavoritesStore::of(OrvexApi &api)
{
    return attached<FavoritesStore>(api, [&api] { return new FavoritesStore(api); });
}

std::optional<bool> FavoritesStore::isFavorite(const QString &symbol) const
{
    if (const auto known = _known.constFind(symbol); known != _known.constEnd())
        return *known;
    return _listKnown ? std::optional(false) : std::nullopt;
}

std::optional<bool> FavoritesStore::pendingChange(const QString &symbol) const
{
    for (const Pending &change : _pending) {
        if (change.stock.symbol() == symbol)
            return change.favorite;
    }
    return std::nullopt;
}

QList<Stock> FavoritesStore::pendingAdds() const
{
    QList<Stock> adds;
    for (const Pending &change : _pending) {
        if (change.favorite)
            adds.append(change.stock);
    }
    return adds;
}

void FavoritesStore::learn(const QString &symbol, bool favorite, int editsAtRequest)
{
    // An unknown symbol differs from false as well as from true, so its first answer is stored; a
    // repeat of the known state raises no signal.
    if (editsAtRequest != _edits || isFavorite(symbol) == favorite)
        return;
    _known.insert(symbol, favorite);
    Q_EMIT changed();
}

void FavoritesStore::learnList(const QStringList &symbols, int editsAtRequest)
{
    if (editsAtRequest != _edits)
        return;
    QHash<QString, bool> known;
    for (const QString &symbol : symbols)
        known.insert(symbol, true);
    if (_listKnown && known == _known)
        return;
    _known = known;
    _listKnown = true;
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> FavoritesStore::setFavorite(Stock stock, bool favorite)
{
    const QString symbol = stock.symbol();
    if (!_api || pendingChange(symbol))
        co_return std::nullopt;
    QPointer<FavoritesStore> self(this);
    const std::optional<QString> account = _account;
    // Raised before sending, so an answer requested earlier cannot overwrite this change's result.
    ++_edits;
    _pending.append({std::move(stock), favorite});
    Q_EMIT changed();
    std::optional<QString> refusal;
    try {
        co_await endpoints::setFavorite(*_api, symbol, favorite);
    } catch (...) {
        refusal = failureText(std::current_exception()).trimmed();
        if (refusal->isEmpty())
            refusal = QStringLiteral("The favorite could not be changed.");
    }
    // The store may be destroyed during the await, so this comes before any member is touched.
    if (!self)
        co_return refusal;
    // At most one change per symbol is pending, so this removes just the one added above, refused
    // or not.
    _pending.removeIf([&symbol](const Pending &change) { return change.stock.symbol() == symbol; });
    // A result for an account since left must not enter the next account's map.
    if (!refusal && account == _account)
        _known.insert(symbol, favorite);
    Q_EMIT changed();
    if (!refusal)
        Q_EMIT saved(symbol, favorite);
    co_return refusal;
}

QCoro::Task<> FavoritesStore::flip(Stock stock, bool current, QPointer<QObject> owner,
    std::function<void()> onSaved, std::function<void(const QString &, int)> message)
{
    // setFavorite also answers nothing for a change already on its way, which would read below as
    // success.
    if (pendingChange(stock.symbol()))
        co_return;
    const QString symbol = stock.symbol();
    const bool wanted = !current;
    const std::optional<QString> refusal = co_await setFavorite(std::move(stock), wanted);
    if (!owner)
        co_return;
    if (refusal) {
        message(*refusal, 4000);
        co_return;
    }
    if (onSaved)
        onSaved();
    // onSaved may itself have destroyed the owner.
    if (!owner)
        co_return;
    message(symbol
            + (wanted ? QStringLiteral(" added to Favorites")
                      : QStringLiteral(" removed from Favorites")),
        2000);
}

} // namespace orvex

#include "moc_favorites_store.cpp"
