/*
 * Takes an update from feed check to relaunch as a state machine driven by network, process and
 * user callbacks. checkForUpdates() fetches the feed, offer() asks the user through the driver,
 * download() streams the package to disk, downloaded() checks it and starts unpacking, and
 * unpacked() marks the staged copy complete for install() or installAtQuit(). The steps share
 * _state, _item, _transfer and _package, while _session ties a user's answer to the check that
 * raised it. start() has to be called for a staged update to install at quit.
 */
#include "host/updates/appcast_updater.h"

#include "host/updates/appcast.h"
#include "host/updates/update_installer.h"
#include "host/updates/update_signature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcUpdater, "orvex.host.updater")

namespace orvex::host {

namespace {

constexpr int kFeedTimeoutMs = 30000;
// Without a byte for this long a download is given up.
constexpr int kDownloadStallMs = 60000;

UpdaterError updaterError(UpdaterError::Code code, QString message)
{
    return {UpdaterError::Domain::Updater, code, std::move(message)};
}

UpdaterError networkError(const QNetworkReply &reply)
{
    return {UpdaterError::Domain::Network, int(reply.error()), reply.errorString()};
}

// Packages come over https, or over http from this machine only.
bool secureAddress(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    // The host is not looked up: a name other than "localhost" makes a null QHostAddress, which is
    // not loopback, so it is refused over http.
    return url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
}

// A missing, unreadable or empty file gives an empty text, which callers take as no marker.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

bool writeText(const QString &path, const QString &text)
{
    // QSaveFile replaces the target only at commit(), so an interrupted write leaves the previous
    // marker whole.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

} // namespace

AppcastUpdater::AppcastUpdater(UpdateFeed feed, Installation installation, UpdateUserDriver &driver)
    : _feed(std::move(feed)), _installation(std::move(installation)), _driver(driver)
{
}

AppcastUpdater::~AppcastUpdater()
{
    if (_transfer)
        _transfer->abort();
}

AppcastUpdater::Installation AppcastUpdater::installedBuild()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return {folder,
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("updates")),
        QStringLiteral(ORVEXTOLVIN_BUILD_NUMBER), [folder, executable] {
            // Starts the new process before quitting; if that fails, this one keeps running and
            // install() reports the error.
            if (!QProcess::startDetached(
                    QDir(folder).filePath(executable), QCoreApplication::arguments().mid(1)))
                return false;
            QCoreApplication::quit();
            return true;
        }};
}

std::optional<UpdaterError> AppcastUpdater::start()
{
    if (!QDir().mkpath(_installation.updatesDir))
        return updaterError(UpdaterError::UpdateFolder,
            QStringLiteral("The folder for updates could not be created."));
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppcastUpdater::installAtQuit);
    return std::nullopt;
}

void AppcastUpdater::checkForUpdates()
{
    // Any step under way, including an offer waiting for its answer, blocks a new check.
    if (_state != State::Idle)
        return;
    _state = State::Checking;
    // Makes callbacks handed out during earlier checks ineffective.
    ++_session;
    QNetworkReply *reply = fetch(_feed.url, kFeedTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { feedArrived(reply); });
}

QNetworkReply *AppcastUpdater::fetch(const QUrl &url, int stallMs)
{
    QNetworkRequest request(url);
    // Limits the time without progress, not the total time, so a slow download that keeps moving
    // is not cut off.
    request.setTransferTimeout(stallMs);
    // A feed or package moved elsewhere is followed only to a secure address.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    _transfer = _network.get(request);
    QNetworkReply *reply = _transfer.data();
    // Under this policy Qt holds a redirect back until redirectAllowed() is emitted, so each
    // target passes this check first.
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        if (secureAddress(target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        abortTransfer(updaterError(UpdaterError::NotAValidUpdate,
            QStringLiteral("The update server sent the update to an address that is not secure.")));
    });
    return reply;
}

void AppcastUpdater::abortTransfer(UpdaterError reason)
{
    // Stored before abort(), because abort() emits finished() and the handler reads the reason
    // through failedTransfer().
    _abortReason = std::move(reason);
    if (_transfer)
        _transfer->abort();
}

// Reports a failure, if there was one, and returns whether the caller must stop. The stored reason
// comes first, since an aborted reply would only say that it was cancelled; taking it out keeps it
// from being blamed on the next transfer.
bool AppcastUpdater::failedTransfer(QNetworkReply *reply)
{
    if (std::optional<UpdaterError> reason = std::exchange(_abortReason, std::nullopt)) {
        fail(*reason);
        return true;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(networkError(*reply));
        return true;
    }
    return false;
}

void AppcastUpdater::feedArrived(QNetworkReply *reply)
{
    reply->deleteLater();
    if (failedTransfer(reply))
        return;
    const auto items = appcast::parse(reply->readAll(), _feed.url);
    if (!items) {
        fail(updaterError(
            UpdaterError::FeedUnreadable, QStringLiteral("The update feed could not be read.")));
        return;
    }
    const std::optional<AppcastItem> newest = appcast::newestUpdate(
        *items, _installation.currentBuild, _driver.allowedChannels(), readText(skippedMarker()));
    if (!newest) {
        // Reset before the driver is told, so that the driver can start another check from within
        // that call.
        _state = State::Idle;
        _driver.showUpdateNotFound();
        return;
    }
    offer(*newest);
}

// Wraps a choice handler so that it runs only while the updater exists and the same check is
// current: an answer to session 3 given after session 4 has begun is ignored.
ChoiceReply AppcastUpdater::reply(std::function<void(UpdateChoice)> act)
{
    QPointer<AppcastUpdater> self(this);
    return [self, session = _session, act = std::move(act)](UpdateChoice choice) {
        if (self && self->_session == session)
            act(choice);
    };
}

void AppcastUpdater::offer(const AppcastItem &item)
{
    _item = item;
    // Only an exact match of the version text reuses the staged copy; for another version the
    // download is offered.
    if (stagedVersion() == item.version) {
        // Downloaded and verified before: ready to install at once.
        _state = State::Ready;
        _driver.showUpdateFound(item, UpdateStage::installing, reply([this](UpdateChoice choice) {
            if (choice == UpdateChoice::install) {
                install();
            } else {
                _state = State::Idle;
                _installWhenQuitting = true;
            }
        }));
        return;
    }
    _state = State::Offered;
    _driver.showUpdateFound(item, UpdateStage::notDownloaded, reply([this](UpdateChoice choice) {
        // A second answer in the same session passes the wrapper, but is dropped here once the
        // first has moved the state on.
        if (_state != State::Offered)
            return;
        if (choice == UpdateChoice::install) {
            download();
            return;
        }
        // The marker holds a single version, so a later skip replaces it. Any other refusal leaves
        // no record, and the next check offers the update again.
        if (choice == UpdateChoice::skip)
            writeText(skippedMarker(), _item.version);
        _state = State::Idle;
    }));
}

void AppcastUpdater::download()
{
    if (!secureAddress(_item.url)) {
        fail(updaterError(
            UpdaterError::NotAValidUpdate, QStringLiteral("The update's address is not secure.")));
        return;
    }
    // Checked before the transfer, since a package without a signature could not pass verification
    // afterwards.
    if (_item.signature.isEmpty()) {
        fail(updaterError(
            UpdaterError::MissingSignature, QStringLiteral("The update is not signed.")));
        return;
    }
    _package.setFileName(packagePath());
    // Truncate discards whatever an earlier attempt left in the file.
    if (!QDir().mkpath(_installation.updatesDir)
        || !_package.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(updaterError(UpdaterError::UpdateFolder,
            QStringLiteral("The update could not be saved: %1").arg(_package.errorString())));
        return;
    }
    // Set before the driver gets its cancel callback, because cancelDownload() acts only in this
    // state.
    _state = State::Downloading;
    QNetworkReply *transfer = fetch(_item.url, kDownloadStallMs);
    QPointer<AppcastUpdater> self(this);
    const quint64 session = _session;
    _driver.showDownloadInitiated([self, session] {
        if (self && self->_session == session)
            self->cancelDownload();
    });
    connect(transfer, &QNetworkReply::metaDataChanged, this, [this, transfer] {
        const qint64 announced
            = transfer->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // The server's length wins over the feed's. If neither is known, the driver is told no
        // expected length.
        const qint64 length = announced > 0 ? announced : _item.length;
        if (length > 0)
            _driver.showDownloadExpectedContentLength(quint64(length));
    });
    connect(transfer, &QNetworkReply::readyRead, this, [this, transfer] {
        const QByteArray chunk = transfer->readAll();
        // Tested before writing: with 1000 bytes announced and 900 on disk, a chunk of 200 would
        // make 1100, so the transfer is aborted and the chunk dropped. A length of 0 turns the
        // check off.
        if (_item.length > 0 && _package.size() + chunk.size() > _item.length) {
            abortTransfer(updaterError(UpdaterError::DownloadFailed,
                QStringLiteral("The update download is larger than the feed announced.")));
            return;
        }
        // A short write, as on a full disk, ends the download at once.
        if (_package.write(chunk) != chunk.size()) {
            abortTransfer(updaterError(UpdaterError::UpdateFolder,
                QStringLiteral("The update could not be saved: %1").arg(_package.errorString())));
            return;
        }
        _driver.showDownloadReceivedData(quint64(chunk.size()));
    });
    connect(transfer, &QNetworkReply::finished, this, [this, transfer] { downloaded(transfer); });
}

void AppcastUpdater::downloaded(QNetworkReply *reply)
{
    reply->deleteLater();
    // Closed first, so that buffered bytes are on disk before the size is compared and the
    // signature is checked against the file.
    _package.close();
    if (failedTransfer(reply))
        return;
    // Catches a package that came up short; one that is too long was already aborted while it
    // arrived.
    if (_item.length > 0 && _package.size() != _item.length) {
        fail(updaterError(UpdaterError::DownloadFailed,
            QStringLiteral("The update download ended before it was complete.")));
        return;
    }
    _state = State::Unpacking;
    _driver.showDownloadDidStartExtractingUpdate();
    // Has to come before unpack(), so that no content of a package that fails the check is
    // extracted.
    if (!update_signature::verifyFile(packagePath(), _item.signature, _feed.publicKey)) {
        fail(updaterError(UpdaterError::SignatureInvalid,
            QStringLiteral("The update is improperly signed and could not be validated.")));
        return;
    }
    // Clears an older staged copy, whose files would otherwise mix with the new ones.
    forgetStagedUpdate();
    _unpacker = update_installer::unpack(packagePath(), stagedDir());
    connect(_unpacker.get(), &QProcess::finished, this, &AppcastUpdater::unpacked);
    // A process that fails to start never emits finished(), so unpacked() is called by hand with
    // failing values. Other errors are left alone: a crash also emits finished(), and unpacked()
    // would run twice.
    connect(_unpacker.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            unpacked(-1, QProcess::CrashExit);
    });
}

void AppcastUpdater::unpacked(int exitCode, QProcess::ExitStatus status)
{
    // This runs inside a signal of the process object, so it is given up to deleteLater() instead
    // of being destroyed on the spot.
    _unpacker.release()->deleteLater();
    QFile::remove(packagePath());
    // The marker is written last and only after a clean exit, so its presence means that unpacking
    // completed. Failing to write it counts as a failed unpack.
    if (status != QProcess::NormalExit || exitCode != 0
        || !writeText(stagedMarker(), _item.version)) {
        forgetStagedUpdate();
        fail(updaterError(
            UpdaterError::UnpackFailed, QStringLiteral("The update could not be unpacked.")));
        return;
    }
    _state = State::Ready;
    _driver.showReadyToInstallAndRelaunch(reply([this](UpdateChoice choice) {
        if (_state != State::Ready)
            return;
        if (choice == UpdateChoice::install) {
            install();
            return;
        }
        // Kept staged: it installs when the application quits.
        _state = State::Idle;
        _installWhenQuitting = true;
    }));
}

void AppcastUpdater::install()
{
    _state = State::Installing;
    _driver.showInstallingUpdate();
    // On failure the marker and staged folder are not removed here, so a later check can offer the
    // same version without downloading it.
    if (const std::optional<QString> failure
        = update_installer::apply(stagedDir(), _installation.installDir)) {
        fail(updaterError(UpdaterError::InstallFailed,
            QStringLiteral("The update could not be installed: %1").arg(*failure)));
        return;
    }
    // Cleared before the relaunch, whose quit triggers installAtQuit(): with no marker left, the
    // update is not applied a second time.
    forgetStagedUpdate();
    if (!_installation.relaunch())
        fail(updaterError(UpdaterError::RelaunchFailed,
            QStringLiteral("The updated application could not be started.")));
}

void AppcastUpdater::installAtQuit()
{
    // Acts only after the user has put off a staged update, and only if that copy is still there.
    if (!_installWhenQuitting || stagedVersion().isEmpty())
        return;
    _installWhenQuitting = false;
    // A failure is only logged, as the application is already closing; the staged copy is then not
    // removed.
    if (const std::optional<QString> failure
        = update_installer::apply(stagedDir(), _installation.installDir))
        qCWarning(lcUpdater).noquote() << "The staged update could not be installed:" << *failure;
    else
        forgetStagedUpdate();
}

void AppcastUpdater::cancelDownload()
{
    if (_state != State::Downloading)
        return;
    if (_transfer) {
        // Disconnected before abort(), whose finished() signal would otherwise reach downloaded()
        // and show the user's own cancellation as an error. That handler would also have deleted
        // the reply, so it is done here.
        disconnect(_transfer, nullptr, this, nullptr);
        _transfer->abort();
        _transfer->deleteLater();
    }
    _package.close();
    QFile::remove(packagePath());
    _state = State::Idle;
}

void AppcastUpdater::discardUpdate()
{
    // Turns Downloading into Idle; in other states it does nothing.
    cancelDownload();
    _installWhenQuitting = false;
    forgetStagedUpdate();
    // These two states wait only for an answer, so they can be closed at once.
    if (_state == State::Offered || _state == State::Ready)
        _state = State::Idle;
}

// The common end of every failed step. Removing the package does no harm when none was written, as
// after a feed error, and the state is Idle before the driver hears of it, so a new check can
// follow directly.
void AppcastUpdater::fail(UpdaterError error)
{
    _package.close();
    QFile::remove(packagePath());
    _state = State::Idle;
    _driver.showUpdaterError(error);
}

void AppcastUpdater::forgetStagedUpdate()
{
    // The marker goes first: if removing the folder is interrupted, the remains are not taken for
    // a complete update.
    QFile::remove(stagedMarker());
    QDir(stagedDir()).removeRecursively();
}

QString AppcastUpdater::packagePath() const
{
    return QDir(_installation.updatesDir).filePath(QStringLiteral("download.part"));
}

QString AppcastUpdater::stagedDir() const
{
    return QDir(_installation.updatesDir).filePath(QStringLiteral("staged"));
}

QString AppcastUpdater::stagedMarker() const
{
    return QDir(_installation.updatesDir).filePath(QStringLiteral("staged-version"));
}

QString AppcastUpdater::skippedMarker() const
{
    return QDir(_installation.updatesDir).filePath(QStringLiteral("skipped-version"));
}

// Needs both the folder and its marker; an empty text means that nothing is staged.
QString AppcastUpdater::stagedVersion() const
{
    return QFileInfo(stagedDir()).isDir() ? readText(stagedMarker()) : QString();
}

} // namespace orvex::host

#include "moc_appcast_updater.cpp"
