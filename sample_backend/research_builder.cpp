/*
 * Answers the preflight, create and clone requests of the research service. A preflight judges a
 * configuration and, when it can run, signs a revision over the account, the configuration hash,
 * both catalog revisions and the time. A create or clone brings that revision back; it is checked,
 * the configuration is judged again, and only then does SampleResearchRuns start a run. The answer
 * is stored under account and key, so repeating the request returns it without a second run. All
 * of this state sits in one builder per backend, reached through of().
 */
#include "sample_backend/research_builder.h"

#include "sample_backend/http_types.h"
#include "sample_backend/research_preflight.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_backend.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace orvex::sample {

namespace {

// A missing revision (422) and one that no longer holds (409) share this code, so a client can
// answer both with a new preflight.
HttpResponse preflightRequired(int status, const QString &sentence)
{
    return HttpResponse::error(status, sentence, QStringLiteral("preflight_required"));
}

// The sample refusal of a forced fault: its code follows the status.
HttpResponse forcedRefusal(int status, const QString &reason)
{
    // Any status without a branch of its own, 422 among them, ends as invalid_configuration.
    const QString code = status == 503 ? QStringLiteral("submission_unavailable")
        : status == 409                ? QStringLiteral("preflight_required")
        : status == 403                ? QStringLiteral("quota_unavailable")
                                       : QStringLiteral("invalid_configuration");
    HttpResponse answer = HttpResponse::error(
        status, QStringLiteral("The research service refused this request."), code);
    // The reason is added by parsing the finished error body and writing it again; as_object()
    // throws if that body is not a JSON object.
    if (!reason.isEmpty()) {
        auto body = boost::json::parse(answer.body.toStdString()).as_object();
        body["reason"] = reason.toStdString();
        answer.body = QByteArray::fromStdString(boost::json::serialize(body));
    }
    return answer;
}

// The scope is the source run of a clone, or empty for a plain create, so the same configuration
// cloned from two runs gives two hashes. Fields are serialized in the order they arrived, so
// reordering them also makes another request.
QByteArray bodyHashOf(const QString &scope, const boost::json::object &body)
{
    return QCryptographicHash::hash(
        scope.toUtf8() + '\n' + QByteArray::fromStdString(boost::json::serialize(body)),
        QCryptographicHash::Sha256);
}

} // namespace

bool isSampleIdempotencyKey(const QString &key)
{
    // The size counts UTF-16 units, which equals characters here because the range below admits
    // ASCII only; a space (0x20) is refused.
    if (key.isEmpty() || key.size() > 200)
        return false;
    return std::all_of(
        key.begin(), key.end(), [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7e; });
}

// The cast is unchecked: the parent must be a SampleBackend, which of() guarantees.
SampleResearchBuilder::SampleResearchBuilder(QObject *parent)
    : QObject(parent), _backend(*static_cast<SampleBackend *>(parent))
{
    // A secret of this backend alone: revisions are worthless elsewhere.
    _secret.resize(32);
    // The 32 bytes are filled as eight 32-bit words; a size that is not a multiple of 4 would
    // leave its last bytes unfilled.
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(_secret.data()), _secret.size() / 4);
}

// The builder is a direct child of the backend, which therefore owns and deletes it; the first
// call creates it.
SampleResearchBuilder &SampleResearchBuilder::of(SampleBackend &backend)
{
    if (auto *builder
        = backend.findChild<SampleResearchBuilder *>(QString(), Qt::FindDirectChildrenOnly))
        return *builder;
    return *new SampleResearchBuilder(&backend);
}

// Revisions age by the clock of the runs, not by the system clock directly.
QDateTime SampleResearchBuilder::now() const
{
    return SampleResearchRuns::of(_backend).now();
}

// The result is the base64url payload, a dot and the hex HMAC. Neither alphabet contains a dot, so
// checkRevision can split on it.
QString SampleResearchBuilder::signRevision(const QString &userId, const QString &configHash) const
{
    const QByteArray payload
        = QStringLiteral("%1|%2|%3|%4|%5")
              .arg(userId, configHash, _catalog.catalogRevisionText(), _catalog.priceRevisionText())
              .arg(now().toSecsSinceEpoch())
              .toUtf8();
    const QByteArray signature
        = QMessageAuthenticationCode::hash(payload, _secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(
        payload.toBase64(QByteArray::Base64UrlEncoding) + '.' + signature.toHex());
}

std::optional<HttpResponse> SampleResearchBuilder::checkRevision(
    const QString &userId, const QString &configHash, const QString &revision) const
{
    if (revision.isEmpty())
        return preflightRequired(422, QStringLiteral("Check the price of this research first."));
    const QStringList parts = revision.split(u'.');
    // Text without exactly one dot leaves the payload empty, and the size test in signedHere then
    // refuses it.
    const QByteArray payload = parts.size() == 2
        ? QByteArray::fromBase64(parts[0].toLatin1(), QByteArray::Base64UrlEncoding)
        : QByteArray();
    const QByteArray expected
        = QMessageAuthenticationCode::hash(payload, _secret, QCryptographicHash::Sha256).toHex();
    const QStringList fields = QString::fromUtf8(payload).split(u'|');
    const bool signedHere = parts.size() == 2 && parts[1].toLatin1() == expected;
    // Exactly five fields are required, so an account id containing the separator would never
    // pass. A change of either catalog revision ends every revision signed before it.
    const bool current = signedHere && fields.size() == 5 && fields[0] == userId
        && fields[1] == configHash && fields[2] == _catalog.catalogRevisionText()
        && fields[3] == _catalog.priceRevisionText();
    // Signed at second 1000, a revision still holds at 1300 (age 300) and is refused at 1301. A
    // negative age, from a clock set back, is refused too.
    const qint64 age = now().toSecsSinceEpoch() - fields.value(4).toLongLong();
    if (!current || age < 0 || age > kRevisionSeconds)
        return preflightRequired(
            409, QStringLiteral("The price of this research changed. Check it again."));
    return std::nullopt;
}

HttpResponse SampleResearchBuilder::preflight(const QString &userId, const boost::json::value *body)
{
    if (!body || !body->is_object())
        return HttpResponse::error(400, QStringLiteral("Send the research configuration."),
            QStringLiteral("invalid_configuration"));
    SampleResearchVerdict verdict = sampleResearchVerdict(_catalog, body->get_object(),
        prepared(userId, sampleResearchConfigHash(body->get_object())));
    if (!verdict.ready) {
        verdict.preview["error"] = "This research cannot run as configured.";
        return HttpResponse::json(verdict.preview, 422);
    }
    // Only a configuration that can run gets a revision; the 422 above carries the preview without
    // one.
    verdict.preview["preflight_revision"] = signRevision(userId, verdict.configHash).toStdString();
    return HttpResponse::json(verdict.preview);
}

std::optional<HttpResponse> SampleResearchBuilder::replay(
    const QString &scopedKey, const QByteArray &bodyHash)
{
    const auto seen = _keyed.constFind(scopedKey);
    if (seen == _keyed.cend())
        return std::nullopt;
    // The same key with another body is a conflict rather than a new run, and the stored answer
    // stays as it was.
    if (seen->bodyHash != bodyHash)
        return HttpResponse::error(409, QStringLiteral("This key was used for another request."),
            QStringLiteral("idempotency_conflict"));
    HttpResponse answer;
    answer.status = seen->status;
    answer.body = seen->body;
    return answer;
}

HttpResponse SampleResearchBuilder::create(const QString &userId, const QString &key,
    const boost::json::value *body, const std::optional<QString> &sourceRunId, bool &drop)
{
    drop = false;
    if (!isSampleIdempotencyKey(key))
        return HttpResponse::error(400,
            QStringLiteral("An Idempotency-Key of 1 to 200 visible characters is required."),
            QStringLiteral("invalid_command"));
    if (!body || !body->is_object())
        return HttpResponse::error(400, QStringLiteral("Send the research configuration."),
            QStringLiteral("invalid_configuration"));
    // The fault is used up before the key is looked up, so nothing is stored and the same key can
    // be sent again.
    if (const int status = std::exchange(_faults.createStatus, 0))
        return forcedRefusal(status, std::exchange(_faults.createReason, {}));
    const boost::json::object &config = body->get_object();
    const QString scopedKey = userId + u'/' + key;
    // Looking for an earlier answer comes before the revision check, so a retry still gets its run
    // after the revision has expired.
    if (auto earlier = replay(scopedKey, bodyHashOf(sourceRunId.value_or(QString()), config))) {
        drop = std::exchange(_faults.dropCreateAnswer, false);
        return *earlier;
    }
    // A revision that is not a string counts as missing and gives 422, not 409.
    const auto *revision = config.if_contains("preflight_revision");
    const QString configHash = sampleResearchConfigHash(config);
    if (auto refusal = checkRevision(userId, configHash,
            revision && revision->is_string()
                ? QString::fromStdString(std::string(revision->get_string()))
                : QString()))
        return *refusal;
    // A valid revision does not start a run by itself: the verdict is taken anew from the present
    // catalog and preparations.
    SampleResearchVerdict verdict
        = sampleResearchVerdict(_catalog, config, prepared(userId, configHash));
    if (!verdict.ready) {
        verdict.preview["error"] = "This research cannot run as configured.";
        verdict.preview["code"] = "invalid_configuration";
        return HttpResponse::json(verdict.preview, 422);
    }
    const QString runId = SampleResearchRuns::of(_backend).startRun(userId, verdict.symbol);
    // Counted by the bare key, so two accounts using the same key add to one count, while stored
    // answers are kept per account.
    ++_runsPerKey[key];
    const auto *inputMode = config.if_contains("input_mode");
    boost::json::object created {{"run_id", runId.toStdString()},
        {"input_mode", inputMode && inputMode->is_string() ? *inputMode : "refresh"},
        {"config_hash", configHash.toStdString()},
        {"url", QStringLiteral("/research/runs/%1").arg(runId).toStdString()},
        {"effective_budget", verdict.preview.at("budget").at("effective_cap_micro_usd")},
        {"budget_unlimited", false}};
    if (sourceRunId)
        created["parent_run_id"] = sourceRunId->toStdString();
    const HttpResponse answer = HttpResponse::json(created, 201);
    // Only a created run is stored; every refusal above leaves the key free for another try.
    // Storing before the answer can be dropped is what lets a retry find the run.
    _keyed.insert(scopedKey,
        {bodyHashOf(sourceRunId.value_or(QString()), config), answer.status, answer.body, {}});
    drop = std::exchange(_faults.dropCreateAnswer, false);
    return answer;
}

} // namespace orvex::sample

#include "moc_research_builder.cpp"
