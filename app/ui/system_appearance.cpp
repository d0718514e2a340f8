/*
 * Follows the desktop's light or dark preference over the session D-Bus. The constructor
 * subscribes to setting changes and sends one asynchronous read; both answers pass through the
 * same parsing and end in `adopt`, which signals only real changes. Without a session bus nothing
 * is sent and the preference stays light.
 */
#include "app/ui/system_appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace orvex {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A portal that never answers leaves light in place.
constexpr int kReadTimeoutMs = 500;

// Peels off nested variants until a plain value is left. The loop handles variants already
// decoded, the recursion those still held in a `QDBusArgument`; a uint 1 inside two variants comes
// out as 1.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QDBusVariant inner;
        value.value<QDBusArgument>() >> inner;
        return unwrap(inner.variant());
    }
    return value;
}

} // namespace

SystemAppearance::SystemAppearance(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // Subscribed before the read is sent, so a change between the two is not missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // A slow portal must not hold up the first window: its answer is applied when it comes.
    auto *read = new QDBusPendingCallWatcher(bus.asyncCall(call, kReadTimeoutMs), this);
    connect(
        read, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answered) {
            // Deleted later because the watcher is still emitting its signal here.
            answered->deleteLater();
            // A timeout or a missing portal also ends up here, as an error message, and leaves the
            // brightness alone.
            const QDBusMessage reply = answered->reply();
            // A change announced meanwhile is newer than this answer.
            if (!_changeSeen && reply.type() == QDBusMessage::ReplyMessage
                && !reply.arguments().isEmpty())
                adopt(brightnessFromColorScheme(reply.arguments().constFirst()));
        });
}

Brightness SystemAppearance::brightnessFromColorScheme(const QVariant &value)
{
    const QVariant scheme = unwrap(value);
    bool ok = false;
    const uint number = scheme.toUInt(&ok);
    // Values such as 0 and 2, and anything that is not a number, count as light.
    return ok && number == 1 ? Brightness::dark : Brightness::light;
}

void SystemAppearance::onSettingChanged(
    const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == kGroup && key == kKey) {
        // Set even when the value equals the current one: it is still newer than a read that has
        // not been answered.
        _changeSeen = true;
        adopt(brightnessFromColorScheme(value.variant()));
    }
}

void SystemAppearance::adopt(Brightness brightness)
{
    if (brightness == _brightness)
        return;
    // Stored before the signal, so that receivers calling `brightness()` see the new value.
    _brightness = brightness;
    emit brightnessChanged(brightness);
}

} // namespace orvex

#include "moc_system_appearance.cpp"
