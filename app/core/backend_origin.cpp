#include "app/core/backend_origin.h"

#include "app/core/api_failure.h"

namespace orvex {

namespace {

const QString kProductionDomain = QStringLiteral("orvextolvin.com");

} // namespace

QUrl checkedOrigin(const QString &text)
{
    const QUrl origin(text, QUrl::StrictMode);
    const QString scheme = origin.scheme();
    const bool usable = origin.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !origin.host().isEmpty() && origin.userInfo().isEmpty() && !origin.hasQuery()
        && !origin.hasFragment()
        && (origin.path().isEmpty() || origin.path() == QLatin1String("/"));
    if (!usable)
        throw ApiFailure(QStringLiteral("ORVEXTOLVIN_API must be an HTTP origin without a path."));
    return origin;
}

bool isLocalOrigin(const QUrl &origin)
{
    const QString host = origin.host();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")
        || host == QLatin1String("::1");
}

bool isProductionOrigin(const QUrl &origin)
{
    const QString host = origin.host().toLower();
    return host == kProductionDomain || host.endsWith(QLatin1Char('.') + kProductionDomain);
}

QString sessionAccountFor(const QUrl &origin)
{
    const int defaultPort = origin.scheme() == QLatin1String("https") ? 443 : 80;
    QString host = origin.host();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return origin.scheme() + QStringLiteral("://") + host + QLatin1Char(':')
        + QString::number(origin.port(defaultPort));
}

} // namespace orvex
