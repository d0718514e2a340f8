#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

class OrvexApi;

struct AdminFavorite {
    QString symbol;
    std::optional<QString> name;
};

struct AdminRecentView {
    QString symbol;
    qint64 viewCount = 0;
    std::optional<QString> lastView;
};

// One account as an administrator sees it: the record under "target_user", the preferences the
// server keeps (secrets already masked by the server), favourites and recent views.
struct ORVEX_APP_EXPORT AdminUserDetail {
    QString id;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> googleId;
    std::optional<QString> locale;
    std::optional<QString> createdAt;
    std::optional<QString> lastLoginAt;
    bool isAdmin = false;
    std::optional<QString> disabledAt;
    bool llmFeaturesEnabled = false;
    QList<QPair<QString, QString>> preferences; // in the order received
    QStringList hiddenKeys;
    QList<AdminFavorite> favorites;
    QList<AdminRecentView> recentViews;

    static AdminUserDetail fromJson(const json::Object &object);
    AdminUserDetail withLlm(bool enabled) const;
    // The e-mail, or the id when there is none: how dialogs and notices name the account.
    QString who() const { return email.value_or(id); }
    // "3 keys are masked (secrets or oversized values): a, b, c"; empty when none are.
    QString maskedKeysLine() const;
};

// Whether `userId` is the signed-in administrator's own account (ids compared ignoring case).
ORVEX_APP_EXPORT bool isSelfAccount(const OrvexApi &api, const QString &userId);

} // namespace orvex
