#pragma once

#include "app/app_export.h"
#include "app/ask/ask_call.h"

#include <QList>
#include <QObject>

#include <exception>
#include <optional>

namespace orvex {

// What a thread view draws of the live answer; the default describes an idle thread.
struct AskThreadSnapshot {
    std::optional<AskEngine> engine;
    QString text;
    bool streaming = false;
    std::optional<AskStatus> status;
    AskPersistence persistence = AskPersistence::notSaved;
    // One entry per tool and symbol set.
    QList<AskToolUse> toolEvents;
    QList<AskEvidence> evidence;
    std::optional<QString> thinking;
    std::exception_ptr error;
    std::optional<AskResult> result;
};

// Turns one running Ask into snapshots. A replaced, stopped or disposed call can no longer
// touch the snapshot, and no failure of a call leaves the controller: it becomes the snapshot's
// error and status.
class ORVEX_APP_EXPORT AskThreadController : public QObject {
    Q_OBJECT

public:
    explicit AskThreadController(QObject *parent = nullptr);
    ~AskThreadController() override;

    const AskThreadSnapshot &snapshot() const { return _snapshot; }
    bool isDisposed() const { return _disposed; }

    // Follows `call`, abandoning the previous one. Raises a std::logic_error once disposed.
    void attach(AskCall call);
    // Stops the attached call; completes when its request is released.
    SharedResult<> stop();
    void dispose();

signals:
    void changed();

private:
    void onEvent(const AskEvent &event);
    void onResult(const AskResult &result);
    void onFailure(std::exception_ptr failure);
    void detach();
    QCoro::Task<> follow(AskCall call, int generation);
    bool current(int generation) const { return !_disposed && generation == _generation; }

    AskThreadSnapshot _snapshot;
    std::optional<AskCall> _call;
    int _generation = 0;
    bool _disposed = false;
    bool _finished = false;
};

} // namespace orvex
