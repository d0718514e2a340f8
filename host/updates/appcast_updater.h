#pragma once

#include "host/updates/updater.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QProcess>

#include <functional>
#include <memory>

class QNetworkReply;

namespace orvex::host {

// The updater of this application: checks the appcast feed for a newer build on the allowed
// channels, downloads its package when the user driver says so, verifies the package's Ed25519
// signature against the configured key (an unsigned or badly signed package is deleted and never
// unpacked), unpacks it into a staging folder and installs it over the application's folder,
// either now with a relaunch or when the application quits.
class AppcastUpdater : public QObject, public Updater {
    Q_OBJECT
public:
    struct Installation {
        // Replaced file by file by an installed update.
        QString installDir;
        // Downloads, the staged update and the skipped version.
        QString updatesDir;
        // This build's number.
        QString currentBuild;
        // Starts the installed build and ends this process; false when it could not start.
        std::function<bool()> relaunch;
    };

    AppcastUpdater(UpdateFeed feed, Installation installation, UpdateUserDriver &driver);
    ~AppcastUpdater() override;

    // The running application: its folder, its data folder, its build number.
    static Installation installedBuild();

    std::optional<UpdaterError> start() override;
    bool canCheckForUpdates() const override { return _state == State::Idle; }
    void checkForUpdates() override;
    void discardUpdate() override;

    // Installs an update that was kept to install at quit; runs when the application quits.
    void installAtQuit();

private:
    enum class State { Idle, Checking, Offered, Downloading, Unpacking, Ready, Installing };

    QNetworkReply *fetch(const QUrl &url, int stallMs);
    // Ends the transfer under way; it then fails with `reason`.
    void abortTransfer(UpdaterError reason);
    // Fails the check or download when its transfer went wrong; true when it did.
    bool failedTransfer(QNetworkReply *reply);
    void feedArrived(QNetworkReply *reply);
    void offer(const AppcastItem &item);
    void download();
    void downloaded(QNetworkReply *reply);
    void unpacked(int exitCode, QProcess::ExitStatus status);
    void install();
    void cancelDownload();
    void fail(UpdaterError error);
    void forgetStagedUpdate();
    // A reply that acts only while the offer it was made for is current.
    ChoiceReply reply(std::function<void(UpdateChoice)> act);

    QString packagePath() const;
    QString stagedDir() const;
    QString stagedMarker() const;
    QString skippedMarker() const;
    QString stagedVersion() const;

    UpdateFeed _feed;
    Installation _installation;
    UpdateUserDriver &_driver;
    QNetworkAccessManager _network;
    State _state = State::Idle;
    quint64 _session = 0;
    AppcastItem _item;
    QPointer<QNetworkReply> _transfer;
    QFile _package;
    std::optional<UpdaterError> _abortReason;
    std::unique_ptr<QProcess> _unpacker;
    bool _installWhenQuitting = false;
};

} // namespace orvex::host
