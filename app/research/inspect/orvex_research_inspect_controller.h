#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_call_ledger_controller.h"
#include "app/research/inspect/orvex_research_diagnostics.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexResearchApi;

enum class OrvexResearchInspectStatus { idle, loading, loaded, failed };

// The diagnostics of one run and that run's call ledger. A reload keeps the report on screen
// until its answer arrives, and a failed reload keeps it under the error. An answer is applied
// only under the generation and run it started with; no operation throws.
class ORVEX_APP_EXPORT OrvexResearchInspectController : public QObject {
    Q_OBJECT
public:
    using DiagnosticsFetch = std::function<QCoro::Task<OrvexResearchDiagnosticsReport>(QString)>;

    OrvexResearchInspectController(DiagnosticsFetch fetch,
        std::unique_ptr<OrvexResearchCallLedgerController> callLedger, QObject *parent = nullptr);
    ~OrvexResearchInspectController() override;
    // Diagnostics and call pages both from `research`.
    static std::unique_ptr<OrvexResearchInspectController> fromApi(
        std::shared_ptr<OrvexResearchApi> research, QObject *parent = nullptr);

    // Another run clears the diagnostics and the ledger; the same run changes nothing.
    void setRun(const std::optional<QString> &runId);
    void reset();
    QCoro::Task<> load();
    void dispose();

    const std::optional<QString> &runId() const { return _runId; }
    OrvexResearchInspectStatus status() const { return _status; }
    const std::optional<OrvexResearchDiagnosticsReport> &report() const { return _report; }
    const std::optional<QString> &error() const { return _error; }
    OrvexResearchCallLedgerController &callLedger() const { return *_callLedger; }

signals:
    void changed();

private:
    void fail(const QString &error);
    void notify();

    DiagnosticsFetch _fetch;
    std::unique_ptr<OrvexResearchCallLedgerController> _callLedger;
    std::optional<QString> _runId;
    int _generation = 0;
    bool _disposed = false;
    std::optional<OrvexResearchDiagnosticsReport> _report;
    OrvexResearchInspectStatus _status = OrvexResearchInspectStatus::idle;
    std::optional<QString> _error;
};

} // namespace orvex
