#pragma once

#include "app/app_export.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

class QPainter;

namespace orvex {

// Paints one frame of the flat tunnel at flight time t over an area of `size`, from six panel
// pictures.
ORVEX_APP_EXPORT void paintFlatTunnel(
    QPainter &painter, QSizeF size, double t, const QList<QImage> &images);

// The painted stand-in for the 3-D tunnel where no GPU scene can be made. It rasterises its six
// panel pictures once, off the UI thread, and shows nothing until all have arrived (nothing at
// all if one fails). Its owner repaints it once per frame of the launch clock.
class ORVEX_APP_EXPORT SplashFlatTunnel : public QWidget {
    Q_OBJECT
public:
    explicit SplashFlatTunnel(std::function<double()> time, QWidget *parent = nullptr);

    bool hasImages() const { return !_images.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    std::function<double()> _time;
    QList<QImage> _images;
};

} // namespace orvex
