#pragma once

#include "app/app_export.h"
#include "app/shared/deep_link_targets.h"

#include <QObject>

#include <optional>

namespace orvex {

// The one way links and other pages ask the research page to show something. It holds at most
// one request the page has not taken yet: a newer one replaces it.
class ORVEX_APP_EXPORT OrvexResearchPageController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void open(const OrvexResearchTarget &target);
    // The pending request, which is then forgotten.
    std::optional<OrvexResearchTarget> take();
    // Nobody is told of later requests.
    void dispose() { _disposed = true; }

    bool isDisposed() const { return _disposed; }
    bool hasPending() const { return _pending.has_value(); }

Q_SIGNALS:
    void changed();

private:
    std::optional<OrvexResearchTarget> _pending;
    bool _disposed = false;
};

} // namespace orvex
