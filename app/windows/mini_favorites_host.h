#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace orvex {

namespace engine {
class MethodChannel;
}

// The calls on "orvextolvin/mini_favorites" that each engine makes over its own side of the
// channel. A missing host side or a host failure answers false, or does nothing.
class ORVEX_APP_EXPORT MiniFavoritesHost {
public:
    static const QString kChannel;

    // Main engine: shows the panel with the main client's exported session.
    static QCoro::Task<bool> open(engine::MethodChannel &channel, QVariant session);
    static QCoro::Task<> close(engine::MethodChannel &channel);
    static QCoro::Task<> displayModeChanged(engine::MethodChannel &channel);
    // Panel engine: opens the stock in the main window.
    static QCoro::Task<bool> openStock(engine::MethodChannel &channel, Stock stock);
};

} // namespace orvex
