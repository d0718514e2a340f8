#pragma once

#include "app/app_export.h"
#include "app/shared/detail_window_spec.h"

#include <QVariant>
#include <qcoro/qcorotask.h>

namespace orvex {

namespace engine {
class MethodChannel;
} // namespace engine

// The messages either side sends on "orvextolvin/detail_windows". A missing host handler and an
// error answered by the host read as a null answer; any other failure reaches the caller.
class ORVEX_APP_EXPORT DetailWindowHost {
public:
    static const QString kChannel;

    // Main engine to host. (The shell's host calls pass display-mode changes on.)
    static QCoro::Task<bool> open(engine::MethodChannel &channel, DetailWindowSpec spec,
        boost::json::object session, bool focus = true);
    static QCoro::Task<> update(engine::MethodChannel &channel, DetailWindowSpec spec);
    static QCoro::Task<> closeAll(engine::MethodChannel &channel);

    // Window engine to host. The window's new spec, or null.
    static QCoro::Task<QVariant> setLocked(engine::MethodChannel &channel, bool locked);
    static QCoro::Task<bool> selectStock(engine::MethodChannel &channel, QString symbol);
    static QCoro::Task<> startDrag(engine::MethodChannel &channel);

    // A spec as it crosses the channel, and back (none when it does not parse).
    static QVariant specValue(const DetailWindowSpec &spec);
    static std::optional<DetailWindowSpec> specFrom(const QVariant &value);

private:
    static QCoro::Task<QVariant> invoke(
        engine::MethodChannel &channel, QString method, QVariant arguments = {});
};

} // namespace orvex
