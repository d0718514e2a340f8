#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_artifact_ids.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

// What the run controller knows of the run it follows, as one immutable value. Only the
// reducer functions (orvex_research_reducer.h) make new states.
namespace orvex {

enum class OrvexResearchConnectionMode { idle, connecting, live, reconnecting, polling, signedOut };
// "idle", "connecting", "live", "reconnecting", "polling", "signed-out".
ORVEX_APP_EXPORT std::string_view connectionModeText(OrvexResearchConnectionMode mode);

// `open`: a frame arrived on the stream; `error`: the stream failed, ended, sent garbage or
// reported itself unavailable.
enum class OrvexResearchConnectionChange { open, error };

// Which reads are owed.
struct ORVEX_APP_EXPORT OrvexResearchPendingFlags {
    bool snapshot = false;
    bool stages = false;

    bool operator==(const OrvexResearchPendingFlags &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchQueuedArtifact {
    QString artifactId;
    std::optional<OrvexResearchNodeKey> nodeKey;
    std::optional<QString> nodeKeyText; // as sent

    bool operator==(const OrvexResearchQueuedArtifact &) const = default;
};

// What the controller is to fetch next.
struct ORVEX_APP_EXPORT OrvexResearchPendingWork {
    bool snapshot = false;
    bool stages = false;
    QList<OrvexResearchQueuedArtifact> artifacts;

    bool isEmpty() const { return !snapshot && !stages && artifacts.isEmpty(); }
    bool operator==(const OrvexResearchPendingWork &) const = default;
};
ORVEX_APP_EXPORT size_t qHash(const OrvexResearchPendingWork &work, size_t seed = 0);

// Stages are shared between states; a frame that patches one stage replaces only that one.
using OrvexResearchStageList = QList<std::shared_ptr<const OrvexResearchStageView>>;
ORVEX_APP_EXPORT OrvexResearchStageList sharedStages(const QList<OrvexResearchStageView> &stages);

class ORVEX_APP_EXPORT OrvexResearchObservationState {
public:
    struct Fields {
        QString runId;
        // Raised at every restart; inputs that started under another epoch are dropped.
        qint64 epoch = 0;
        qint64 generation = 1; // the server's run generation followed
        qint64 cursor = 0; // sequence of the last event applied
        std::shared_ptr<const OrvexResearchRunView> run;
        OrvexResearchStageList stages;
        OrvexResearchPendingFlags pending;
        QList<OrvexResearchQueuedArtifact> fetchQueue;
        OrvexResearchArtifactIds seenArtifacts; // every id ever queued or already held
        OrvexResearchConnectionMode connection = OrvexResearchConnectionMode::idle;
        qint64 failures = 0; // consecutive stream failures since the last frame
    };

    // What copyWith changes; whatever is left unset stays. The run id never changes.
    struct Changes {
        std::optional<OrvexResearchConnectionMode> connection;
        std::optional<qint64> cursor;
        std::optional<qint64> epoch;
        std::optional<qint64> failures;
        std::optional<QList<OrvexResearchQueuedArtifact>> fetchQueue;
        std::optional<qint64> generation;
        std::optional<OrvexResearchPendingFlags> pending;
        std::shared_ptr<const OrvexResearchRunView> run;
        std::optional<OrvexResearchArtifactIds> seenArtifacts;
        std::optional<OrvexResearchStageList> stages;
    };

    explicit OrvexResearchObservationState(Fields fields);

    OrvexResearchObservationState copyWith(Changes changes) const;

    const QString &runId() const { return m.runId; }
    qint64 epoch() const { return m.epoch; }
    qint64 generation() const { return m.generation; }
    qint64 cursor() const { return m.cursor; }
    const OrvexResearchRunView &run() const { return *m.run; }
    const std::shared_ptr<const OrvexResearchRunView> &sharedRun() const { return m.run; }
    const OrvexResearchStageList &stages() const { return m.stages; }
    const OrvexResearchPendingFlags &pending() const { return m.pending; }
    const QList<OrvexResearchQueuedArtifact> &fetchQueue() const { return m.fetchQueue; }
    const OrvexResearchArtifactIds &seenArtifacts() const { return m.seenArtifacts; }
    OrvexResearchConnectionMode connection() const { return m.connection; }
    qint64 failures() const { return m.failures; }

    // The run has succeeded, failed, been canceled or expired.
    bool isTerminal() const;
    // From the run's creation to its completion, else (when it has ended) its last update, else
    // `now`; never negative.
    std::chrono::milliseconds elapsedTime(const QDateTime &now) const;

private:
    Fields m;
};

} // namespace orvex
