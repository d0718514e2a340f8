#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_comparison.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexResearchApi;

enum class OrvexResearchComparisonStatus { idle, loading, loaded, failed };

// Two saved runs of the account side by side. Only the latest compare or reset counts: an answer
// that arrives after another call, or after `dispose`, changes nothing. No operation throws.
class ORVEX_APP_EXPORT OrvexResearchComparisonController : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<OrvexResearchComparison>(QString, QString)>;

    explicit OrvexResearchComparisonController(Fetch fetch, QObject *parent = nullptr);
    static std::unique_ptr<OrvexResearchComparisonController> fromApi(
        std::shared_ptr<OrvexResearchApi> research, QObject *parent = nullptr);

    // Done when the answer or the failure has been handled.
    QCoro::Task<> compare(QString leftRunId, QString rightRunId);
    void reset();
    void dispose();

    const std::optional<QString> &leftRunId() const { return _leftRunId; }
    const std::optional<OrvexResearchComparison> &comparison() const { return _comparison; }
    OrvexResearchComparisonStatus status() const { return _status; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }

signals:
    void changed();

private:
    void fail(const QString &message);
    void notify();

    Fetch _fetch;
    int _generation = 0;
    bool _disposed = false;
    std::optional<QString> _leftRunId;
    std::optional<OrvexResearchComparison> _comparison;
    OrvexResearchComparisonStatus _status = OrvexResearchComparisonStatus::idle;
    std::optional<QString> _errorMessage;
};

} // namespace orvex
