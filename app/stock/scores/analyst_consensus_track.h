#pragma once

#include "app/app_export.h"
#include "app/models/analyst_consensus.h"

#include <QWidget>

#include <array>
#include <optional>

namespace orvex {

// The five rating counts as one rounded bar of segments sized by count, 2 px apart.
class ORVEX_APP_EXPORT RatingDistributionBar : public QWidget {
    Q_OBJECT
public:
    explicit RatingDistributionBar(const std::array<qint64, 5> &counts, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {120, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<qint64, 5> _counts;
};

// Low to high target band with the median and consensus dots and the current price marker.
class ORVEX_APP_EXPORT TargetRangeTrack : public QWidget {
    Q_OBJECT
public:
    TargetRangeTrack(
        const PriceTargetRange &range, std::optional<double> price, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {200, 58}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PriceTargetRange _range;
    std::optional<double> _price;
};

} // namespace orvex
