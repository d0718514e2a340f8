#pragma once

#include "app/app_export.h"
#include "app/panels/panel_alerts.h"
#include "app/panels/panel_state.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>
#include <vector>

// The rules of thesis panels that need no window: which company a panel is about, the
// operations the thesis widgets send and how their readings are written.
namespace orvex {

// At most this many criteria per kill-criteria widget.
inline constexpr int kMaxKillCriteria = 12;

// The company of a thesis panel: the first kill-criteria widget with a usable symbol, trimmed
// and upper-cased; none without one.
ORVEX_APP_EXPORT std::optional<QString> thesisSymbol(const PanelTab &tab);
// The first panel, not archived, whose kill criteria are about `symbol`.
ORVEX_APP_EXPORT std::optional<QString> thesisTabForSymbol(
    const QList<PanelTabRef> &tabs, const QString &symbol);

// The object items of a JSON array; nothing for any other value.
ORVEX_APP_EXPORT std::vector<boost::json::object> thesisRows(const boost::json::value *value);

// Every criterion with only its six definition keys, in their order; nulls left out.
ORVEX_APP_EXPORT boost::json::object killCriteriaOperation(
    const QString &widgetId, const std::vector<boost::json::object> &criteria);
ORVEX_APP_EXPORT boost::json::object thesisAlertOperation(const boost::json::object &rule);

// "—" for none; the value with its unit otherwise ("12%", "3.5×", "9 days").
ORVEX_APP_EXPORT QString thesisValue(const boost::json::value *value, const QString &unit);
ORVEX_APP_EXPORT QString thesisOperatorLabel(const QString &op);
ORVEX_APP_EXPORT QString thesisOperatorWord(const QString &op);
ORVEX_APP_EXPORT const QStringList &thesisOperators();

// The catalog's numeric metrics of financial statements, ratios and prices. Throws
// PanelFormatFailure for a row that does not read and ApiFailure when none qualifies.
ORVEX_APP_EXPORT QList<AlertMetric> thesisMetrics(const boost::json::object &catalog);
ORVEX_APP_EXPORT qint64 defaultThesisWindow(const AlertMetric &metric);

// What the criterion dialog holds when "Save criterion" is pressed.
struct KillCriterionInput {
    QString label;
    QString operatorId;
    QString threshold;
    QString window;
};
// The criterion to store, or none when the threshold or window cannot be taken.
ORVEX_APP_EXPORT std::optional<boost::json::object> killCriterionResult(const AlertMetric &metric,
    const KillCriterionInput &input, const std::optional<boost::json::value> &editedId);

// A cell of the risk matrix is tinted from severity × probability 6 up.
ORVEX_APP_EXPORT bool riskCellTinted(int severity, int probability);

} // namespace orvex
