#pragma once

#include "app/app_export.h"
#include "app/research/history/orvex_research_history_rules.h"
#include "app/research/orvex_research_account_fingerprint.h"
#include "app/research/orvex_research_api.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
class OrvexResearchController;

// The runs saved on the signed-in account, a page of 20 at a time, newest first: filtered by
// ticker and status, with the newest runs merged on top, one selected run that the run
// controller follows, a pick of two runs to compare and the followed run's live state mirrored
// into its row. Answers are applied only under the load and account they started with; an
// account change forgets everything. No operation throws.
class ORVEX_APP_EXPORT OrvexResearchHistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    // `accountSource` announces sign-ins and sign-outs, told apart by `fingerprint`.
    OrvexResearchHistoryController(std::shared_ptr<OrvexResearchApi> research,
        OrvexResearchController &runController, OrvexApi &accountSource,
        std::function<QString()> fingerprint, QObject *parent = nullptr);
    ~OrvexResearchHistoryController() override;

    // Over the run controller's research client, following the account of `api`.
    static std::unique_ptr<OrvexResearchHistoryController> fromApi(
        OrvexApi &api, OrvexResearchController &runController, QObject *parent = nullptr);

    QCoro::Task<> loadInitial(bool autoSelectFirst = false);
    QCoro::Task<> loadMore();
    // How many runs were new to the list; 0 when nothing was read.
    QCoro::Task<int> refreshNewest();
    // A status choice (an OrvexResearchRunStatus, or null) and a ticker input (a text, or null);
    // see parseOrvexResearchHistoryQuery.
    QCoro::Task<> applyFilters(QVariant statusChoice, QVariant tickerInput);
    QCoro::Task<> clearFilters();
    // An empty id clears the selection; an id that is not a run id changes nothing.
    QCoro::Task<> selectRun(QString runId);
    // Picks or unpicks a run; a third pick drops the first. An id that is not a run id changes
    // nothing.
    void toggleCompareRun(const QString &runId);
    void clearCompareSelection();
    void syncFromRunView(const OrvexResearchRunView &run);
    void clearForAccountChange();
    void dispose();

    const OrvexResearchHistoryState &state() const { return _state; }
    const QList<OrvexResearchRunSummary> &runs() const { return _state.runs; }
    bool hasMore() const { return _state.hasMore(); }
    const OrvexResearchHistoryFilters &filters() const { return _filters; }
    const std::optional<QString> &filterNotice() const { return _filterNotice; }
    const std::optional<QString> &selectedRunId() const { return _selectedRunId; }
    std::optional<OrvexResearchRunSummary> selectedRunSummary() const;
    QStringList compareRunIds() const { return _comparePick; }
    bool hasLoaded() const { return _hasLoaded; }
    bool isLoading() const { return _isLoading; }
    bool isRefreshing() const { return _isRefreshing; }
    bool isLoadingMore() const { return _isLoadingMore; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &loadMoreError() const { return _loadMoreError; }
    bool isDisposed() const { return _disposed; }
    int loadGeneration() const { return _loadGeneration; }
    int accountGeneration() const { return _accountGeneration; }

Q_SIGNALS:
    void changed();

private:
    struct Tokens {
        int load = 0;
        int account = 0;
    };

    Tokens tokens() const { return {_loadGeneration, _accountGeneration}; }
    bool holds(const Tokens &started) const;
    void notify();
    void accountSourceChanged();
    void runControllerChanged();
    QCoro::Task<OrvexResearchRunHistoryPage> readPage(std::optional<QString> cursor);
    // After a failed read: a stale failure is dropped and an account change handed on; else
    // `busy` ends and the failure's text goes to `shown` when there is one.
    void settleFailure(const Tokens &started, std::exception_ptr failure, bool &busy,
        std::optional<QString> *shown);
    QCoro::Task<> replaceFilters(
        OrvexResearchHistoryFilters filters, std::optional<QString> notice);

    std::shared_ptr<OrvexResearchApi> _research;
    QPointer<OrvexResearchController> _runController;
    OrvexResearchAccountFingerprint _account;
    QMetaObject::Connection _accountWatch;
    QMetaObject::Connection _runWatch;

    int _loadGeneration = 0;
    int _accountGeneration = 0;
    OrvexResearchHistoryState _state;
    OrvexResearchHistoryFilters _filters;
    std::optional<QString> _filterNotice;
    std::optional<QString> _selectedRunId;
    QStringList _comparePick; // oldest pick first, at most two
    bool _hasLoaded = false;
    bool _isLoading = false;
    bool _isRefreshing = false;
    bool _isLoadingMore = false;
    std::optional<QString> _error;
    std::optional<QString> _loadMoreError;
    bool _disposed = false;
};

} // namespace orvex
