#pragma once

#include "app/app_export.h"
#include "app/markets/indices/index_metrics.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class IndexCardUpdates;
class SectionCard;

using IndexBookRef = std::shared_ptr<const IndexBook>;

// The five headline heroes in as many columns as fit, ruled between them.
class ORVEX_APP_EXPORT PulseHeroGrid : public QWidget {
    Q_OBJECT
public:
    PulseHeroGrid(IndexCardUpdates &updates, PulseRange range, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> _heroes;
};

// "indices-card-pulse": one headline per asset class; the open action, when given, tears it out.
ORVEX_APP_EXPORT SectionCard *makeMarketPulseCard(const IndexBookRef &book, PulseRange range,
    std::function<void(PulseRange)> onRange, std::function<void()> openWindow);

// "indices-card-heatmap": the US and international equity tiles with their session chips.
ORVEX_APP_EXPORT SectionCard *makeEquityHeatmapCard(const IndexBookRef &book,
    const std::optional<QString> &usChip, const std::optional<QString> &internationalChip,
    std::function<void()> openWindow);

} // namespace orvex
