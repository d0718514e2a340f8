#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_item.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexResearchApi;

enum class OrvexResearchEvidenceLoadStatus {
    loading,
    loaded,
    invalidId,
    notFound,
    forbidden,
    signedOut,
    foreignRun,
    unsupportedVersion,
    unavailable,
};

// The status as views key it: "loading", "invalidId", ...
ORVEX_APP_EXPORT QString orvexResearchEvidenceLoadStatusName(
    OrvexResearchEvidenceLoadStatus status);

// Where one evidence item stands; the item is held for loaded and unsupportedVersion only.
// Items are shared, not copied: a snapshot may be large and views read it on every rebuild.
struct OrvexResearchEvidenceLoad {
    OrvexResearchEvidenceLoadStatus status = OrvexResearchEvidenceLoadStatus::loading;
    std::shared_ptr<const OrvexResearchEvidenceResult> result;
};

// The frozen evidence items of one run, fetched one by one and kept until the run changes.
// Binding another run empties the cache, and answers for the old run are dropped. No operation
// throws; after `dispose` nothing is announced any more.
class ORVEX_APP_EXPORT OrvexResearchEvidenceLoader : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<OrvexResearchEvidenceResult>(
        QString runId, QString evidenceId)>;

    explicit OrvexResearchEvidenceLoader(Fetch fetch, QObject *parent = nullptr);
    // A loader over `research`'s evidence request; the loader keeps `research` alive.
    static std::unique_ptr<OrvexResearchEvidenceLoader> fromApi(
        std::shared_ptr<OrvexResearchApi> research, QObject *parent = nullptr);

    void setRun(const std::optional<QString> &runId);
    const std::optional<QString> &runId() const { return _runId; }
    // The entry of the trimmed id, if any.
    std::optional<OrvexResearchEvidenceLoad> loadFor(const QString &evidenceId) const;
    // The item's entry once settled: a loading or loaded entry is returned as it is unless
    // `retry`; an invalid id or a missing run sends nothing.
    QCoro::Task<OrvexResearchEvidenceLoad> load(QString evidenceId, bool retry = false);
    void dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    void store(const QString &id, OrvexResearchEvidenceLoad entry);

    Fetch _fetch;
    std::optional<QString> _runId;
    quint64 _generation = 0;
    bool _disposed = false;
    QHash<QString, OrvexResearchEvidenceLoad> _entries;
};

} // namespace orvex
