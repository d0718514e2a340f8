/*
 * Reads, writes and removes secrets over D-Bus through the Secret Service. Each public operation
 * runs as a lambda inside guarded, which hands it a ServiceCalls for the bus and turns a thrown
 * Failure into an outcome, so helpers deeper down throw instead of passing errors up. Reading and
 * writing first find or unlock an object, then open a TransferSession, whose agreed key wraps the
 * value on its way across the bus; removal needs no session. Steps that need the user go through
 * complete, which runs a nested event loop until the prompt reports back or the service leaves the
 * bus.
 */
#include "host/secrets/secret_service_client.h"

#include "host/secrets/secret_transfer_keys.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>

#include <mutex>
#include <optional>

namespace orvex::host {

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// Stands for no object: the service returns this path where it has no alias, no finished object or
// no prompt to give.
const QString kNoObject = QStringLiteral("/");

// The Secret Service's "(oayays)": the session, the algorithm's parameters (the IV), the value
// and its content type.
struct TransferredSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The field order is the wire format: it must stay that of "(oayays)" and match the reading
// operator below, or the argument loses the signature the service expects.
QDBusArgument &operator<<(QDBusArgument &argument, const TransferredSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TransferredSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using Attributes = QMap<QString, QString>;
using ObjectPaths = QList<QDBusObjectPath>;

// Qt D-Bus can marshal these types inside a QVariant only once they are registered, so guarded
// calls this before it runs an operation. The once_flag keeps it to one run when operations start
// on several threads.
void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<TransferredSecret>();
        qDBusRegisterMetaType<Attributes>();
    });
}

struct Failure {
    SecretStoreError error;
};

// Maps a D-Bus error name to the store's own numbers. A service that cannot be started, has no
// owner or does not answer in time counts as noService; a name not listed here becomes other.
SecretStoreError errorOf(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))
        || name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoServer")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
        || name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return SecretStoreError::noService;
    if (name == QLatin1String("org.freedesktop.Secret.Error.IsLocked")
        || name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return SecretStoreError::accessDenied;
    if (name == QLatin1String("org.freedesktop.Secret.Error.NoSuchObject")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return SecretStoreError::notFound;
    return SecretStoreError::other;
}

// Waits for one prompt's "Completed", or for the service to leave the bus.
class PromptWait : public QObject {
    Q_OBJECT
public:
    // Empty until the prompt completes, so a wait that ended with this still empty means that the
    // service went away, not that the user answered.
    std::optional<bool> dismissed;
    QDBusVariant result;
    QEventLoop loop;

public slots:
    void completed(bool wasDismissed, const QDBusVariant &value)
    {
        dismissed = wasDismissed;
        result = value;
        loop.quit();
    }
    void vanished() { loop.quit(); }
};

// The calls of one operation on the service.
class ServiceCalls {
public:
    explicit ServiceCalls(QDBusConnection &bus) : _bus(bus) { }

    static QDBusMessage message(const QString &path, const QString &interface,
        const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kSecrets, path, interface, method);
        call.setArguments(arguments);
        return call;
    }

    // The reply's arguments; throws the store's error for an error reply.
    static QVariantList answerOf(const QDBusMessage &reply)
    {
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw Failure {errorOf(reply)};
        return reply.arguments();
    }

    QDBusMessage send(const QString &path, const QString &interface, const QString &method,
        const QVariantList &arguments)
    {
        return _bus.call(message(path, interface, method, arguments));
    }

    // Without waiting for the answer.
    void post(const QString &path, const QString &interface, const QString &method)
    {
        _bus.send(message(path, interface, method));
    }

    QVariantList call(const QString &path, const QString &interface, const QString &method,
        const QVariantList &arguments = {})
    {
        return answerOf(send(path, interface, method, arguments));
    }

    // Lets the service ask the user, when it has a prompt for it. The prompt's result, or none
    // when the user dismissed it.
    std::optional<QDBusVariant> complete(const QDBusObjectPath &prompt)
    {
        // The prompt's answer arrives as a signal rather than as the reply to the Prompt call, so
        // this thread has to run an event loop to receive it.
        PromptWait wait;
        QDBusServiceWatcher watcher(kSecrets, _bus, QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(
            &watcher, &QDBusServiceWatcher::serviceUnregistered, &wait, &PromptWait::vanished);
        const auto signal = [&](bool join) {
            const char *slot = SLOT(completed(bool, QDBusVariant));
            return join ? _bus.connect(kSecrets, prompt.path(), kPromptInterface,
                       QStringLiteral("Completed"), &wait, slot)
                        : _bus.disconnect(kSecrets, prompt.path(), kPromptInterface,
                            QStringLiteral("Completed"), &wait, slot);
        };
        // Subscribed before Prompt is called, since a prompt that finishes at once could otherwise
        // send Completed before anyone listens.
        if (!signal(true))
            throw Failure {SecretStoreError::other};
        const QDBusMessage started
            = send(prompt.path(), kPromptInterface, QStringLiteral("Prompt"), {QString()});
        // A failed start leaves no signal to wait for, and an answer already delivered needs no
        // wait: quitting a loop before it runs has no effect, so exec would then hang.
        if (started.type() == QDBusMessage::ReplyMessage && !wait.dismissed)
            wait.loop.exec();
        signal(false);
        if (started.type() != QDBusMessage::ReplyMessage)
            throw Failure {errorOf(started)};
        if (!wait.dismissed)
            throw Failure {SecretStoreError::noService};
        if (*wait.dismissed)
            return std::nullopt;
        return wait.result;
    }

    // Completes `prompt` unless there is none; throws when the user dismissed it.
    QVariant completeOrRefuse(const QDBusObjectPath &prompt)
    {
        // An invalid QVariant means that nothing had to be asked; unlock tells the two cases apart
        // by it.
        if (prompt.path() == kNoObject)
            return {};
        const std::optional<QDBusVariant> result = complete(prompt);
        if (!result)
            throw Failure {SecretStoreError::deniedByUser};
        return result->variant();
    }

    // The reply holds the objects opened at once and a prompt for the rest. The prompt's result
    // lists the objects opened through it, and both lists are joined, so whatever stayed locked is
    // missing from the return value and callers must check for it.
    ObjectPaths unlock(const ObjectPaths &objects)
    {
        const QVariantList reply = call(kServicePath, kServiceInterface, QStringLiteral("Unlock"),
            {QVariant::fromValue(objects)});
        ObjectPaths unlocked = qdbus_cast<ObjectPaths>(reply.value(0));
        const QVariant prompted = completeOrRefuse(qdbus_cast<QDBusObjectPath>(reply.value(1)));
        if (prompted.isValid())
            unlocked += qdbus_cast<ObjectPaths>(prompted);
        return unlocked;
    }

    // Starts looking for the items that match, without waiting for the answer.
    QDBusPendingCall search(const Attributes &attributes)
    {
        return _bus.asyncCall(message(kServicePath, kServiceInterface,
            QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)}));
    }

    // The items `search` found, unlocked first: the user is asked only when nothing is open.
    ObjectPaths items(QDBusPendingCall search, bool unlockAll)
    {
        search.waitForFinished();
        const QVariantList found = answerOf(search.reply());
        // SearchItems answers with two lists, open items first and locked ones second.
        ObjectPaths unlocked = qdbus_cast<ObjectPaths>(found.value(0));
        const ObjectPaths locked = qdbus_cast<ObjectPaths>(found.value(1));
        // With one open and two locked matches, a read (unlockAll false) returns the open one
        // without a prompt, while a removal asks to unlock the other two and returns up to three.
        if (!locked.isEmpty() && (unlockAll || unlocked.isEmpty()))
            unlocked += unlock(locked);
        return unlocked;
    }

    QDBusObjectPath defaultCollection()
    {
        const QDBusObjectPath alias = qdbus_cast<QDBusObjectPath>(call(kServicePath,
            kServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")})
                                                                      .value(0));
        if (alias.path() != kNoObject)
            return alias;
        const QVariantMap properties {
            {QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Login")}};
        const QVariantList created = call(kServicePath, kServiceInterface,
            QStringLiteral("CreateCollection"), {properties, QStringLiteral("default")});
        // The service gives the new collection directly or, when it must ask the user first, gives
        // "/" and a prompt whose result is the collection's path.
        const auto collection = qdbus_cast<QDBusObjectPath>(created.value(0));
        if (collection.path() != kNoObject)
            return collection;
        return qdbus_cast<QDBusObjectPath>(
            completeOrRefuse(qdbus_cast<QDBusObjectPath>(created.value(1))));
    }

private:
    QDBusConnection &_bus;
};

// A transfer session, closed when it goes.
class TransferSession {
public:
    TransferSession(ServiceCalls &calls, std::optional<SecretTransferKeys> keys)
        : _calls(calls), _keys(std::move(keys))
    {
        // Key generation failed. This ends the operation rather than falling back to a plain
        // session, which is tried just when the service reports NotSupported.
        if (!_keys)
            throw Failure {SecretStoreError::other};
        QDBusMessage reply
            = calls.send(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
                {QString::fromLatin1(SecretTransferKeys::kAlgorithm),
                    QVariant::fromValue(QDBusVariant(_keys->publicKey()))});
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NotSupported")) {
            // A service without the encrypted transfer still keeps the item encrypted itself.
            _keys.reset();
            // With _keys now empty, seal and open pass values through unchanged, as the "plain"
            // algorithm expects.
            reply = calls.send(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
                {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        }
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw Failure {errorOf(reply)};
        // OpenSession answers with the algorithm's output and then the session's path; for the
        // encrypted algorithm the output is the service's public key.
        _path = qdbus_cast<QDBusObjectPath>(reply.arguments().value(1));
        if (_keys) {
            const QVariant output = reply.arguments().value(0).value<QDBusVariant>().variant();
            if (!_keys->agree(qdbus_cast<QByteArray>(output)))
                throw Failure {SecretStoreError::other};
        }
    }

    // Sent without waiting, so the destructor does not block on the service. A path that was never
    // set or is "/" has nothing to close.
    ~TransferSession()
    {
        if (!_path.path().isEmpty() && _path.path() != kNoObject)
            _calls.post(_path.path(), kSessionInterface, QStringLiteral("Close"));
    }

    TransferSession(const TransferSession &) = delete;
    TransferSession &operator=(const TransferSession &) = delete;

    TransferredSecret seal(const QByteArray &plain) const
    {
        TransferredSecret secret {_path, {}, plain, QStringLiteral("text/plain")};
        if (_keys) {
            std::optional<SecretTransferKeys::Sealed> sealed = _keys->seal(plain);
            if (!sealed)
                throw Failure {SecretStoreError::other};
            secret.parameters = sealed->iv;
            secret.value = sealed->cipherText;
        }
        return secret;
    }

    QByteArray open(const TransferredSecret &secret) const
    {
        if (!_keys)
            return secret.value;
        std::optional<QByteArray> plain = _keys->open(secret.parameters, secret.value);
        if (!plain)
            throw Failure {SecretStoreError::other};
        return *plain;
    }

    const QDBusObjectPath &path() const { return _path; }

private:
    ServiceCalls &_calls;
    std::optional<SecretTransferKeys> _keys;
    QDBusObjectPath _path;
};

// Both the "type" attribute of stored items and the form of their value: write encodes to match
// it, and read searches for it before decoding.
const QString kEncoding = QStringLiteral("base64");

// A bus without a connection gives noService before any call is made, and a Failure thrown inside
// becomes an outcome with its error and no data. Other exceptions are not caught here.
template<typename Work>
SecretStoreOutcome guarded(QDBusConnection &bus, Work work)
{
    if (!bus.isConnected())
        return {SecretStoreError::noService, {}};
    registerTypes();
    try {
        ServiceCalls calls(bus);
        return work(calls);
    } catch (const Failure &failure) {
        return {failure.error, {}};
    }
}

} // namespace

SecretServiceClient::SecretServiceClient(QDBusConnection bus, QString service)
    : _bus(std::move(bus)), _service(std::move(service))
{
}

SecretStoreOutcome SecretServiceClient::read(const QString &account)
{
    return guarded(_bus, [&](ServiceCalls &calls) -> SecretStoreOutcome {
        // Sent first so that the service's search and the key generation below overlap; items then
        // waits for the answer.
        const QDBusPendingCall search = calls.search({{QStringLiteral("server"), _service},
            {QStringLiteral("user"), account}, {QStringLiteral("type"), kEncoding}});
        // Made while the service searches.
        std::optional<SecretTransferKeys> keys = SecretTransferKeys::generate();
        const ObjectPaths found = calls.items(search, false);
        if (found.isEmpty())
            return {SecretStoreError::notFound, {}};
        const TransferSession session(calls, std::move(keys));
        const QVariantList reply = calls.call(found.constFirst().path(), kItemInterface,
            QStringLiteral("GetSecret"), {QVariant::fromValue(session.path())});
        const QByteArray encoded = session.open(qdbus_cast<TransferredSecret>(reply.value(0)));
        // Strict decoding: one character outside the alphabet fails the whole read with other
        // instead of returning damaged data.
        QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {SecretStoreError::other, {}};
        return {SecretStoreError::none, std::move(*decoded)};
    });
}

SecretStoreOutcome SecretServiceClient::write(const QString &account, const QByteArray &data)
{
    return guarded(_bus, [&](ServiceCalls &calls) -> SecretStoreOutcome {
        const QDBusObjectPath collection = calls.defaultCollection();
        // A collection missing from the unlocked list is still locked, so the write stops here,
        // before a session is opened or data is sent. A dismissed prompt has already ended it with
        // deniedByUser.
        if (!calls.unlock({collection}).contains(collection))
            return {SecretStoreError::accessDenied, {}};
        const TransferSession session(calls, SecretTransferKeys::generate());
        // read finds the item by the first three of these, so changing their names or values would
        // hide items already stored.
        const Attributes attributes {{QStringLiteral("server"), _service},
            {QStringLiteral("user"), account}, {QStringLiteral("type"), kEncoding},
            {QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")}};
        const QVariantMap properties {
            {QStringLiteral("org.freedesktop.Secret.Item.Label"), _service},
            {QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                QVariant::fromValue(attributes)}};
        // The final true asks the service to replace an item with the same attributes, so a second
        // write for an account does not add a second item.
        const QVariantList created
            = calls.call(collection.path(), kCollectionInterface, QStringLiteral("CreateItem"),
                {properties, QVariant::fromValue(session.seal(data.toBase64())), true});
        calls.completeOrRefuse(qdbus_cast<QDBusObjectPath>(created.value(1)));
        return {};
    });
}

SecretStoreOutcome SecretServiceClient::remove(const QString &account)
{
    return guarded(_bus, [&](ServiceCalls &calls) -> SecretStoreOutcome {
        // Leaves out "type", so items of the account stored with another encoding are found too,
        // and passes true so that locked ones are unlocked as well.
        const ObjectPaths found = calls.items(
            calls.search({{QStringLiteral("server"), _service}, {QStringLiteral("user"), account}}),
            true);
        if (found.isEmpty())
            return {SecretStoreError::notFound, {}};
        for (const QDBusObjectPath &item : found) {
            // Uses send so that a refused deletion reports couldNotDelete rather than the error's
            // mapped number. Items deleted before it stay deleted.
            const QDBusMessage reply
                = calls.send(item.path(), kItemInterface, QStringLiteral("Delete"), {});
            if (reply.type() != QDBusMessage::ReplyMessage)
                return {SecretStoreError::couldNotDelete, {}};
            // Deleting may itself need a prompt; dismissing it ends the whole removal with
            // deniedByUser.
            calls.completeOrRefuse(qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)));
        }
        return {};
    });
}

} // namespace orvex::host

// C linkage keeps the name unmangled so that it equals kCreateSecretStoreSymbol. The signature
// must stay in step with CreateSecretStore, as a lookup by name cannot check it.
extern "C" Q_DECL_EXPORT orvex::host::SecretStore *orvex_create_secret_store(const QString &service)
{
    return new orvex::host::SecretServiceClient(QDBusConnection::sessionBus(), service);
}

#include "secret_service_client.moc"
