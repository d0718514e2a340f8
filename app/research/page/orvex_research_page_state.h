#pragma once

#include "app/app_export.h"
#include "app/research/builder/orvex_research_builder_controller.h"
#include "app/research/builder/orvex_research_submission_keeper.h"
#include "app/research/history/orvex_research_generation_availability.h"
#include "app/research/report/orvex_research_layers.h"
#include "app/shared/deep_link_targets.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvex {

class OrvexApi;
class OrvexResearchAssessmentController;
class OrvexResearchClient;
class OrvexResearchComparisonController;
class OrvexResearchController;
class OrvexResearchEvidenceLoader;
class OrvexResearchHistoryController;
class OrvexResearchLifecycleController;
class OrvexResearchSharesController;

// An evidence item a link asked to open, for the report view to show over the run.
struct OrvexResearchEvidenceRequest {
    QString runId;
    QString evidenceId;
    std::optional<QString> pointer;
    OrvexResearchInputMode inputMode = OrvexResearchInputMode::refresh;

    bool operator==(const OrvexResearchEvidenceRequest &) const = default;
};

// The research page's state: the research controllers it owns for its life, kept on the one
// selected run; the layer shown; the comparison pair; the builder; and whether the run
// controller may read live. It turns the page's link requests into that state. No operation
// throws; after `dispose` nothing changes any more.
class ORVEX_APP_EXPORT OrvexResearchPageState : public QObject {
    Q_OBJECT
public:
    // Shows the builder and gives the created run, or none when it was closed.
    using ShowBuilder = std::function<QCoro::Task<std::optional<OrvexResearchCreateResponse>>(
        OrvexResearchBuilderSetup setup)>;
    using ShowMessage = std::function<void(const QString &text)>;

    OrvexResearchPageState(
        OrvexApi &api, ShowBuilder showBuilder, ShowMessage showMessage, QObject *parent = nullptr);
    ~OrvexResearchPageState() override;

    // One request of a link; done when its last step is.
    QCoro::Task<> apply(OrvexResearchTarget target);
    // The builder for new research, or for a run started again from `clone`; one at a time.
    QCoro::Task<> openBuilder(
        std::optional<OrvexResearchCloneDraft> clone = {}, std::optional<QString> symbol = {});
    void compare(const QString &first, const QString &second);
    void backToResearch();
    void setSelectedLayer(OrvexResearchLayerSlug layer);
    // The page is the shell's current page; with the application in the foreground, the run
    // controller reads live.
    void setPageActive(bool active);
    void setAppActive(bool active);
    void dispose();

    // Resolved anew from the signed-in user each time.
    OrvexResearchGenerationAvailability generation() const;

    OrvexResearchController &run() const { return *_run; }
    OrvexResearchHistoryController &history() const { return *_history; }
    OrvexResearchLifecycleController &lifecycle() const { return *_lifecycle; }
    OrvexResearchSharesController &shares() const { return *_shares; }
    // Binds the share controller to the run the run controller follows; false without one.
    bool bindSharesToCurrentRun();
    OrvexResearchAssessmentController &assessment() const { return *_assessment; }
    // Kept on the selected run.
    OrvexResearchEvidenceLoader &evidence() const { return *_evidence; }
    OrvexResearchComparisonController &comparison() const { return *_comparison; }
    OrvexResearchLayerSlug selectedLayer() const { return _selectedLayer; }
    const std::optional<QString> &selectedRunId() const { return _selectedRunId; }
    bool comparing() const { return _comparePair.has_value(); }
    const std::optional<std::pair<QString, QString>> &comparePair() const { return _comparePair; }
    bool builderOpen() const { return _builderOpen; }
    const std::optional<OrvexResearchEvidenceRequest> &evidenceRequest() const
    {
        return _evidenceRequest;
    }
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    void selectRun(const QString &runId);
    void leaveComparison();
    void runChanged();
    void syncActive();
    // Shows the created run on its summary and puts it on top of the history.
    QCoro::Task<> showCreated(QString runId);

    OrvexApi &_api;
    ShowBuilder _showBuilder;
    ShowMessage _showMessage;
    std::unique_ptr<OrvexResearchController> _run;
    std::unique_ptr<OrvexResearchHistoryController> _history;
    std::unique_ptr<OrvexResearchLifecycleController> _lifecycle;
    std::unique_ptr<OrvexResearchSharesController> _shares;
    std::unique_ptr<OrvexResearchClient> _assessmentClient;
    std::unique_ptr<OrvexResearchAssessmentController> _assessment;
    std::unique_ptr<OrvexResearchEvidenceLoader> _evidence;
    std::unique_ptr<OrvexResearchComparisonController> _comparison;
    OrvexResearchSubmissionKeeper _keeper;
    OrvexResearchLayerSlug _selectedLayer = OrvexResearchLayerSlug::overview;
    std::optional<QString> _selectedRunId;
    std::optional<std::pair<QString, QString>> _comparePair;
    std::optional<OrvexResearchEvidenceRequest> _evidenceRequest;
    bool _builderOpen = false;
    bool _pageActive = false;
    bool _appActive = true;
    bool _disposed = false;
};

} // namespace orvex
