#pragma once

#include "app/app_export.h"

#include <QRectF>
#include <QString>

#include <memory>

class QFont;
class QPainter;
class QTextLayout;

namespace orvex {

// A text shaped once on one line: measured by layouts, then drawn without shaping it again.
class ORVEX_APP_EXPORT ShapedLine {
public:
    ShapedLine(const QString &text, const QFont &font);
    // A layout already laid out on its one line, kept as it is.
    explicit ShapedLine(std::shared_ptr<QTextLayout> layout);

    qreal advance() const { return _advance; }
    qreal height() const { return _height; }
    // Draws the line where a one-line drawText in `box` with `alignment` would.
    void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment) const;

private:
    std::shared_ptr<QTextLayout> _layout;
    qreal _advance = 0;
    qreal _height = 0;
};

} // namespace orvex
