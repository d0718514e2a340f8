#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"
#include "app/panels/widgets/panels_scope.h"

#include <QWidget>
#include <boost/json.hpp>

#include <functional>

class QVBoxLayout;

namespace orvex {

class PanelEvidenceFeed;

// The body of an analysis widget: its evidence drawn generically, a loading or hidden hint, or the
// failure with Retry above the last evidence. Evidence reloads every five minutes while Panels
// shows.
class ORVEX_APP_EXPORT PanelGenericWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kInterval {300'000};
    // Draws loaded evidence in a view of the caller's own; null falls back to the generic view.
    using Builder = std::function<QWidget *(const boost::json::object &evidence)>;

    PanelGenericWidget(PanelsScope scope, PanelTabRef tab, PanelWidget widget, Builder builder = {},
        QWidget *parent = nullptr);

    PanelEvidenceFeed &feed() const { return *_feed; }

private:
    void redraw();
    // The evidence kind that picks the labels.
    QString evidenceKind() const;

    PanelsScope _scope;
    PanelWidget _widget;
    Builder _builder;
    PanelEvidenceFeed *_feed;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
};

// Asks the widget's evidence once.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> loadPanelWidgetEvidence(
    OrvexApi &api, QString tabId, QString widgetId);

// `inner` inside a box with these margins.
ORVEX_APP_EXPORT QWidget *panelPadded(QWidget *inner, const QMargins &margins);

// A failure line with Retry, "<prefix><failure>", wrapping when narrow.
ORVEX_APP_EXPORT QWidget *panelFailureRow(
    const QString &key, const QString &text, std::function<void()> retry);

} // namespace orvex
