/*
 * Answers session reads, writes and deletes that arrive as method calls on one channel. A call has
 * its account checked, waits for its turn in _queue, then hands a job to a background thread
 * shared by the process; the outcome comes back through a future, and the coroutine turns it into
 * an answer or a platform exception. A call without an account fails before it takes a ticket, so
 * it never delays others. The exported function at the end wraps the whole as a RuntimeBridges
 * object.
 */
#include "host/session_keychain.h"

#include "engine/platform_exception.h"
#include "host/bridge_channels.h"
#include "host/runtime_bridges.h"
#include "host/runtime_library.h"
#include "host/secrets/secret_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPromise>
#include <QStringDecoder>
#include <QThread>
#include <qcoro/qcorofuture.h>

#include <dlfcn.h>
#include <functional>
#include <memory>

namespace orvex::host {

const QString SessionKeychain::kService = QStringLiteral("com.orvextolvin.orvextolvinMac.session");

namespace {

const QString kChannel = QStringLiteral("orvextolvin/session_store");
const QString kBadArgs = QStringLiteral("bad_args");

// The secret store's round trips go on here, not on the UI thread. One thread serves every
// keychain of the process; it stops with the application and starts again with the next one.
QThread *g_jobThread = nullptr;
QObject *g_jobContext = nullptr;

// quit() lets the running job return before the event loop ends, and wait() blocks until it has.
// The thread object is kept, so jobContext() can start it again.
void stopJobThread()
{
    g_jobThread->quit();
    g_jobThread->wait();
}

// Creates the thread and its context once and restarts the thread when it has stopped. The globals
// have no lock, so calls must come from a single thread.
QObject &jobContext()
{
    if (!g_jobThread) {
        g_jobThread = new QThread;
        g_jobThread->setObjectName(QStringLiteral("session-keychain"));
        g_jobContext = new QObject;
        // Queued calls run in the thread their context object lives in, so this move is what takes
        // the jobs off the calling thread.
        g_jobContext->moveToThread(g_jobThread);
    }
    if (!g_jobThread->isRunning()) {
        g_jobThread->start();
        // Registered at every start, not just at creation: Qt drops its post routines once they
        // have run, so a restarted thread would otherwise not be stopped.
        qAddPostRoutine(&stopJobThread);
    }
    return *g_jobContext;
}

// The store's library, opened by the first job: it sits beside this one.
CreateSecretStore secretStoreEntry()
{
    static const CreateSecretStore entry = [] {
        // dladdr() on a function of this library yields this library's own path, whatever program
        // loaded it.
        Dl_info self {};
        dladdr(reinterpret_cast<void *>(&secretStoreEntry), &self);
        const QString folder = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath();
        return resolveRuntimeEntry<CreateSecretStore>(
            folder + QStringLiteral("/orvex_host_secrets"), kCreateSecretStoreSymbol,
            "The secret store is not available");
    }();
    return entry;
}

using Job = std::function<SecretStoreOutcome(SecretStore &)>;

// Runs one job on the job thread, against the session bus the process already holds.
QCoro::Task<SecretStoreOutcome> runJob(Job job)
{
    // QPromise can only be moved and its setters are not const; the shared pointer lets the plain
    // lambda hold it and still complete it.
    auto promise = std::make_shared<QPromise<SecretStoreOutcome>>();
    promise->start();
    QFuture<SecretStoreOutcome> finished = promise->future();
    QMetaObject::invokeMethod(
        &jobContext(),
        [promise, job = std::move(job)] {
            const CreateSecretStore create = secretStoreEntry();
            // Each job gets a store of its own, destroyed on the job thread. Without an entry
            // point or a store the job is not run and the outcome is noService.
            const std::unique_ptr<SecretStore> store(
                create ? create(SessionKeychain::kService) : nullptr);
            promise->addResult(
                store ? job(*store) : SecretStoreOutcome {SecretStoreError::noService, {}});
            promise->finish();
        },
        Qt::QueuedConnection);
    co_return co_await finished;
}

engine::PlatformException failure(SecretStoreError error)
{
    return engine::PlatformException(
        QStringLiteral("keychain"), QStringLiteral("Keychain error %1").arg(int(error)));
}

// Runs `finish` when the work item ends, however it ends.
struct TurnGuard {
    SerialWork &queue;
    ~TurnGuard() { queue.finish(); }
};

} // namespace

SessionKeychain::SessionKeychain(engine::BinaryMessenger &messenger, QObject *parent)
    : QObject(parent), _channel(messenger, engine::BinaryMessenger::Side::Host, kChannel)
{
    forwardCalls(_channel, this, &SessionKeychain::handle);
}

QCoro::Task<QVariant> SessionKeychain::handle(engine::MethodCall call)
{
    const QVariantMap arguments = call.arguments.toMap();
    const QVariant account = arguments.value(QStringLiteral("account"));
    if (account.typeId() != QMetaType::QString || account.toString().isEmpty())
        throw engine::PlatformException(kBadArgs, QStringLiteral("A session account is required."));
    const QVariant value = arguments.value(QStringLiteral("value"));
    // A missing or non-text value becomes nullopt, which only "write" rejects. An empty string
    // counts as a value and is stored.
    std::optional<QString> text;
    if (value.typeId() == QMetaType::QString)
        text = value.toString();
    co_return co_await runInTurn(call.method, account.toString(), std::move(text));
}

QCoro::Task<QVariant> SessionKeychain::runInTurn(
    QString method, QString account, std::optional<QString> value)
{
    co_await _queue.turn();
    // Made only after the turn is granted: finish() must run once per served ticket, and a guard
    // made earlier could advance the queue for an item that was still waiting.
    TurnGuard guard {_queue};
    if (method == QLatin1String("read"))
        co_return co_await read(account);
    if (method == QLatin1String("write")) {
        if (!value)
            throw engine::PlatformException(
                kBadArgs, QStringLiteral("A session value is required."));
        // Awaiting here keeps the guard alive until the job is done, so a "read" called after this
        // "write" runs after it too.
        co_return co_await write(account, *value);
    }
    if (method == QLatin1String("delete"))
        co_return co_await remove(account);
    throw engine::MethodNotImplemented();
}

QCoro::Task<QVariant> SessionKeychain::read(QString account)
{
    // Named: the compiler destroys a lambda temporary in a co_await expression twice.
    Job job = [account](SecretStore &store) { return store.read(account); };
    const SecretStoreOutcome outcome = co_await runJob(std::move(job));
    if (outcome.error == SecretStoreError::notFound)
        co_return QVariant();
    if (outcome.error != SecretStoreError::none)
        throw failure(outcome.error);
    // Stateless makes a UTF-8 sequence cut off at the end count as an error instead of being held
    // for more input. Undecodable data then answers null, like a missing item.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(outcome.data);
    if (decoder.hasError())
        co_return QVariant();
    co_return text;
}

QCoro::Task<QVariant> SessionKeychain::write(QString account, QString value)
{
    Job job = [account, data = value.toUtf8()](
                  SecretStore &store) { return store.write(account, data); };
    const SecretStoreOutcome outcome = co_await runJob(std::move(job));
    if (outcome.error != SecretStoreError::none)
        throw failure(outcome.error);
    co_return QVariant();
}

QCoro::Task<QVariant> SessionKeychain::remove(QString account)
{
    Job job = [account](SecretStore &store) { return store.remove(account); };
    const SecretStoreOutcome outcome = co_await runJob(std::move(job));
    // Deleting an absent item counts as success, so a repeated "delete" answers null like the
    // first.
    if (outcome.error != SecretStoreError::none && outcome.error != SecretStoreError::notFound)
        throw failure(outcome.error);
    co_return QVariant();
}

} // namespace orvex::host

namespace {

class KeychainBridge : public orvex::host::RuntimeBridges {
public:
    explicit KeychainBridge(orvex::engine::BinaryMessenger &messenger) : _keychain(messenger) { }

private:
    orvex::host::SessionKeychain _keychain;
};

} // namespace

// Nothing here keeps the returned object, so the caller has to delete it.
extern "C" Q_DECL_EXPORT orvex::host::RuntimeBridges *orvex_create_session_keychain(
    orvex::engine::BinaryMessenger &messenger)
{
    return new KeychainBridge(messenger);
}

#include "moc_session_keychain.cpp"
