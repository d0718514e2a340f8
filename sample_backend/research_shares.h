#pragma once

#include "sample_backend/http_types.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

class SampleBackend;
struct SampleResearchRun;

// One public link: a frozen projection of a run served read-only at `path`.
struct SampleResearchShare {
    QString id;
    QString runId;
    QStringList layers; // sorted
    QString projectionHash;
    boost::json::object projection;
    QString path;
    QDateTime evidenceCutoff;
    QDateTime createdAt;
    std::optional<QDateTime> revokedAt;

    bool active() const { return !revokedAt.has_value(); }
};

// What a test asks of the share routes; each fault is used up once it acts.
struct SampleResearchShareFaults {
    // The next publish makes the link and answers 503 as if it had failed.
    bool failNextPublish = false;
    // The next revoke revokes the link and answers 503.
    bool failNextRevoke = false;
    // The next preview says it applied these layers, whatever was asked.
    std::optional<QStringList> nextPreviewLayers;
    // The next revoke changes nothing and answers the link as it is, still active.
    bool ignoreNextRevoke = false;
};

// The research service's public links of runs. A run's projection is the final report, an
// evidence-quality summary, the coverage of each frozen evidence item, the optional layers asked
// for and the counts of what stays private; its hash is what publishing must name.
class SampleResearchShares : public QObject {
    Q_OBJECT
public:
    static constexpr int kActiveLimit = 5;

    static SampleResearchShares &of(SampleBackend &backend);

    SampleResearchShareFaults &faults() { return _faults; }
    // The run's report changed (a new check, a revised summary): its projections hash anew.
    void reviseRun(const QString &runId) { ++_revisions[runId]; }

    // Layer names sorted without repeats; nothing when one is not an optional layer.
    static std::optional<QStringList> layersFrom(const QStringList &names);
    static bool shareable(const SampleResearchRun &run);
    // The projection of `run` with `layers` and its hash.
    std::pair<boost::json::object, QString> project(
        const SampleResearchRun &run, const QStringList &layers) const;

    HttpResponse preview(const SampleResearchRun &run, const QStringList &layers);
    HttpResponse create(const SampleResearchRun &run, const boost::json::value *body);
    HttpResponse revoke(const SampleResearchRun &run, const QString &shareId);
    // The run's links, newest first.
    QList<const SampleResearchShare *> sharesOf(const QString &runId) const;
    // The link served at `path`, when it is still active.
    const SampleResearchShare *activeAt(const QString &path) const;

    static boost::json::object recordJson(const SampleResearchShare &share);

private:
    explicit SampleResearchShares(SampleBackend &backend);

    SampleBackend &_backend;
    QList<SampleResearchShare> _shares; // oldest first
    QHash<QString, int> _revisions;
    SampleResearchShareFaults _faults;
};

} // namespace orvex::sample
