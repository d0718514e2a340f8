#include "app/alerts/notification_payloads.h"

namespace orvex {

namespace {

std::optional<QString> textAt(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

NotificationPermission notificationPermissionFrom(const QVariant &answer)
{
    if (answer.typeId() != QMetaType::QString)
        return NotificationPermission::unavailable;
    const QString status = answer.toString();
    if (status == QLatin1String("granted"))
        return NotificationPermission::granted;
    if (status == QLatin1String("denied"))
        return NotificationPermission::denied;
    if (status == QLatin1String("notDetermined"))
        return NotificationPermission::notDetermined;
    return NotificationPermission::unavailable;
}

QVariantMap NotificationBanner::toJson() const
{
    QVariantMap map {{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("body"), body}, {QStringLiteral("link"), link}};
    const std::pair<const char *, const std::optional<QString> *> optional[] {
        {"webUrl", &webUrl}, {"eventId", &eventId}, {"account", &account}, {"symbol", &symbol}};
    for (const auto &[key, value] : optional) {
        if (*value)
            map.insert(QString::fromLatin1(key), **value);
    }
    return map;
}

std::optional<NotificationClick> NotificationClick::tryParse(const QVariant &argument)
{
    if (argument.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = argument.toMap();
    const std::optional<QString> link = textAt(map, QStringLiteral("link"));
    if (!link || link->isEmpty())
        return std::nullopt;
    NotificationClick click;
    click.link = *link;
    if (const auto webUrl = textAt(map, QStringLiteral("webUrl")); webUrl && !webUrl->isEmpty())
        click.webUrl = webUrl;
    click.eventId = textAt(map, QStringLiteral("eventId"));
    click.account = textAt(map, QStringLiteral("account"));
    click.symbol = textAt(map, QStringLiteral("symbol"));
    if (textAt(map, QStringLiteral("action")) == QLatin1String("markRead"))
        click.action = QStringLiteral("markRead");
    return click;
}

} // namespace orvex
