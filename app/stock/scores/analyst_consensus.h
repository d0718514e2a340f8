#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/analyst_consensus.h"
#include "app/ui/palette.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;
struct StockCardContext;

namespace consensus {

// The backend's consensus word, else one from the weighted ratings ("—" without ratings).
ORVEX_APP_EXPORT QString consensusLabel(const AnalystRatings &ratings);
// `positive` for a buy label, `negative` for a sell label, else `ink`.
ORVEX_APP_EXPORT ColorGetter labelColor(const QString &label);
// "Mar 5" in local time.
ORVEX_APP_EXPORT QString shortDate(const QDateTime &time);
// "+12.3%", "-4.6%", "+0.0%".
ORVEX_APP_EXPORT QString signedPercent(double value);
// "$150" for whole numbers, else "$150.50".
ORVEX_APP_EXPORT QString targetText(double value);
// Percent from the prior target to the target; none without a usable, different prior.
ORVEX_APP_EXPORT std::optional<double> changePercent(const PriceTargetChange &change);
// The rating bucket colours: strong buy, buy, hold, sell, strong sell.
ORVEX_APP_EXPORT ColorGetter bucketColor(int bucket);
ORVEX_APP_EXPORT QColor buyColor();
ORVEX_APP_EXPORT QColor sellColor();

// Where the price-target track puts its parts on a track `width` wide.
struct TrackGeometry {
    double lo = 0;
    double hi = 0;
    double width = 0;
    std::optional<double> bandLeft;
    std::optional<double> bandWidth;
    std::optional<double> medianX;
    std::optional<double> consensusX;
    std::optional<double> priceX;
    // The 104-wide "Now" label slot and where the label sits in it (-1 … 1).
    std::optional<double> slotLeft;
    std::optional<double> labelAlignment;

    double x(double value) const;
};

ORVEX_APP_EXPORT TrackGeometry trackGeometry(
    const PriceTargetRange &range, std::optional<double> price, double width);

} // namespace consensus

// What one consensus load brings: the snapshot, and the recent target changes unless they
// failed.
struct ConsensusAnswer {
    ConsensusSnapshot snapshot;
    std::optional<QList<PriceTargetChange>> changes;
};

// The consensus snapshot and the recent target changes of one company, loaded together; the
// changes may fail on their own. Only the newest load's answers are applied.
class ORVEX_APP_EXPORT AnalystConsensusController : public QObject {
    Q_OBJECT
public:
    AnalystConsensusController(
        OrvexApi &api, QString symbol, std::function<QDateTime()> now, QObject *parent = nullptr);

    void load();
    void setSymbol(const QString &symbol);

    const QString &symbol() const { return _symbol; }
    bool loading() const { return _load.loading(); }
    const std::optional<QString> &error() const { return _load.error(); }
    std::optional<ConsensusSnapshot> snapshot() const;
    const QList<PriceTargetChange> &changes() const { return _changes; }
    bool changesFailed() const { return _changesFailed; }
    // Changes published in the last seven days, while a snapshot is held.
    int newCount() const;
    QDateTime now() const { return _now(); }

Q_SIGNALS:
    void changed();

private:
    QPointer<OrvexApi> _api;
    QString _symbol;
    std::function<QDateTime()> _now;
    PageLoader<ConsensusAnswer> _load;
    QList<PriceTargetChange> _changes;
    bool _changesFailed = false;
};

// "Analyst Consensus": ratings, the price-target range against the price, and recent changes.
class ORVEX_APP_EXPORT AnalystConsensusCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<double> currentPrice;
        // The current time; the backend client's clock when none.
        std::function<QDateTime()> now;
    };

    // A change's news address opens through the context's openNews; without it, rows cannot be
    // opened.
    AnalystConsensusCard(const StockCardContext &context, const QString &symbol, Options options,
        QWidget *parent = nullptr);
    AnalystConsensusController &controller() const { return *_consensus; }
    void setSymbol(const QString &symbol) { _consensus->setSymbol(symbol); }
    void setCurrentPrice(std::optional<double> price);

    // Panels stack below 760 px; tiles take 4 columns from 440 px; the table is narrow below
    // 360 px.
    static bool panelsSideBySide(int width) { return width >= 760; }
    static int tileColumns(int panelWidth) { return panelWidth >= 440 ? 4 : 2; }
    static bool narrowTable(int width) { return width < 360; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    int bodyWidth() const;
    int layoutClass(int width) const;
    int targetPanelWidth(int width) const;
    QWidget *body(int width);
    QWidget *panels(const ConsensusSnapshot &snapshot, int width);
    QWidget *ratingsPanel(const AnalystRatings &ratings);
    QWidget *targetPanel(const PriceTargetRange &range, int width);
    QWidget *changesSection(int width);

    AnalystConsensusController *_consensus;
    std::optional<double> _price;
    std::function<void(const QString &)> _openLink;
    QWidget *_card = nullptr;
    int _builtClass = -1;
};

} // namespace orvex
