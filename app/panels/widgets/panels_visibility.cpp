/*
 * Combines page visibility and application activity into one signal for the widgets' bodies. It
 * fires when either input really changes, even if shown() stays the same.
 */
#include "app/panels/widgets/panels_visibility.h"

#include <QGuiApplication>

namespace orvex {

PanelsVisibility::PanelsVisibility(QObject *parent) : QObject(parent)
{
    // Without a GUI application nothing is connected and the active flag keeps its last set value.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setAppActive(state == Qt::ApplicationActive); });
}

void PanelsVisibility::setPageVisible(bool visible)
{
    if (visible == _pageVisible)
        return;
    _pageVisible = visible;
    Q_EMIT changed();
}

void PanelsVisibility::setAppActive(bool active)
{
    if (active == _appActive)
        return;
    _appActive = active;
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_panels_visibility.cpp"
