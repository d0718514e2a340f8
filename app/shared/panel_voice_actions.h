#pragma once

#include "app/app_export.h"

#include <QObject>

namespace orvex {

class ShellCommands;

// What the voice assistant asks of the Panels page while it is on screen: show one widget of the
// active panel, or set the right rail to "command", "history", "alerts" or "closed".
class ORVEX_APP_EXPORT PanelVoiceActions : public QObject {
    Q_OBJECT
public:
    // One per command hub, made on first use.
    static PanelVoiceActions &of(ShellCommands &commands);

Q_SIGNALS:
    void showWidget(const QString &widgetId);
    void setSidebar(const QString &view);

private:
    explicit PanelVoiceActions(QObject *parent) : QObject(parent) { }
};

} // namespace orvex
