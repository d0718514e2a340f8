#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/dividend.h"
#include "app/shared/card_tone.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;
struct StockCardContext;

namespace dividend {

struct TierBadge {
    QString label;
    CardTone tone;
};

// The badge of a tier key in any letter case; unknown keys read "NOT GRADED".
ORVEX_APP_EXPORT TierBadge tierBadge(const QString &tierKey);
// The line over a stale answer, from its generated-at time.
ORVEX_APP_EXPORT QString staleNote(const QString &generatedAt);
// Filled stars of five.
ORVEX_APP_EXPORT int filledStars(qint64 count);
// Forward Yield tile caption.
ORVEX_APP_EXPORT QString yieldCaption(const DividendData &data);
// Tiles per row from the width: {5}, {3, 2} or {1, 1, 1, 1, 1}.
ORVEX_APP_EXPORT QList<int> tileRows(int width);

// Five stars with the first `count` filled, or a "—" box for ungradable data.
ORVEX_APP_EXPORT QWidget *starRating(qint64 count, bool ungradable);

} // namespace dividend

// The dividend grade of one company. An answer for an earlier symbol or an earlier fetch is
// dropped; a new symbol clears what the old one showed.
class ORVEX_APP_EXPORT OrvexDividendController : public QObject {
    Q_OBJECT
public:
    OrvexDividendController(OrvexApi &api, QString symbol, bool startExpanded,
        std::function<void(const DividendData &)> onLoaded = {}, QObject *parent = nullptr);

    void fetch();
    void setSymbol(const QString &symbol);
    void togglePillars();

    const QString &symbol() const { return _symbol; }
    bool loading() const { return _load.loading(); }
    const std::optional<QString> &error() const { return _load.error(); }
    const std::optional<DividendData> &data() const { return _load.data(); }
    bool showAllPillars() const { return _showAllPillars; }

Q_SIGNALS:
    void changed();

private:
    void load(LoadMode mode);

    QPointer<OrvexApi> _api;
    QString _symbol;
    PageLoader<DividendData> _load;
    bool _showAllPillars;
};

// "OrvexDividend": dividend safety, consistency and track record.
class ORVEX_APP_EXPORT OrvexDividendCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool startExpanded = false;
        std::function<void()> onOpenWindow;
    };

    // Each loaded answer goes to the context's onDividend.
    OrvexDividendCard(const StockCardContext &context, const QString &symbol, Options options,
        QWidget *parent = nullptr);
    OrvexDividendController &controller() const { return *_dividends; }
    void setSymbol(const QString &symbol) { _dividends->setSymbol(symbol); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    int bodyWidth() const;
    int layoutClass(int width) const;
    QWidget *body(int width);
    QWidget *headerTrailing();
    QWidget *content(const DividendData &data, int width);
    QWidget *pillars(const DividendData &data, int width);

    OrvexDividendController *_dividends;
    std::function<void()> _onOpenWindow;
    QWidget *_card = nullptr;
    int _builtClass = -1;
};

} // namespace orvex
