#pragma once

#include "app/app_export.h"
#include "app/panels/panel_alerts.h"
#include "app/panels/panel_json.h"

#include <QString>
#include <boost/json.hpp>

#include <stdexcept>

namespace orvex {

// A form value the rule cannot take; its message is shown as it is.
class ORVEX_APP_EXPORT AlertFormatError : public std::runtime_error {
public:
    explicit AlertFormatError(const QString &message);
    QString message() const;
};

inline constexpr int kAlertNameBytes = 100;
inline constexpr int kAlertTextValueBytes = 80;

ORVEX_APP_EXPORT QString alertOperatorSign(const QString &op);
// The rule document of one comparison; throws AlertFormatError. A window that could not be read
// arrives as -1.
ORVEX_APP_EXPORT boost::json::object singleComparisonAlert(const QString &op,
    const QString &valueText, const AlertMetric &metric, const QString &symbol, qint64 window);
// The "create_alert" operation of a rule; the rule travels as a JSON text.
ORVEX_APP_EXPORT boost::json::object createAlertOperation(const boost::json::object &rule);
// `text` cut on whole characters to at most `bytes` bytes of UTF-8.
ORVEX_APP_EXPORT QString cutToUtf8Bytes(const QString &text, int bytes);

// A copy of the value when it is an object, else an empty object.
ORVEX_APP_EXPORT boost::json::object alertMap(const boost::json::value *value);
ORVEX_APP_EXPORT QString alertMatchLabel(const boost::json::value *value);
// An event's evidence that has no condition to show: its JSON indented by two spaces a level.
ORVEX_APP_EXPORT QString indentedAlertEvidence(const boost::json::object &evidence);

} // namespace orvex
