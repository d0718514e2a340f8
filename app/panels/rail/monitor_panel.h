#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>
#include <boost/json.hpp>

class QVBoxLayout;

namespace orvex {

class AlertComposer;
class MonitorController;

// The Monitor tab of the rail: the account's alert rules grouped by the panels they watch, the
// events they fired, and the composer of a data alert.
class ORVEX_APP_EXPORT MonitorPanel : public QWidget {
    Q_OBJECT
public:
    explicit MonitorPanel(MonitorController &controller, QWidget *parent = nullptr);

    void openComposer();
    AlertComposer *composer() const;

private:
    void refresh();
    QWidget *ruleCard(const boost::json::object &rule, bool busy);
    QWidget *eventCard(const boost::json::object &event);

    QPointer<MonitorController> _controller;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
    QPointer<AlertComposer> _composer;
};

} // namespace orvex
