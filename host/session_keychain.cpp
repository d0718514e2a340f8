#include "host/session_keychain.h"

#include "engine/platform_exception.h"
#include "host/bridge_channels.h"
#include "host/runtime_bridges.h"

#include <QCoreApplication>
#include <QPromise>
#include <QStringDecoder>
#include <QThread>
#include <qcoro/qcorofuture.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace orvex::host {

const QString SessionKeychain::kService = QStringLiteral("com.orvextolvin.orvextolvinMac.session");

namespace {

const QString kChannel = QStringLiteral("orvextolvin/session_store");
const QString kBadArgs = QStringLiteral("bad_args");

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QByteArray data;
};

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// The secret store's library loads and its round trips go on here, not on the UI thread.
// QtKeychain keeps its job queue on the thread that ran its first job, so one thread serves every
// keychain of the process; it stops with the application and starts again with the next one.
QThread *g_jobThread = nullptr;

void stopJobThread()
{
    g_jobThread->quit();
    g_jobThread->wait();
}

QThread &jobThread()
{
    if (!g_jobThread) {
        g_jobThread = new QThread;
        g_jobThread->setObjectName(QStringLiteral("session-keychain"));
    }
    if (!g_jobThread->isRunning()) {
        g_jobThread->start();
        qAddPostRoutine(&stopJobThread);
    }
    return *g_jobThread;
}

// Runs one secret-store job to its end on the job thread; the job is ours until then.
QCoro::Task<JobOutcome> runJob(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::Job, DeleteLater> owned(job);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> finished = promise->future();
    // Connected before the start, since a job may finish at once.
    QObject::connect(job, &QKeychain::Job::finished, job, [promise] { promise->finish(); });
    job->moveToThread(&jobThread());
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await finished;
    JobOutcome outcome {job->error(), {}};
    if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(job))
        outcome.data = reading->binaryData();
    co_return outcome;
}

engine::PlatformException failure(QKeychain::Error error)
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
    std::optional<QString> text;
    if (value.typeId() == QMetaType::QString)
        text = value.toString();
    co_return co_await runInTurn(call.method, account.toString(), std::move(text));
}

QCoro::Task<QVariant> SessionKeychain::runInTurn(
    QString method, QString account, std::optional<QString> value)
{
    co_await _queue.turn();
    TurnGuard guard {_queue};
    if (method == QLatin1String("read"))
        co_return co_await read(account);
    if (method == QLatin1String("write")) {
        if (!value)
            throw engine::PlatformException(
                kBadArgs, QStringLiteral("A session value is required."));
        co_return co_await write(account, *value);
    }
    if (method == QLatin1String("delete"))
        co_return co_await remove(account);
    throw engine::MethodNotImplemented();
}

QCoro::Task<QVariant> SessionKeychain::read(QString account)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(account);
    const JobOutcome outcome = co_await runJob(job);
    if (outcome.error == QKeychain::EntryNotFound)
        co_return QVariant();
    if (outcome.error != QKeychain::NoError)
        throw failure(outcome.error);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(outcome.data);
    if (decoder.hasError())
        co_return QVariant();
    co_return text;
}

QCoro::Task<QVariant> SessionKeychain::write(QString account, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(account);
    job->setBinaryData(value.toUtf8());
    const JobOutcome outcome = co_await runJob(job);
    if (outcome.error != QKeychain::NoError)
        throw failure(outcome.error);
    co_return QVariant();
}

QCoro::Task<QVariant> SessionKeychain::remove(QString account)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(account);
    const JobOutcome outcome = co_await runJob(job);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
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

extern "C" Q_DECL_EXPORT orvex::host::RuntimeBridges *orvex_create_session_keychain(
    orvex::engine::BinaryMessenger &messenger)
{
    return new KeychainBridge(messenger);
}
