#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"
#include "app/panels/tables/screen_funnel.h"
#include "app/panels/widgets/panels_scope.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace orvex {

class OrvexApi;
class StyledText;

ORVEX_APP_EXPORT QCoro::Task<ScreenFunnel> fetchScreenFunnel(
    OrvexApi &api, QString tabId, QString widgetId);

// Each filter with its bar, its remainder and what it keeps alone, then the result line.
class ORVEX_APP_EXPORT ScreenFunnelStrip : public QWidget {
    Q_OBJECT
public:
    explicit ScreenFunnelStrip(const ScreenFunnel &funnel, QWidget *parent = nullptr);
};

// The count chips above a screen table: universe, each step, and the matches.
class ORVEX_APP_EXPORT ScreenFunnelHeader : public QWidget {
    Q_OBJECT
public:
    ScreenFunnelHeader(const ScreenFunnel &funnel, std::optional<qint64> shown,
        std::optional<qint64> total, QWidget *parent = nullptr);
};

// The body of a "screen_definition" widget: its funnel, loaded while the page shows, again
// when its filters change and on the refresh button.
class ORVEX_APP_EXPORT PanelScreenDefinition : public QWidget {
    Q_OBJECT
public:
    PanelScreenDefinition(
        const PanelsScope &scope, PanelTabRef tab, PanelWidget widget, QWidget *parent = nullptr);

    void setWidget(PanelWidget widget);
    // Loads now unless a load runs.
    void load();
    const std::optional<ScreenFunnel> &funnel() const { return _funnel; }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }

private:
    QCoro::Task<> loadFunnel();
    void visibilityChanged();
    void rebuild();

    const PanelsScope &_scope;
    PanelTabRef _tab;
    PanelWidget _widget;
    std::optional<ScreenFunnel> _funnel;
    std::optional<QString> _error;
    bool _loading = false;
    quint64 _generation = 0;
    QWidget *_body = nullptr;
};

} // namespace orvex
