// The research client's share-link operations.
#include "app/core/api_path.h"
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_validation.h"

#include <algorithm>

namespace orvex {

namespace {

// The same path serves the listing with GET and the creation with POST; apiPath puts the run id in
// place of the braces.
constexpr QStringView kSharesPath = u"/api/v1/orvex-research/runs/{}/shares";

QStringList trimmedLayerNames(const QStringList &layers)
{
    // Order and duplicates are kept; only blank names go, so " a ", "" and "b" become "a" and "b".
    QStringList names;
    for (const QString &layer : layers) {
        if (QString name = layer.trimmed(); !name.isEmpty())
            names.append(name);
    }
    return names;
}

QString checkedProjectionHash(const QString &hash)
{
    const QString trimmed = hash.trimmed();
    // Uppercase hex is refused, not converted. Surrounding blanks are tolerated, and the trimmed
    // hash is what gets sent, while the error carries the text as it was given.
    const bool valid = trimmed.size() == 64
        && std::all_of(trimmed.begin(), trimmed.end(),
            [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
    if (!valid)
        throw OrvexResearchArgumentError(
            QStringLiteral("Must be a 64-character lowercase hex SHA-256 hash."),
            QStringLiteral("expectedProjectionHash"), hash);
    return trimmed;
}

} // namespace

QCoro::Task<QList<OrvexResearchShareRecord>> OrvexResearchClient::listShares(QString runId)
{
    // The arguments are taken by value, so the coroutine owns them across its suspensions. The id
    // is checked before a path is built from it.
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    QString path = apiPath(kSharesPath, {runId});
    co_return orvexResearchShareRecords(co_await requestJson(HttpMethod::Get, path));
}

QCoro::Task<OrvexResearchSharePreview> OrvexResearchClient::previewShare(
    QString runId, QStringList layers)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    QString path = apiPath(u"/api/v1/orvex-research/runs/{}/share/preview", {runId});
    const QStringList names = trimmedLayerNames(layers);
    QueryItems query;
    // With no names left the parameter is omitted altogether, whereas createShare sends an empty
    // array in that case.
    if (!names.isEmpty())
        query.append({QStringLiteral("layers"), names.join(u',')});
    co_return OrvexResearchSharePreview::fromJson(
        co_await requestJson(HttpMethod::Get, path, std::move(query)));
}

QCoro::Task<OrvexResearchShareCreated> OrvexResearchClient::createShare(
    QString runId, QString expectedProjectionHash, QStringList layers)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    // Throws before any request is made, and classifyOrvexResearchShareFailure relies on that type
    // of error to report that nothing was sent.
    const QString hash = checkedProjectionHash(expectedProjectionHash);
    boost::json::array names;
    for (const QString &name : trimmedLayerNames(layers))
        names.emplace_back(json::toStdString(name));
    // The expected hash travels with the layers, so the server can compare it with the view it is
    // about to publish and refuse a changed one.
    const boost::json::object body {
        {"layers", std::move(names)}, {"expected_projection_hash", json::toStdString(hash)}};
    QString path = apiPath(kSharesPath, {runId});
    QString rawBody = QString::fromStdString(boost::json::serialize(body));
    QueryItems noQuery;
    co_return OrvexResearchShareCreated::fromJson(
        co_await requestJson(HttpMethod::Post, path, std::move(noQuery), std::move(rawBody)));
}

QCoro::Task<OrvexResearchShareRecord> OrvexResearchClient::revokeShare(
    QString runId, QString shareId)
{
    validateOrvexResearchUuid(runId, QStringLiteral("runId"));
    // Both ids become path segments, so both are checked before the path is built.
    validateOrvexResearchUuid(shareId, QStringLiteral("shareId"));
    QString path = apiPath(u"/api/v1/orvex-research/runs/{}/shares/{}/revoke", {runId, shareId});
    // The request carries no data, but its body is still a valid JSON object.
    QString rawBody = QStringLiteral("{}");
    QueryItems noQuery;
    co_return OrvexResearchShareRecord::fromJson(
        co_await requestJson(HttpMethod::Post, path, std::move(noQuery), std::move(rawBody)));
}

} // namespace orvex
