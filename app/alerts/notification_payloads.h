#pragma once

#include "app/app_export.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace orvex {

enum class NotificationPermission { notDetermined, granted, denied, unavailable };

// "granted", "denied" and "notDetermined"; any other answer means the host cannot tell.
ORVEX_APP_EXPORT NotificationPermission notificationPermissionFrom(const QVariant &answer);

// A banner the host is asked to show. Inbox banners carry the alert id and its web address;
// panel-event banners carry id 0 with the event, its account and symbol.
struct ORVEX_APP_EXPORT NotificationBanner {
    qint64 id = 0;
    QString title;
    QString body;
    QString link;
    std::optional<QString> webUrl;
    std::optional<QString> eventId;
    std::optional<QString> account;
    std::optional<QString> symbol;

    // The map sent with "post"; the optional keys only when present.
    QVariantMap toJson() const;
    bool operator==(const NotificationBanner &) const = default;
};

// A banner or one of its actions clicked, as the host reports it.
struct ORVEX_APP_EXPORT NotificationClick {
    QString link;
    std::optional<QString> webUrl;
    std::optional<QString> eventId;
    std::optional<QString> account;
    std::optional<QString> symbol;
    // "markRead" or "open".
    QString action = QStringLiteral("open");

    // Nothing for an argument that is not a map or has no non-empty "link".
    static std::optional<NotificationClick> tryParse(const QVariant &argument);
    bool markRead() const { return action == QLatin1String("markRead"); }
};

} // namespace orvex
