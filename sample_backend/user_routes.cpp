#include "sample_backend/user_routes.h"

#include "sample_backend/sample_accounts.h"

namespace orvex::sample {

void userRoute(SampleBackend &backend, SampleBackend::Method method, const QString &pattern,
    UserHandler handler)
{
    backend.route(method, pattern,
        [&accounts = SampleAccounts::of(backend), handler = std::move(handler)](
            const HttpRequest &request) {
            if (auto refusal = accounts.requireSession(request))
                return *refusal;
            return handler(request, *accounts.sessionUser(request));
        });
}

std::optional<qint64> queryNumber(
    const HttpRequest &request, const QString &key, qint64 fallback, qint64 min, qint64 max)
{
    const QUrlQuery query = request.query();
    if (!query.hasQueryItem(key))
        return fallback;
    bool ok = false;
    const qint64 value = query.queryItemValue(key).toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

HttpResponse badQuery(const QString &key)
{
    return HttpResponse::error(400, QStringLiteral("The value of \"%1\" is not valid.").arg(key),
        QStringLiteral("invalid_query"));
}

} // namespace orvex::sample
