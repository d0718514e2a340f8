#pragma once

#include "app/app_export.h"
#include "app/markets/wall/orvex_wall_snapshot.h"
#include "app/shared/wall_cards.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

// The wall's eight panels as stacks of cards, laid out from a snapshot without a window, so
// that a poll can be compared card by card with what is on screen.
namespace orvex {

// The further reports of one earnings day that "Show more" brought in.
struct OrvexWallDayExtra {
    // The day's own symbols when the first extra page was asked for.
    QString signature;
    QList<OrvexWallEarning> entries;
    std::optional<qint64> remaining;
    std::optional<qint64> nextOffset;
    bool loading = false;
    bool failed = false;
};
using OrvexWallExtras = QMap<QString, OrvexWallDayExtra>;

struct OrvexWallCard {
    QString key;
    // What the card shows; its tap comes from `openSymbol` or `openUrl`.
    std::variant<QuoteCardOptions, NewsCardOptions, DateCardOptions> options;
    QString openSymbol;
    QString openUrl;
    // Equal for two cards that look the same.
    QString signature;
    // Quote tiles glow when this changes.
    std::optional<double> flashPrice;
};

struct OrvexWallShowMore {
    QString date;
    QString signature;
    qint64 remaining = 0;
    bool loading = false;
    bool failed = false;
};

struct OrvexWallStack {
    QString key;
    // The rotating stack's own heading, and the heading of the day group around it.
    std::optional<QString> label;
    std::optional<QString> groupLabel;
    int stagger = 0;
    bool framed = true;
    QList<OrvexWallCard> cards;
    std::optional<OrvexWallShowMore> more;
};

struct OrvexWallPanel {
    QString keyWord;
    QString title;
    bool stale = false;
    bool empty = false;
    QString emptyText;
    std::optional<QString> footnote;
    QList<OrvexWallStack> stacks;
};

// The panels in their order. Extras of a day whose own entries changed no longer fit its
// offsets: they are dropped from `extras`.
ORVEX_APP_EXPORT QList<OrvexWallPanel> orvexWallPanels(
    const OrvexWallSnapshot &snapshot, OrvexWallExtras &extras, const QDateTime &now);

// "Show more (25 left)", "Loading…", "Couldn’t load more. Try again (25 left)".
ORVEX_APP_EXPORT QString orvexWallShowMoreText(const OrvexWallShowMore &more);

} // namespace orvex
