#include "app/core/api_connection.h"

#include "app/core/backend_origin.h"
#include "app/core/json_read.h"
#include "app/core/set_cookie.h"
#include "app/core/tls_libraries.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace orvex {

ApiConnection::ApiConnection(QUrl origin, Clock &clock, QString clientVersion)
    : _origin(std::move(origin)),
      _clock(clock),
      _clientVersion(std::move(clientVersion)),
      _network(std::make_unique<QNetworkAccessManager>())
{
    _network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Ready by the first request, which is made once the stored session has been read.
    if (_origin.scheme() == QLatin1String("https"))
        loadTlsLibraries();
}

ApiConnection::~ApiConnection() = default;

bool ApiConnection::isLocal() const
{
    return isLocalOrigin(_origin);
}

QNetworkAccessManager &ApiConnection::network() const
{
    if (!_network)
        throw closedFailure();
    return *_network;
}

void ApiConnection::close()
{
    _network.reset();
}

QNetworkRequest ApiConnection::prepareRequest(const QString &path, const QueryItems &query) const
{
    QUrl url = _origin;
    // Wrappers encode caller texts into path segments themselves; decoded mode would encode
    // their "%" a second time.
    url.setPath(path, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        QUrlQuery items;
        items.setQueryItems(query);
        url.setQuery(items);
    }
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The jar below is the only cookie store.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    identifyClient(request);
    request.setRawHeader("accept", "application/json");
    if (!_cookieJar.isEmpty())
        request.setRawHeader("Cookie", _cookieJar.header());
    return request;
}

void ApiConnection::identifyClient(QNetworkRequest &request) const
{
    request.setRawHeader("X-Client-Version", _clientVersion.toUtf8());
    request.setRawHeader("X-Client-Platform", "macos");
}

void ApiConnection::absorbCookies(const QNetworkReply &reply, quint64 epoch)
{
    if (epoch != _sessionEpoch)
        return;
    bool changed = false;
    const QDateTime now = _clock.now();
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        if (name.compare("set-cookie", Qt::CaseInsensitive) != 0)
            continue;
        // The HTTP library joins repeated headers with newlines.
        for (const QByteArray &line : value.split('\n')) {
            if (const auto cookie = SetCookie::parse(line, now))
                changed = _cookieJar.apply(*cookie) || changed;
        }
    }
    if (changed)
        emit cookiesChanged();
}

void ApiConnection::refuseSession(quint64 epoch)
{
    if (epoch != _sessionEpoch)
        return; // another account signed in meanwhile; its session stays
    emit sessionRefused();
}

void ApiConnection::ensureNoUpgradeRequired() const
{
    if (_requiredClientVersion)
        throw UpgradeRequired();
}

bool ApiConnection::latchUpgrade(int status, const boost::json::object &payload)
{
    if (status != 426 || json::stringAt(payload, "code") != QLatin1String("upgrade_required"))
        return false;
    const QString required = json::stringAt(payload, "min_client_version").value_or(QString());
    if (_requiredClientVersion != required) {
        _requiredClientVersion = required;
        emit changed();
    }
    return true;
}

void ApiConnection::markOnline()
{
    if (!_servingSavedSince)
        return;
    _servingSavedSince.reset();
    emit changed();
}

void ApiConnection::markServingSaved(const QDateTime &storedAt)
{
    if (_servingSavedSince == storedAt)
        return;
    _servingSavedSince = storedAt;
    emit changed();
}

ApiFailure ApiConnection::transportFailure(const QNetworkReply &reply) const
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return ApiFailure(
            QStringLiteral("Cannot reach the Go API at %1. Start the local Go server and retry.")
                .arg(originText()));
    default: {
        // The library's text names the address; its query may carry a sign-in verifier.
        QString text = reply.errorString();
        const QUrl url = reply.url();
        const auto bare = QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment;
        text.replace(url.toString(), url.toString(bare));
        text.replace(QString::fromUtf8(url.toEncoded()), QString::fromUtf8(url.toEncoded(bare)));
        return ApiFailure(text);
    }
    }
}

ApiFailure ApiConnection::closedFailure()
{
    return ApiFailure(QStringLiteral("The connection to the Go API was closed."));
}

ApiFailure ApiConnection::timeoutFailure() const
{
    return ApiFailure(QStringLiteral("The Go API took too long to respond. Try again."));
}

} // namespace orvex

#include "moc_api_connection.cpp"
