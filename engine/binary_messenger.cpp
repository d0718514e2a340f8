#include "engine/binary_messenger.h"

#include <QPointer>

#include <memory>

namespace orvex::engine {

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent)
{
}

void BinaryMessenger::setMessageHandler(Side receiver, const QString &channel, Handler handler)
{
    if (handler)
        handlers(receiver).insert(channel, std::move(handler));
    else
        handlers(receiver).remove(channel);
}

bool BinaryMessenger::hasMessageHandler(Side receiver, const QString &channel) const
{
    return handlers(receiver).contains(channel);
}

void BinaryMessenger::send(
    Side sender, const QString &channel, const QByteArray &message, Reply onReply)
{
    const Side receiver = other(sender);
    // QByteArray::fromRawData would share; a deep copy makes the receiver's payload its own.
    QByteArray copy(message.constData(), message.size());
    QMetaObject::invokeMethod(
        this,
        [this, receiver, channel, copy = std::move(copy), onReply = std::move(onReply)]() mutable {
            QPointer<BinaryMessenger> self(this);
            auto answered = std::make_shared<bool>(false);
            // A reply is delivered once; a handler that answers twice is not heard twice.
            Reply deliverReply = [self, onReply, answered](const QByteArray &reply) {
                if (*answered || !onReply || !self)
                    return;
                *answered = true;
                QByteArray replyCopy(reply.constData(), reply.size());
                QMetaObject::invokeMethod(
                    self.data(), [onReply, replyCopy] { onReply(replyCopy); },
                    Qt::QueuedConnection);
            };
            // Copy the handler: it may replace or remove itself while it runs.
            const Handler handler = handlers(receiver).value(channel);
            if (handler)
                handler(copy, std::move(deliverReply));
            else
                deliverReply(QByteArray());
        },
        Qt::QueuedConnection);
}

} // namespace orvex::engine

#include "moc_binary_messenger.cpp"
