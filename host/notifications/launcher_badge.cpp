/*
 * Broadcasts the launcher count as a D-Bus signal, so there is no reply to wait for and no count
 * is kept between calls.
 */
#include "host/notifications/launcher_badge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace orvex::host {

LauncherBadge::LauncherBadge(QDBusConnection bus) : _bus(std::move(bus))
{
}

void LauncherBadge::show(qint64 count)
{
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/orvextolvin"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    // 0 and -3 both go out as count 0 with "count-visible" false.
    const bool visible = count >= 1;
    update << kApplicationUri
           << QVariantMap {{QStringLiteral("count"), visible ? count : qint64(0)},
                  {QStringLiteral("count-visible"), visible}};
    _bus.send(update);
}

} // namespace orvex::host
