#pragma once

#include "app/app_export.h"
#include "app/stock/financials/financial_history_format.h"
#include "app/ui/palette.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace orvex {

class StyledText;

// The two series colours the palette lacks.
struct VisualizerColors {
    static QColor revenue();
    static QColor bookValue();
};

// Where the chart's plot sits and how wide a period slot is; painting and hover share it.
struct ORVEX_APP_EXPORT VisualizerGeometry {
    static constexpr int kLeft = 60;
    static constexpr int kRight = 20;
    static constexpr int kTop = 20;
    static constexpr int kBottom = 35;

    int width = 0;
    int height = 410;
    int count = 0;

    double slot() const;
    // The period under x, or nothing left of the plot; clamped to the periods.
    std::optional<int> indexAt(double x) const;
    double slotLeft(int index) const { return kLeft + index * slot(); }
    // The tooltip's left edge for the hovered index, flipped left where it would pass the edge.
    double tooltipLeft(int index, double tooltipWidth) const;
};

// One series: its key, legend and tooltip labels, value and colour.
struct ORVEX_APP_EXPORT VisualizerSeries {
    QString key;
    QString legend;
    QString label;
    std::optional<double> FinancialPeriod::*field;
    QColor (*color)();

    static const QList<VisualizerSeries> &all();
};

// The bar or line chart of the history's four series, oldest period at the left. The series
// are painted once into an image; hovering only paints the highlight, labels and tooltip.
class ORVEX_APP_EXPORT FinancialHistoryChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 410;
    static constexpr int kTooltipWidth = 170;

    explicit FinancialHistoryChart(QWidget *parent = nullptr);

    void setData(QList<FinancialPeriod> periods, QString style, QStringList visibleSeries);
    std::optional<int> hoverIndex() const { return _hover; }
    VisualizerGeometry geometryNow() const { return {width(), height(), int(_periods.size())}; }
    QWidget *tooltip() const { return _tooltip; }
    int basePaints() const { return _basePaints; }

    QSize sizeHint() const override { return {600, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<const VisualizerSeries *> shownSeries() const;
    // The bottom of the scale and its span over the shown series.
    std::pair<double, double> scale() const;
    double yOf(double value) const;
    void paintBase(QPainter &painter) const;
    // Drawn on every paint: the hovered period's label stands out.
    void paintLabels(QPainter &painter) const;
    void setHover(std::optional<int> index);
    void placeTooltip();

    QList<FinancialPeriod> _periods;
    QString _style;
    QStringList _visible;
    std::optional<int> _hover;
    QImage _base;
    Brightness _baseBrightness = Brightness::light;
    int _basePaints = 0;
    QWidget *_tooltip = nullptr;
};

} // namespace orvex
