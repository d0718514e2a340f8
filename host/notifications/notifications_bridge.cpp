/*
 * Serves the UI program's notification calls and sends banner clicks back to it. A post builds the
 * banner, awaits the service's id for it and records that id in two maps: one leads from a click
 * to the banner's user info, the other from a repeated post to the banner it replaces. Both maps
 * must change together, in post(), forget() and "clearDelivered". Clicks run through clicked(), a
 * queued deliver() and sendClick(), and wait in a single slot until "ready" has arrived.
 */
#include "host/notifications/notifications_bridge.h"

#include "engine/platform_exception.h"
#include "host/bridge_arguments.h"
#include "host/bridge_channels.h"
#include "host/ui_notifications.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotifications, "orvex.host.notifications")

namespace orvex::host {

namespace {

const QString kChannel = QStringLiteral("orvextolvin/notifications");
const QString kDefaultAction = QStringLiteral("default");
const QString kOpen = QStringLiteral("open");
const QString kMarkRead = QStringLiteral("markRead");

// Text keys copied from the banner's arguments into its user info and back into a click.
const QStringList kPanelKeys {QStringLiteral("account"), QStringLiteral("symbol")};

} // namespace

NotificationsBridge::NotificationsBridge(engine::BinaryMessenger &messenger, Bus bus)
    : _messenger(messenger),
      _channel(messenger, engine::BinaryMessenger::Side::Host, kChannel),
      _bus(std::move(bus))
{
    forwardCalls(_channel, this, &NotificationsBridge::handle);
}

// Built on first use so that constructing the bridge does not ask for the bus. The signals are
// connected before the object is first returned, so they are in place before any banner is posted.
DesktopNotifications &NotificationsBridge::service()
{
    if (!_service) {
        _service = std::make_unique<DesktopNotifications>(_bus());
        connect(_service.get(), &DesktopNotifications::actionInvoked, this,
            &NotificationsBridge::clicked);
        connect(_service.get(), &DesktopNotifications::closed, this, &NotificationsBridge::forget);
    }
    return *_service;
}

LauncherBadge &NotificationsBridge::badge()
{
    if (!_badge)
        _badge.emplace(_bus());
    return *_badge;
}

QCoro::Task<QVariant> NotificationsBridge::handle(engine::MethodCall call)
{
    const QString &method = call.method;
    if (method == QLatin1String("authorizationStatus"))
        co_return co_await authorizationStatus(false);
    if (method == QLatin1String("requestAuthorization"))
        co_return co_await authorizationStatus(true);
    if (method == QLatin1String("post"))
        co_return co_await post(arguments::map(call.arguments));
    if (method == QLatin1String("setBadge")) {
        // A missing count becomes 0, which hides the badge; a fraction is cut off, so 3.7 shows 3.
        const std::optional<double> count
            = arguments::number(arguments::map(call.arguments), QStringLiteral("count"));
        badge().show(count ? qint64(*count) : 0);
        co_return QVariant();
    }
    if (method == QLatin1String("clearDelivered")) {
        // close() only sends a request. The service's closed signals arrive on a later turn, when
        // forget() finds the maps empty and does nothing.
        for (auto it = _posted.keyBegin(); it != _posted.keyEnd(); ++it)
            service().close(*it);
        _posted.clear();
        _serviceIds.clear();
        co_return QVariant();
    }
    if (method == QLatin1String("ready")) {
        // Set for good: from here on deliver() sends clicks directly. The exchange below empties
        // the slot, so a second "ready" does not repeat the old click.
        _dartReady = true;
        if (_pendingClick) {
            const QVariantMap payload = *std::exchange(_pendingClick, std::nullopt);
            sendClick(payload);
        }
        co_return QVariant();
    }
    throw engine::MethodNotImplemented();
}

// Linux asks no permission for banners: they can be shown when a notification service answers.
QCoro::Task<QString> NotificationsBridge::authorizationStatus(bool logFailure)
{
    // Asked afresh on each call, so the answer follows a service that starts or stops. A failure
    // leaves _bodyMarkup as it was.
    const auto capabilities = co_await service().capabilities();
    if (const auto *error = std::get_if<NotificationServiceError>(&capabilities)) {
        if (logFailure)
            qCWarning(lcNotifications).noquote()
                << "Notifications: authorization failed: " + error->message;
        co_return QStringLiteral("denied");
    }
    _bodyMarkup = std::get<QStringList>(capabilities).contains(QStringLiteral("body-markup"));
    co_return QStringLiteral("granted");
}

// Asks the service only while no capabilities answer has been stored. If asking fails, this post
// treats the body as plain text and the next one asks again.
QCoro::Task<bool> NotificationsBridge::bodyMarkup()
{
    if (!_bodyMarkup)
        co_await authorizationStatus(false);
    co_return _bodyMarkup.value_or(false);
}

QCoro::Task<QVariant> NotificationsBridge::post(QVariantMap args)
{
    const std::optional<double> id = arguments::number(args, QStringLiteral("id"));
    const std::optional<QString> title = arguments::text(args, QStringLiteral("title"));
    const std::optional<QString> link = arguments::text(args, QStringLiteral("link"));
    // An empty link passes this check: the banner is shown, but clicked() ignores clicks on it.
    if (!id || !title || title->isEmpty() || !link)
        throw engine::PlatformException(
            QStringLiteral("bad_args"), QStringLiteral("A banner needs an id, title and link."));

    QVariantMap userInfo {{QStringLiteral("id"), qint64(*id)}, {QStringLiteral("link"), *link}};
    const std::optional<QString> eventId = arguments::text(args, QStringLiteral("eventId"));
    if (eventId) {
        userInfo.insert(QStringLiteral("eventId"), *eventId);
        for (const QString &key : kPanelKeys)
            if (const auto value = arguments::text(args, key))
                userInfo.insert(key, *value);
    }
    if (const auto webUrl = arguments::text(args, QStringLiteral("webUrl"));
        webUrl && !webUrl->isEmpty())
        userInfo.insert(QStringLiteral("webUrl"), *webUrl);
    // Names the banner across posts. Event "e7" of account "a1" gives "orvextolvin.panel.a1.e7"
    // and an alert with id 42 gives "orvextolvin.alert.42", so the two kinds cannot replace each
    // other.
    const QString identifier = eventId
        ? QStringLiteral("orvextolvin.panel.")
            + userInfo.value(QStringLiteral("account")).toString() + QLatin1Char('.') + *eventId
        : QStringLiteral("orvextolvin.alert.") + QString::number(qint64(*id));

    DesktopNotifications::Banner banner;
    // 0 when no banner with this identifier is recorded, which makes the service create one.
    banner.replaces = _serviceIds.value(identifier, 0);
    banner.summary = *title;
    banner.body = arguments::text(args, QStringLiteral("body")).value_or(QString());
    // Where the service reads markup, the server's text must stay text.
    if (co_await bodyMarkup())
        banner.body = banner.body.toHtmlEscaped();
    // Inbox banners take a click only; panel banners carry the two buttons.
    banner.actions = {kDefaultAction, QStringLiteral("Open")};
    if (eventId)
        banner.actions << kOpen << QStringLiteral("Open") << kMarkRead
                       << QStringLiteral("Mark read");

    const auto posted = co_await service().notify(banner);
    if (const auto *error = std::get_if<NotificationServiceError>(&posted))
        throw engine::PlatformException(QStringLiteral("post_failed"), error->message);
    const quint32 serviceId = std::get<quint32>(posted);
    // The service may answer a replacement with a new id. If banner 5 was to be replaced and the
    // answer is 9, the entry for 5 goes, leaving one entry for this identifier.
    if (banner.replaces != 0 && banner.replaces != serviceId)
        _posted.remove(banner.replaces);
    _posted.insert(serviceId, {identifier, userInfo});
    _serviceIds.insert(identifier, serviceId);
    co_return QVariant();
}

void NotificationsBridge::clicked(quint32 id, const QString &actionKey)
{
    if (actionKey != kDefaultAction && actionKey != kOpen && actionKey != kMarkRead)
        return;
    // Ids missing from _posted belong to other programs or to banners already forgotten; their
    // clicks are ignored.
    const auto posted = _posted.constFind(id);
    if (posted == _posted.constEnd())
        return;
    const QVariantMap &info = posted->userInfo;
    const std::optional<QString> link = arguments::text(info, QStringLiteral("link"));
    if (!link || link->isEmpty())
        return;
    // A click on the banner itself is reported as "open", so the UI program sees only "open" and
    // "markRead".
    QVariantMap payload {
        {QStringLiteral("id"), arguments::integer(info, QStringLiteral("id")).value_or(0)},
        {QStringLiteral("link"), *link},
        {QStringLiteral("action"), actionKey == kMarkRead ? kMarkRead : kOpen}};
    for (const QString &key : {QStringLiteral("eventId"), QStringLiteral("account"),
             QStringLiteral("symbol"), QStringLiteral("webUrl")})
        if (const auto value = arguments::text(info, key))
            payload.insert(key, *value);
    // Delivered on a later turn, as the service's own callback would be.
    const bool raise = actionKey != kMarkRead;
    // The payload is captured by value because the banner's entry may be removed before the queued
    // call runs. Passing `this` as context cancels the call if the bridge is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, payload, raise] { deliver(payload, raise); }, Qt::QueuedConnection);
}

// The window is raised even before the UI program is ready; only the payload waits, and a later
// click overwrites it.
void NotificationsBridge::deliver(const QVariantMap &payload, bool raise)
{
    if (raise && _raiseMainWindow)
        _raiseMainWindow();
    if (_dartReady)
        sendClick(payload);
    else
        _pendingClick = payload;
}

void NotificationsBridge::forget(quint32 id)
{
    const auto posted = _posted.constFind(id);
    if (posted == _posted.constEnd())
        return;
    // Two posts of one identifier in flight together can get ids 5 and 6, with the identifier
    // mapped to 6. Closing 5 must then leave that mapping alone. This has to precede the erase,
    // which invalidates `posted`.
    if (_serviceIds.value(posted->identifier) == id)
        _serviceIds.remove(posted->identifier);
    _posted.erase(posted);
}

void NotificationsBridge::sendClick(const QVariantMap &payload)
{
    notifyUi(_messenger, kChannel, QStringLiteral("notificationClicked"), payload);
}

} // namespace orvex::host

#include "moc_notifications_bridge.cpp"
