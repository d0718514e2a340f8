#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvex {

class CompassInspector;
class CompassSessions;
class DesktopShell;
class InspectorController;
class InspectorHost;

// The shell's Compass: one conversation state for the shell's life, the rail's state, and the
// rail beside every page but Panels (which hosts the rail itself, over the same state).
class ORVEX_APP_EXPORT ShellCompass : public QObject {
    Q_OBJECT
public:
    explicit ShellCompass(DesktopShell &shell);
    ~ShellCompass() override;

    CompassSessions &sessions() const { return *_sessions; }
    InspectorController &inspector() const { return *_inspector; }
    // The page area with the rail along its right edge.
    QWidget *wrap(QWidget *area);
    // The page on screen changed: the rail follows its scope and shows unless Panels hosts it.
    void pageChanged();
    // "Ask about SYM": the rail opens on the ticker's conversation.
    void askAbout(const QString &symbol);

private:
    QWidget *makeRail();

    DesktopShell &_shell;
    CompassSessions *_sessions;
    InspectorController *_inspector;
    QPointer<InspectorHost> _host;
    QPointer<CompassInspector> _rail;
};

} // namespace orvex
