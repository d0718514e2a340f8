#pragma once

#include "app/app_export.h"
#include "app/dashboard/dashboard_card_scope.h"
#include "app/models/dashboard.h"
#include "app/shared/wall_cards.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the reading cards of the dashboard (headlines, briefing, digest, note anniversary) read
// from their payloads.
namespace orvex {

// One headline of a news card.
struct ORVEX_APP_EXPORT DashboardHeadline {
    QString title;
    QString url;
    QString source;
    std::optional<QString> symbol;
    std::optional<QDateTime> publishedAt;
    std::optional<QString> image;
    std::optional<QString> text;

    // The headlines of a list, in order; elements without a title are skipped.
    static QList<DashboardHeadline> parseAll(const json::Value *value);
};

// An http or https address with a host: one worth opening in the article reader.
ORVEX_APP_EXPORT bool isOpenableArticleAddress(const QString &text);

// The row of a headline, seen at `now`; it opens the article only when its address is openable.
ORVEX_APP_EXPORT NewsCardOptions headlineRowOptions(const DashboardHeadline &headline,
    const DashboardCardScope &scope, bool showSymbol, const QDateTime &now);

// The time a digest covers: "7d" reads "7 days", "1d" "1 day"; other texts as they are.
ORVEX_APP_EXPORT QString digestWindow(const json::Value *value);

// The muted line under a digest: "AI summary" and what the payload says of sentiment, impact,
// articles and window.
ORVEX_APP_EXPORT QString digestMetaLine(const DashboardCard &card);

// Where a digest's button goes: the card's link, else the stock page of its symbol.
ORVEX_APP_EXPORT QString digestLink(const DashboardCard &card);

// A note's first words in typographic quotes; nothing when blank or not text.
ORVEX_APP_EXPORT std::optional<QString> notePreview(const json::Value *value);

} // namespace orvex
