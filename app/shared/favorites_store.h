#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;

// The signed-in user's favourites as one client knows them, followed by every view of its
// engine. The server is the truth: a change is pending while it is sent, becomes the known state
// when the server takes it and is dropped when the server refuses it. What is known belongs to
// one account: another account (or none) starts from nothing.
class ORVEX_APP_EXPORT FavoritesStore : public QObject {
    Q_OBJECT
public:
    explicit FavoritesStore(OrvexApi &api, QObject *parent = nullptr);

    // The client's store, made on first use.
    static FavoritesStore &of(OrvexApi &api);

    // What the server last said of the symbol; nothing when no answer has named it.
    std::optional<bool> isFavorite(const QString &symbol) const;
    // The state a change on its way asks for, when one is.
    std::optional<bool> pendingChange(const QString &symbol) const;
    // The stocks whose adding is on its way, in the order they were asked.
    QList<Stock> pendingAdds() const;
    // Raised when a change starts; an answer read before the last raise may be stale.
    int edits() const { return _edits; }

    // What an answer asked for at `edits` said of one symbol, or of the whole list; an answer
    // that a change has overtaken since is ignored.
    void learn(const QString &symbol, bool favorite, int editsAtRequest);
    void learnList(const QStringList &symbols, int editsAtRequest);

    // Sends the change and waits for the server. Answers the refusal's sentence, after the change
    // is dropped; nothing once the server took it, or when a change of the symbol is already on
    // its way.
    QCoro::Task<std::optional<QString>> setFavorite(Stock stock, bool favorite);

    // A page's star pressed: flips `stock` unless a change of it is on its way, then says so
    // through `message` ("<SYMBOL> added to Favorites" for 2 s, or the refusal for 4 s), after
    // `onSaved` when the server took it. Nothing more once `owner` is gone.
    QCoro::Task<> flip(Stock stock, bool current, QPointer<QObject> owner,
        std::function<void()> onSaved, std::function<void(const QString &, int)> message);

Q_SIGNALS:
    // Anything known or pending changed.
    void changed();
    // The server took a change.
    void saved(const QString &symbol, bool favorite);

private:
    void accountChanged();

    struct Pending {
        Stock stock;
        bool favorite = false;
    };

    QPointer<OrvexApi> _api;
    std::optional<QString> _account;
    QHash<QString, bool> _known;
    // Once a whole list is known, a symbol it lacks is no favourite.
    bool _listKnown = false;
    QList<Pending> _pending;
    int _edits = 0;
};

} // namespace orvex
