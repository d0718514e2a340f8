// Stand-in until the sparkline lands; delete this file then.
#include "app/ui/mini_sparkline.h"

namespace orvex {

MiniSparkline::MiniSparkline(QList<double>, std::optional<QList<QDateTime>>, std::optional<double>,
    QSize size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size);
}

} // namespace orvex
