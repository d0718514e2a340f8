/*
 * Declares the painted parts of the valuation card: a legend swatch, a scenario bar and a slider.
 * The first two are set up once by their constructors and only draw. The slider also holds a
 * changing value, which it reports by signals while the user drags.
 */
#pragma once

#include "app/app_export.h"
#include "app/stock/scores/orvexval_format.h"
#include "app/ui/palette.h"

#include <QMargins>
#include <QWidget>

#include <optional>

namespace orvex {

// A small filled rectangle of a legend.
class ORVEX_APP_EXPORT Swatch : public QWidget {
    Q_OBJECT
public:
    Swatch(QSize size, ColorGetter color, qreal opacity = 1, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorGetter _color;
    qreal _opacity;
};

// Track, bear-to-bull band and the base and price ticks.
class ORVEX_APP_EXPORT ScenarioRangeBar : public QWidget {
    Q_OBJECT
public:
    ScenarioRangeBar(orvexval::RangeBar range, double bear, double bull, std::optional<double> base,
        std::optional<double> price, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The scale, possibly widened by the price; `_bear` and `_bull` are kept apart from it because
    // the band still has to end at the scenarios.
    orvexval::RangeBar _range;
    double _bear;
    double _bull;
    std::optional<double> _base;
    std::optional<double> _price;
};

// A thin slider over a control's range: `moved` while dragging, `released` once per drag.
class ORVEX_APP_EXPORT DriverSlider : public QWidget {
    Q_OBJECT
public:
    DriverSlider(double min, double max, std::optional<int> divisions, double value,
        QWidget *parent = nullptr);
    double value() const { return _value; }
    QSize sizeHint() const override { return {120, 20}; }

Q_SIGNALS:
    void moved(double value);
    void released(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double valueAt(double x) const;

    double _min;
    double _max;
    // Number of equal steps between the limits, or empty for a continuous slider; if set it must
    // be at least 1, as valueAt divides by it.
    std::optional<int> _divisions;
    double _value;
    // True between press and release; moves and releases outside that span are ignored.
    bool _dragging = false;
};

} // namespace orvex
