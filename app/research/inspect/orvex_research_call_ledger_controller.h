#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_call_record.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexResearchApi;

enum class OrvexResearchLedgerStatus { idle, loading, loaded, failed };

// The model calls of one run, a page of 50 at a time up to 20 pages, each call once in arrival
// order. Loading starts only when asked. An answer is applied only under the generation and run
// it started with; no operation throws.
class ORVEX_APP_EXPORT OrvexResearchCallLedgerController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kPageLimit = 20;

    // Reads one page: run id, cursor (none for the first page) and page size.
    using PageFetch = std::function<QCoro::Task<OrvexResearchCallPage>(
        QString runId, std::optional<QString> cursor, int limit)>;

    explicit OrvexResearchCallLedgerController(PageFetch fetch, QObject *parent = nullptr);
    // Over the client's call pages.
    static std::unique_ptr<OrvexResearchCallLedgerController> fromApi(
        std::shared_ptr<OrvexResearchApi> research, QObject *parent = nullptr);

    // Another run clears everything loaded; the same run changes nothing.
    void setRun(const std::optional<QString> &runId);
    void reset();
    QCoro::Task<> loadFirst();
    // Nothing while a page loads, without a next cursor, or once 20 pages are in.
    QCoro::Task<> loadMore();
    // Abandons the page being loaded: its answer is ignored, its request runs on.
    void cancel();
    void dispose();

    const std::optional<QString> &runId() const { return _runId; }
    const QList<OrvexResearchCallRecord> &calls() const { return _calls; }
    bool hasMore() const { return _nextCursor && !_nextCursor->isEmpty(); }
    bool reachedPageLimit() const { return _nextCursor && _pagesLoaded >= kPageLimit; }
    int pagesLoaded() const { return _pagesLoaded; }
    OrvexResearchLedgerStatus status() const { return _status; }
    const std::optional<QString> &error() const { return _error; }

signals:
    void changed();

private:
    QCoro::Task<> loadPage(std::optional<QString> cursor);
    void clearLoaded();
    void notify();

    PageFetch _fetch;
    std::optional<QString> _runId;
    int _generation = 0;
    bool _disposed = false;
    QList<OrvexResearchCallRecord> _calls;
    QSet<QString> _callIds;
    std::optional<QString> _nextCursor;
    int _pagesLoaded = 0;
    OrvexResearchLedgerStatus _status = OrvexResearchLedgerStatus::idle;
    std::optional<QString> _error;
};

} // namespace orvex
