#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"

#include <QObject>

#include <exception>
#include <functional>
#include <optional>

namespace orvex {

// What every operations section's state offers its page: a change signal and a place to report
// failed loads (the console turns its gate's denial into the denied state).
class ORVEX_APP_EXPORT AdminOpsController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::function<void(std::exception_ptr)> onLoadFailure;

    // A quiet reload is skipped while a loud one runs and rebuilds nothing for equal data.
    virtual void reload(bool quiet = false) = 0;
    void reloadLoudly() { reload(false); }

Q_SIGNALS:
    void changed();

protected:
    void reportFailure(std::exception_ptr failure) const
    {
        if (onLoadFailure)
            onLoadFailure(failure);
    }
};

// One section's answer through the shared loader: loud and quiet reloads, superseded answers
// dropped, the last good answer kept, every failure of the newest load reported.
template<typename T>
class AdminOpsLoad : public AdminOpsController {
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using Same = std::function<bool(const T &shown, const T &fresh)>;

    explicit AdminOpsLoad(Fetch fetch, Same same = {}, QObject *parent = nullptr)
        : AdminOpsController(parent),
          _fetch(std::move(fetch)),
          _loader(*this, [this] { Q_EMIT changed(); },
              {.loading = false,
                  .same = std::move(same),
                  .reported = [this](std::exception_ptr failure) { reportFailure(failure); }})
    {
    }

    void reload(bool quiet = false)
    {
        _loader.load(_fetch, quiet ? LoadMode::quiet : LoadMode::keep);
    }
    void reloadLoudly() { reload(false); }

    const std::optional<T> &data() const { return _loader.data(); }
    const std::optional<QString> &error() const { return _loader.error(); }
    bool loading() const { return _loader.loading(); }

private:
    Fetch _fetch;
    PageLoader<T> _loader;
};

} // namespace orvex
