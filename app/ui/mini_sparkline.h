#pragma once

#include "app/app_export.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

namespace orvex {

// A tiny one-day price line over a dashed previous-close baseline, exactly `size` big.
class ORVEX_APP_EXPORT MiniSparkline : public QWidget {
    Q_OBJECT
public:
    MiniSparkline(QList<double> values, std::optional<QList<QDateTime>> times,
        std::optional<double> previousClose, QSize size, QWidget *parent = nullptr);

    // Repaints only when something differs from what is drawn.
    void setSeries(QList<double> values, std::optional<QList<QDateTime>> times,
        std::optional<double> previousClose);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> _values;
    std::optional<QList<QDateTime>> _times;
    std::optional<double> _previousClose;
};

} // namespace orvex
