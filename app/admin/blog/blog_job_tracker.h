#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/models/blog.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvex {

// One started job followed until it settles: its status is asked again 4 s after each answer
// while it is pending, running or failed but retryable; a job or session the server no longer
// knows stops it for good.
class ORVEX_APP_EXPORT BlogJobTracker : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kPollInterval {4000};

    BlogJobTracker(OrvexApi &api, Clock &clock, qint64 jobId, QObject *parent = nullptr);

    qint64 jobId() const { return _jobId; }
    const std::optional<BlogJobStatus> &status() const { return _status; }
    const std::optional<QString> &pollError() const { return _pollError; }
    const std::optional<QString> &retryError() const { return _retryError; }
    bool retrying() const { return _retrying; }
    bool gone() const { return _gone; }
    bool polling() const { return _timer != nullptr; }

    // Told of every failure that may be the admin gate's denial.
    std::function<void(std::exception_ptr)> onFailure;
    // Whether a poll timer may start (never under the test binding unless a test allows it).
    std::function<bool()> timersAllowed;

    void refresh();
    // Asks first over `context`, then asks the server to retry the failed job.
    QCoro::Task<> retry(QPointer<QWidget> context);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> fetch(int generation);
    void schedule();

    QPointer<OrvexApi> _api;
    Clock &_clock;
    qint64 _jobId;
    std::optional<BlogJobStatus> _status;
    std::optional<QString> _pollError;
    std::optional<QString> _retryError;
    bool _retrying = false;
    bool _gone = false;
    std::unique_ptr<ClockTimer> _timer;
    int _generation = 0;
};

} // namespace orvex
