/*
 * Turns "begin" and "end" into an Inhibit request and its matching UnInhibit over D-Bus. The
 * request is asynchronous, so a hold can end before its cookie arrives; begin() and end() both
 * change _held and _generation, from which the reply handler decides whether to keep the cookie or
 * give it back.
 */
#include "host/system_activity.h"

#include "engine/platform_exception.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orvex::host {

const QString SystemActivity::kReason = QStringLiteral("Finishing an OrvexTolvin research answer");

namespace {

const QString kChannel = QStringLiteral("orvextolvin/system_activity");
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

} // namespace

SystemActivity::SystemActivity(engine::BinaryMessenger &messenger, Bus bus, QObject *parent)
    : QObject(parent),
      _channel(messenger, engine::BinaryMessenger::Side::Host, kChannel),
      _bus(std::move(bus))
{
    _channel.setMethodCallHandler(
        [self = QPointer<SystemActivity>(this)](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == QLatin1String("begin")) {
                // After the object is gone, a known method still answers null and does nothing.
                if (self)
                    self->begin();
            } else if (call.method == QLatin1String("end")) {
                if (self)
                    self->end();
            } else {
                throw engine::MethodNotImplemented();
            }
            co_return QVariant();
        });
}

SystemActivity::~SystemActivity()
{
    end();
}

void SystemActivity::begin()
{
    if (_held)
        return;
    _held = true;
    const quint64 generation = ++_generation;
    QDBusMessage inhibit = screenSaverCall(QStringLiteral("Inhibit"));
    inhibit << QCoreApplication::applicationName() << kReason;
    auto *watcher = new QDBusPendingCallWatcher(_bus().asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, generation](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            // No cookie is stored, so the matching end() sends nothing.
            if (reply.isError()) {
                qWarning(
                    "The screen saver could not be held off: %s", qPrintable(reply.error().name()));
                return;
            }
            // For example, begin() makes the generation 1, end() 2 and another begin() 3: a late
            // reply carrying 1 is released, and the one carrying 3 is kept.
            if (_held && generation == _generation)
                _cookie = reply.value();
            else
                release(reply.value());
        });
}

void SystemActivity::end()
{
    if (!_held)
        return;
    _held = false;
    ++_generation;
    // Without a cookie yet, the reply handler does the release when it arrives.
    if (_cookie)
        release(*std::exchange(_cookie, std::nullopt));
}

void SystemActivity::release(uint cookie)
{
    QDBusMessage uninhibit = screenSaverCall(QStringLiteral("UnInhibit"));
    uninhibit << cookie;
    _bus().send(uninhibit);
}

} // namespace orvex::host

#include "moc_system_activity.cpp"
