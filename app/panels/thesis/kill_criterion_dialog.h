#pragma once

#include "app/app_export.h"
#include "app/panels/panel_alerts.h"

#include <QWidget>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace orvex {

class CompactDropdown;
class ModalOverlay;
class StyledText;

// The body of the dialog that adds or edits one kill criterion. Nothing is sent from here: it
// ends with the criterion to store.
class ORVEX_APP_EXPORT KillCriterionDialog : public QWidget {
    Q_OBJECT
public:
    KillCriterionDialog(QList<AlertMetric> metrics, std::optional<boost::json::object> criterion,
        QWidget *parent = nullptr);

    // Takes the input when it is valid; shows the error otherwise.
    bool save();
    std::shared_ptr<const std::optional<boost::json::object>> result() const { return _result; }
    const AlertMetric &chosenMetric() const { return _metrics.at(_metricIndex); }
    void chooseMetric(int index);
    void chooseOperator(const QString &op);

private:
    void refreshMetric();

    QList<AlertMetric> _metrics;
    std::optional<boost::json::object> _criterion;
    int _metricIndex = 0;
    QString _operator;
    QLineEdit *_label;
    QLineEdit *_threshold;
    QLineEdit *_window;
    StyledText *_thresholdLabel;
    StyledText *_windowLabel;
    StyledText *_description;
    StyledText *_error;
    QVBoxLayout *_metricSlot;
    QVBoxLayout *_operatorSlot;
    std::shared_ptr<std::optional<boost::json::object>> _result
        = std::make_shared<std::optional<boost::json::object>>();
};

ORVEX_APP_EXPORT ModalOverlay *openKillCriterionDialog(
    QWidget *context, QList<AlertMetric> metrics, std::optional<boost::json::object> criterion);
// The criterion to store, or none on "Cancel" or dismissal.
ORVEX_APP_EXPORT QCoro::Task<std::optional<boost::json::object>> showKillCriterionDialog(
    QWidget *context, QList<AlertMetric> metrics, std::optional<boost::json::object> criterion);

} // namespace orvex
