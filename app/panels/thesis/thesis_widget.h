#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_outcome.h"
#include "app/panels/panel_state.h"
#include "app/panels/widgets/panels_scope.h"

#include <QWidget>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvex {

class PanelEvidenceFeed;

// The body of a kill-criteria or risk-matrix widget: its evidence, polled while Panels shows,
// and for kill criteria the actions that change them, each one operation through the workspace.
class ORVEX_APP_EXPORT ThesisWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kInterval {300'000};

    ThesisWidget(
        const PanelsScope &scope, PanelTabRef tab, PanelWidget widget, QWidget *parent = nullptr);
    ~ThesisWidget() override;

    // The signed-in account is the one the widget was made for, and Panels is still allowed.
    bool current() const;
    bool running() const { return _running; }
    const std::optional<QString> &message() const { return _message; }
    PanelEvidenceFeed &feed() const { return *_feed; }

    void addCriterion();
    void editCriterion(const boost::json::object &criterion);
    void removeCriterion(const boost::json::object &criterion);
    void makeAlert(const boost::json::object &rule);

private:
    QCoro::Task<> editAndSend(std::optional<boost::json::object> criterion);
    QCoro::Task<> run(boost::json::object operation);
    void redraw();

    PanelsScope _scope;
    PanelTabRef _tab;
    PanelWidget _widget;
    std::shared_ptr<const boost::json::object> _user;
    std::optional<QString> _userId;
    quint64 _generation = 0;
    bool _running = false;
    std::optional<QString> _message;
    PanelEvidenceFeed *_feed;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
};

} // namespace orvex
