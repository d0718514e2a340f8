#pragma once

#include "app/app_export.h"
#include "app/models/wire_articles.h"
#include "app/ui/palette.h"

#include <QString>

#include <functional>

class QWidget;

namespace orvex {

// The badge naming a briefing's state or type; the border may be none.
struct OrvexWireBadge {
    QString label;
    ColorGetter fill;
    ColorGetter border;
    ColorGetter text;
};
// States compare exactly and come first; the type compares in any case.
ORVEX_APP_EXPORT OrvexWireBadge orvexWireBadge(const QString &type, const QString &status);
ORVEX_APP_EXPORT QWidget *orvexWireTypeBadge(const QString &type, const QString &status);

// The archive action of a card or the reader.
ORVEX_APP_EXPORT QString orvexWireArchiveLabel(bool archiving, bool generationLocked);

// What a briefing's card and reader do.
struct OrvexWireActions {
    std::function<void(const OrvexWireArticle &)> open;
    std::function<void(const OrvexWireArticle &)> archive;
    std::function<void(const QString &symbol)> openStock;
};

// One chip per ticker, keyed "ticker-<id>-<symbol>".
ORVEX_APP_EXPORT QWidget *orvexWireTickerRow(
    qint64 id, const QStringList &tickers, const OrvexWireActions &actions);

// The inputs a card is drawn from: a card is rebuilt only when they change.
struct OrvexWireCardState {
    OrvexWireArticle article;
    bool archiving = false;
    bool generationLocked = false;
    bool operator==(const OrvexWireCardState &) const = default;
};
ORVEX_APP_EXPORT QWidget *orvexWireArticleCard(
    const OrvexWireCardState &state, const OrvexWireActions &actions);

} // namespace orvex
