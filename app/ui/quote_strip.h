#pragma once

#include "app/app_export.h"
#include "app/ui/keyed_children.h"

#include <QWidget>

class QScrollArea;

namespace orvex {

struct QuoteCell {
    QString id;
    QString label;
    QString value;
};

// The one-line band of labelled figures under a page header: equal cells joined by hairlines,
// filling the width when there is room and scrolling sideways, 96 wide each, when there is not.
class ORVEX_APP_EXPORT QuoteStrip : public QWidget {
    Q_OBJECT
public:
    explicit QuoteStrip(const QList<QuoteCell> &cells = {}, QWidget *parent = nullptr);

    // Updates the cells in place, keyed "quote-cell-<id>".
    void setCells(const QList<QuoteCell> &cells);

    // n × 96 plus the 1 px gaps between cells.
    static int naturalWidth(int cellCount);
    bool scrolls() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    QScrollArea *_scroll;
    QWidget *_row;
    KeyedChildren<QWidget> _cells;
    QList<QWidget *> _ordered;
};

} // namespace orvex
