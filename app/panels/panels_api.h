#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/panels/panel_alerts.h"
#include "app/panels/panel_command_response.h"
#include "app/panels/panel_command_wire.h"
#include "app/panels/panel_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

// The panels operations of the backend client. They keep no state and never retry: the
// workspace controller decides what is sent when and what a failure means. Writes go through
// the client's panels account guard.
class ORVEX_APP_EXPORT PanelsApi {
public:
    static constexpr Millis kPromptTimeout {170 * 1000};
    static constexpr Millis kOperationsTimeout {90 * 1000};

    explicit PanelsApi(OrvexApi &api) : _api(api) { }

    // A 304 gives no state and keeps the tag sent when the answer carries none.
    QCoro::Task<PanelStateRead> panelsState(std::optional<QString> etag = std::nullopt);
    // Fails with std::invalid_argument before any request when the command has both a prompt
    // and operations or neither.
    QCoro::Task<PanelCommandResponse> panelsCommand(PanelCommand command);
    QCoro::Task<PanelCommandResponse> panelsUndo(PanelUndo undo);
    QCoro::Task<PanelStateRef> setPanelsActiveTab(QString tabId);
    QCoro::Task<QList<PanelPromptTurn>> panelsConversation(QString tabId);
    QCoro::Task<boost::json::object> panelsTabData(QString tabId, QStringList fields = {});
    QCoro::Task<boost::json::object> panelsWidgetData(QString tabId, QString widgetId,
        std::optional<QString> mode = std::nullopt, std::optional<int> limit = std::nullopt);
    QCoro::Task<boost::json::object> panelsCapabilities();
    QCoro::Task<QList<PanelTickerMatch>> panelsTickerSearch(QString query, int limit);
    QCoro::Task<boost::json::object> panelsMetrics();
    QCoro::Task<PanelAlerts> panelsAlerts();
    QCoro::Task<boost::json::object> panelsAlertCatalog();
    QCoro::Task<boost::json::object> panelsAlertPreview(boost::json::object rule);
    QCoro::Task<> panelsMarkAlertsRead(QStringList eventIds);

private:
    QCoro::Task<boost::json::object> get(QString path, QueryItems query = {});
    QCoro::Task<PanelCommandResponse> sendCommand(
        QString path, boost::json::object body, Millis timeout);

    OrvexApi &_api;
};

// The alert reads of the monitor.
class ORVEX_APP_EXPORT PanelsAlertsApi {
public:
    explicit PanelsAlertsApi(OrvexApi &api) : _api(api) { }

    QCoro::Task<boost::json::object> panelsAlertSnapshot();
    // Fails with PanelFormatFailure when "metrics" is not an array or a metric is malformed.
    QCoro::Task<QList<AlertMetric>> panelsAlertMetrics();

private:
    OrvexApi &_api;
};

} // namespace orvex
