#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The update framework as the update bridge drives it: an updater that checks a feed, downloads,
// verifies and stages an update, and a user driver (the bridge) that it asks at every step that
// would need the user.
namespace orvex::host {

// One update offered by the feed.
struct AppcastItem {
    QString displayVersion;
    // The build number, compared with this build's.
    QString version;
    QString description;
    bool critical = false;
    // Empty for the default channel.
    QString channel;
    QUrl url;
    qint64 length = 0;
    QByteArray signature;
};

// The user's answers to a prompt.
enum class UpdateChoice { skip = 0, install = 1, dismiss = 2 };
// How far an offered update has come.
enum class UpdateStage { notDownloaded = 0, downloaded = 1, installing = 2 };
using ChoiceReply = std::function<void(UpdateChoice)>;

// A failure of the updater: where it comes from, its code and its description. Codes of the
// updater's own domain are listed in UpdaterError::Code.
struct UpdaterError {
    enum class Domain { Network, Updater, Other };
    enum Code {
        MissingSignature = 2,
        FeedUnreadable = 1000,
        UpdateFolder = 2000,
        DownloadFailed = 2001,
        UnpackFailed = 3000,
        SignatureInvalid = 3001,
        InstallFailed = 4000,
        RelaunchFailed = 4004,
        NotAValidUpdate = 4009,
    };
    Domain domain = Domain::Other;
    int code = 0;
    QString message;
    // A failure of the updater's domain that a network failure caused.
    bool networkCause = false;
};

// What the updater asks of its user; the update bridge answers in the user's place.
class UpdateUserDriver {
public:
    virtual ~UpdateUserDriver() = default;

    virtual void showUpdateFound(const AppcastItem &item, UpdateStage stage, ChoiceReply reply) = 0;
    virtual void showUpdateNotFound() = 0;
    virtual void showUpdaterError(const UpdaterError &error) = 0;
    virtual void showDownloadInitiated(std::function<void()> cancel) = 0;
    virtual void showDownloadExpectedContentLength(quint64 length) = 0;
    virtual void showDownloadReceivedData(quint64 length) = 0;
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showReadyToInstallAndRelaunch(ChoiceReply reply) = 0;
    virtual void showInstallingUpdate() = 0;
    virtual void dismissUpdateInstallation() = 0;
    // The channels besides the default one that a check may offer; asked at every check.
    virtual QSet<QString> allowedChannels() const = 0;
};

class Updater {
public:
    virtual ~Updater() = default;

    // Makes the updater ready to check; a failure leaves it unusable.
    virtual std::optional<UpdaterError> start() = 0;
    // False while a check, a download or an offer is under way.
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
    // Gives up the update under way, staged files included: nothing of it installs, not even
    // when the application quits.
    virtual void discardUpdate() = 0;
};

// The feed and key a build was configured with.
struct UpdateFeed {
    QUrl url;
    // The Ed25519 public key that signs packages.
    QByteArray publicKey;
};

using UpdaterFactory
    = std::function<std::unique_ptr<Updater>(const UpdateFeed &feed, UpdateUserDriver &driver)>;

} // namespace orvex::host
