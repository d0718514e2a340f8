#pragma once

#include "app/app_export.h"
#include "app/panels/page/panel_view_layout.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QSpacerItem;

namespace orvex {

class KitIconButton;
class PanelFrameHeading;

struct PanelWidgetFrameInputs {
    QString widgetId;
    QString title;
    QString label;
    // The body fills a fixed height and scrolls inside it.
    bool fill = false;
    bool focusMode = false;
    PanelMoveOptions moveOptions;
    bool enabled = true;
    std::function<void(PanelWidgetAction)> onAction;
    std::function<void()> onAddAnalysis;
    std::function<void()> onToggleFocus;
};

// The card around one widget of a panel: its title and label, the focus button and the actions
// menu above the body. The card paints its title, label and divider itself.
class ORVEX_APP_EXPORT PanelWidgetFrame : public QWidget {
    Q_OBJECT
public:
    PanelWidgetFrame(PanelWidgetFrameInputs inputs, QWidget *body, QWidget *parent = nullptr);
    ~PanelWidgetFrame() override;

    QWidget *body() const { return _body; }
    const QString &title() const { return _inputs.title; }
    // Without the '#'; empty without a label.
    const QString &label() const { return _inputs.label; }
    // The widget was renamed or labelled anew; its body stays.
    void setHeading(const QString &title, const QString &label);
    // The actions menu as it would open now.
    QMenu *actionsMenu();
    // The actions menu is disabled while the workspace is busy.
    void setActionsEnabled(bool enabled);
    // Outlines the frame for a moment, once per request serial.
    void pulse(quint64 serial);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A double-click on the heading toggles focus mode.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The whole title over one cut short.
    bool event(QEvent *event) override;

private:
    void describeHeading();

    PanelWidgetFrameInputs _inputs;
    QWidget *_body;
    // Painted here rather than shown as widgets of their own.
    std::unique_ptr<PanelFrameHeading> _heading;
    QSpacerItem *_hairline;
    KitIconButton *_menuButton;
    QMenu *_menu = nullptr;
    // Gone once it has faded.
    QPointer<QWidget> _outline;
    quint64 _pulsedSerial = 0;
};

} // namespace orvex
