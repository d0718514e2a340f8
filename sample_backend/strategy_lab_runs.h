#pragma once

#include "sample_backend/http_types.h"
#include "sample_backend/per_user.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <boost/json.hpp>

#include <chrono>
#include <optional>

namespace orvex::sample {

class SampleBackend;

struct SampleStrategyRun {
    QString id;
    QString prompt;
    // "awaiting_confirmation", "refused", "queued", "cancelled", "failed"; a confirmed run moves
    // on with the clock (see statusAt).
    QString status;
    QDateTime createdAt;
    std::optional<QDateTime> confirmedAt;
    boost::json::object spec;
    QString echo;
    std::optional<QString> errorMessage;
    // A trading plan asked for at this moment; ready some seconds later.
    std::optional<QDateTime> planRequestedAt;
    // How the plan asked for ends: none succeeds, else it fails, retryable or not.
    std::optional<bool> planFailureRetryable = std::nullopt;
    // The name the trades download offers, when not the usual one.
    QString tradesFileName = {};
};

// Each user's strategy-lab runs, newest last. A confirmed run waits in the queue for two
// seconds, then works through 30 items at one a second and succeeds.
class SampleStrategyLab : public QObject {
    Q_OBJECT
public:
    static constexpr int kWorkItems = 30;
    static constexpr int kQueuedSeconds = 2;
    static constexpr int kPlanSeconds = 5;

    static SampleStrategyLab &of(SampleBackend &backend);

    QDateTime now() const;
    QList<SampleStrategyRun> &runs(const QString &userId) { return _runs[userId]; }
    SampleStrategyRun *run(const QString &userId, const QString &runId);
    SampleStrategyRun &add(const QString &userId, SampleStrategyRun run);
    QString nextId();

    // The status at now(), a confirmed run's progress included.
    QString statusAt(const SampleStrategyRun &run) const;
    boost::json::object runJson(const SampleStrategyRun &run) const;
    // Whether another run of the user is queued or running.
    bool hasActiveRun(const QString &userId) const;

    // The next confirm, cancel or run-closest answers with this refusal instead (tests ask for
    // 409, 422 or the "csrf" code).
    void refuseNextCommand(HttpResponse refusal) { _nextRefusal = std::move(refusal); }
    std::optional<HttpResponse> takeRefusal();

    // Plans asked for from now on fail, retryable or not; none lets them succeed.
    void setPlanFailure(std::optional<bool> retryable) { _planFailure = retryable; }
    std::optional<bool> planFailure() const { return _planFailure; }
    // Off: the page answers 404, as a server without the lab does.
    void setOffered(bool offered) { _offered = offered; }
    bool offered() const { return _offered; }

    // How long a compile answer takes (a few seconds; tests shorten it).
    std::chrono::milliseconds compileTime() const { return _compileTime; }
    void setCompileTime(std::chrono::milliseconds time) { _compileTime = time; }

private:
    explicit SampleStrategyLab(SampleBackend &backend);
    int secondsSinceConfirm(const SampleStrategyRun &run) const;

    SampleBackend &_backend;
    mutable PerUser<QList<SampleStrategyRun>> _runs;
    int _lastId = 0;
    std::optional<HttpResponse> _nextRefusal;
    std::chrono::milliseconds _compileTime {3000};
    std::optional<bool> _planFailure;
    bool _offered = true;
};

// The compile answer for a prompt: supported with a spec for prompts the lab can map, refused
// with the closest supported prompt and spec for options, intraday data or leverage.
struct SampleCompile {
    bool supported;
    boost::json::object spec;
    QString echo;
    QString refusalReason;
    QString closestPrompt;
};
SampleCompile sampleStrategyCompile(const QString &prompt);

// The back-test report of a succeeded run: ten years of daily equity for the strategy and two
// benchmarks, the last two years held out.
boost::json::object sampleStrategyReport(const SampleStrategyRun &run, const QDateTime &finishedAt);
// The trades of a succeeded run as CSV text (every sample run trades the same).
QByteArray sampleStrategyTrades();
// The plan state of a run at `now`.
boost::json::object sampleStrategyPlanState(const SampleStrategyRun &run, const QDateTime &now);

// Every route under "/api/v1/strategy-lab".
void installStrategyLabRoutes(SampleBackend &backend);

} // namespace orvex::sample
