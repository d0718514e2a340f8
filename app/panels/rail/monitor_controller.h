#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "app/panels/panel_state.h"
#include "app/panels/panels_api.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class InspectorController;
class PanelsWorkspaceController;
struct PanelCommandOutcome;

struct MonitorRuleGroup {
    QString label;
    QList<boost::json::object> rules;
};

inline const QString kOutsidePanelsGroup = QStringLiteral("Account-wide · outside current panels");

// The symbols a rule watches: its own, and those its condition names at any depth.
ORVEX_APP_EXPORT QSet<QString> alertWatchedSymbols(const boost::json::object &rule);
// Rules under every panel holding a symbol they watch, in tab order; the rest last.
ORVEX_APP_EXPORT QList<MonitorRuleGroup> groupAlertRules(
    const QList<boost::json::object> &rules, const QList<PanelTabRef> &tabs);
ORVEX_APP_EXPORT QString alertRuleTitle(const boost::json::object &rule);
ORVEX_APP_EXPORT QString alertRuleKindLine(const boost::json::object &rule);
ORVEX_APP_EXPORT bool isUnreadAlertEvent(const boost::json::object &event);

// The account's alert rules and fired events. Changes to rules go through the workspace as
// panel operations, so each can be undone like any panel edit.
class ORVEX_APP_EXPORT MonitorController : public QObject {
    Q_OBJECT
public:
    MonitorController(OrvexApi &api, PanelsWorkspaceController &workspace,
        InspectorController &rail, QObject *parent = nullptr);

    const QList<boost::json::object> &rules() const { return _rules; }
    const QList<boost::json::object> &events() const { return _events; }
    bool loading() const { return _loading; }
    bool acting() const { return _acting; }
    const std::optional<QString> &error() const { return _error; }
    int unreadCount() const;
    QList<MonitorRuleGroup> groupedRules() const;
    PanelsWorkspaceController *workspace() const;

    // Callers during a load share it.
    QCoro::Task<> refresh();
    QCoro::Task<> markRead(QStringList eventIds);
    // True when the operation was applied.
    QCoro::Task<bool> runOperation(boost::json::object operation);
    QCoro::Task<> undo();
    // The composer's reads.
    QCoro::Task<QList<AlertMetric>> alertMetrics();
    QCoro::Task<boost::json::object> previewAlert(boost::json::object rule);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void notify();
    QCoro::Task<> load();
    void onOutcome(const PanelCommandOutcome &outcome);
    void onWorkspaceChanged();
    void onRailChanged();
    void startLoad();

    OrvexApi &_api;
    PanelsAlertsApi _alertsApi;
    PanelsApi _panelsApi;
    QPointer<PanelsWorkspaceController> _workspace;
    QPointer<InspectorController> _rail;
    QList<boost::json::object> _rules;
    QList<boost::json::object> _events;
    bool _loading = false;
    bool _acting = false;
    std::optional<QString> _error;
    quint64 _generation = 0;
    std::optional<SharedResult<>> _inFlight;
    bool _disposed = false;
    bool _hadState = false;
    bool _railOpen = false;
};

} // namespace orvex
