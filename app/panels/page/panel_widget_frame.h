#pragma once

#include "app/app_export.h"
#include "app/panels/page/panel_view_layout.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;

namespace orvex {

class KitIconButton;
class StyledText;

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
// menu above the body.
class ORVEX_APP_EXPORT PanelWidgetFrame : public QWidget {
    Q_OBJECT
public:
    PanelWidgetFrame(PanelWidgetFrameInputs inputs, QWidget *body, QWidget *parent = nullptr);

    QWidget *body() const { return _body; }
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLabelChip();

    PanelWidgetFrameInputs _inputs;
    QWidget *_body;
    QWidget *_titleArea;
    StyledText *_title;
    QWidget *_labelChip = nullptr;
    KitIconButton *_menuButton;
    QMenu *_menu = nullptr;
    // Gone once it has faded.
    QPointer<QWidget> _outline;
    quint64 _pulsedSerial = 0;
};

} // namespace orvex
