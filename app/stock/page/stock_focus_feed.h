#pragma once

#include "app/app_export.h"
#include "app/shared/deep_link_targets.h"

#include <QObject>

#include <optional>

namespace orvex {

// The page's latest focus request, for the cards that open something of their own on it (a
// transcript from a deep link).
class ORVEX_APP_EXPORT StockFocusFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<StockFocusRequest> &request() const { return _request; }
    void setRequest(const StockFocusRequest &request);

signals:
    void requested(const StockFocusRequest &request);

private:
    std::optional<StockFocusRequest> _request;
};

} // namespace orvex
