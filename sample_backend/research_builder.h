#pragma once

#include "sample_backend/research_catalog.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

class SampleBackend;
struct HttpResponse;

// What a test asks of the builder routes. Each fault acts on the next request it names and is
// used up.
struct SampleResearchBuilderFaults {
    // The next create or clone makes its run and then closes the connection unanswered.
    bool dropCreateAnswer = false;
    // The next create or clone is refused with this status (503, 422, 403) and reason.
    int createStatus = 0;
    QString createReason;
    // The next preparation create is refused with this status (503, 422, 409).
    int preparationStatus = 0;
    // The next preparation job names another configuration than the one asked for.
    bool preparationWrongBinding = false;
};

// One evidence preparation of an account.
struct SampleResearchPreparation {
    QString id;
    QString userId;
    QString symbol;
    QString configHash;
    QString planHash;
    QString status = QStringLiteral("running");
    QString outcome = QStringLiteral("succeeded"); // what it ends in
    int polls = 0;
};

// The run builder's side of the research service: catalog switches, preflight revisions signed
// with a secret of this backend, keyed run creation (never more than one run per key), and
// evidence preparations.
class SampleResearchBuilder : public QObject {
    Q_OBJECT
public:
    static SampleResearchBuilder &of(SampleBackend &backend);

    SampleResearchCatalogState &catalog() { return _catalog; }
    SampleResearchBuilderFaults &faults() { return _faults; }
    // Preparations of `symbol` end in `status` ("blocked", "failed") instead of succeeding.
    void setPreparationOutcome(const QString &symbol, const QString &status)
    {
        _outcomes.insert(symbol, status);
    }
    // Polls a preparation runs for before it ends.
    static constexpr int kPreparationPolls = 3;
    // Seconds a preflight revision authorises a run.
    static constexpr qint64 kRevisionSeconds = 300;

    HttpResponse preflight(const QString &userId, const boost::json::value *body);
    // Create (no `sourceRunId`) or clone; `drop` is set when the answer must not be sent.
    HttpResponse create(const QString &userId, const QString &key, const boost::json::value *body,
        const std::optional<QString> &sourceRunId, bool &drop);
    // How many runs requests with `key` made.
    int runsForKey(const QString &key) const { return _runsPerKey.value(key); }

    HttpResponse createPreparation(
        const QString &userId, const QString &key, const boost::json::value *body);
    HttpResponse getPreparation(const QString &userId, const QString &id);
    HttpResponse cancelPreparation(const QString &userId, const QString &id);

private:
    explicit SampleResearchBuilder(QObject *parent);
    QDateTime now() const;
    QString signRevision(const QString &userId, const QString &configHash) const;
    // Nothing when `revision` authorises `configHash` for `userId` now; else the refusal.
    std::optional<HttpResponse> checkRevision(
        const QString &userId, const QString &configHash, const QString &revision) const;
    bool prepared(const QString &userId, const QString &configHash) const
    {
        return _prepared.contains(userId + u'/' + configHash);
    }
    SampleResearchPreparation *preparationOf(const QString &userId, const QString &id);

    // A keyed request seen before: its body and its first answer.
    struct KeyedAnswer {
        QByteArray bodyHash;
        int status = 0;
        QByteArray body;
        QString preparationId;
    };
    // The earlier answer of `key` (replayed, or 409 for another body); nothing when it is new.
    std::optional<HttpResponse> replay(const QString &scopedKey, const QByteArray &bodyHash);

    SampleBackend &_backend;
    QByteArray _secret;
    SampleResearchCatalogState _catalog;
    SampleResearchBuilderFaults _faults;
    QHash<QString, QString> _outcomes;
    QHash<QString, KeyedAnswer> _keyed; // by user and key
    QHash<QString, int> _runsPerKey;
    QHash<QString, SampleResearchPreparation> _preparations;
    QSet<QString> _prepared; // user/config hash
    int _createdPreparations = 0;
};

// 1 to 200 visible ASCII characters.
bool isSampleIdempotencyKey(const QString &key);

} // namespace orvex::sample
