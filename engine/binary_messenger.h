#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace orvex::engine {

// Carries byte messages on named channels between the two sides of one engine: the host and the
// UI program. Every message and every reply is delivered on a later turn of the event loop and
// as its own copy, so the sides never share an object. A message on a channel that has no
// handler on the receiving side is answered with an empty reply ("not implemented").
class ORVEX_ENGINE_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT
public:
    enum class Side { Host, App };
    using Reply = std::function<void(const QByteArray &reply)>;
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    explicit BinaryMessenger(QObject *parent = nullptr);

    // Installs the handler for messages that arrive at `receiver` on `channel`; an empty handler
    // removes it.
    void setMessageHandler(Side receiver, const QString &channel, Handler handler);
    bool hasMessageHandler(Side receiver, const QString &channel) const;

    // Sends from `sender` to the other side. `onReply` (optional) gets the reply on a later turn;
    // it is dropped if the messenger is gone by then.
    void send(Side sender, const QString &channel, const QByteArray &message, Reply onReply = {});

    static Side other(Side side) { return side == Side::Host ? Side::App : Side::Host; }

private:
    QHash<QString, Handler> &handlers(Side side) { return side == Side::Host ? _host : _app; }
    const QHash<QString, Handler> &handlers(Side side) const
    {
        return side == Side::Host ? _host : _app;
    }

    QHash<QString, Handler> _host;
    QHash<QString, Handler> _app;
};

} // namespace orvex::engine
