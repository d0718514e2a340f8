#pragma once

#include "app/app_export.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/tables/panel_cell_view.h"
#include "app/ui/window_layer.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

// Opens an outside address after the usual confirmation.
using PanelExternalOpener = std::function<void(const QString &address)>;

// Paints one value in its look; a click opens its source details.
void paintPanelCell(
    QPainter &painter, const QRect &rect, const PanelCellLook &look, bool numeric, qreal textSize);

// One value of a metric grid: its formatted text, coloured by sign and status; a click opens
// the source details.
class ORVEX_APP_EXPORT PanelDataCell : public QWidget {
    Q_OBJECT
public:
    PanelDataCell(std::optional<PanelTableCell> cell, PanelTableColumn column,
        TableSignColors signColors, std::optional<TableColumnRecipe> recipe, bool numeric,
        qreal textSize, PanelExternalOpener openExternal, QWidget *parent = nullptr);

    const PanelCellLook &look() const { return _look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<PanelTableCell> _cell;
    PanelTableColumn _column;
    PanelCellLook _look;
    bool _numeric;
    qreal _textSize;
    PanelExternalOpener _openExternal;
};

// The source details of one value, beside `anchor` (global coordinates): source, period,
// currency, time, note, and "Open source ↗" for a public address, opened after confirmation.
class ORVEX_APP_EXPORT PanelCellPopover : public WindowLayer {
    Q_OBJECT
public:
    PanelCellPopover(QWidget *context, const QRect &anchor, const PanelTableCell *cell,
        const PanelTableColumn &column, PanelExternalOpener openExternal);

    QWidget *card() const { return _card; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *_card;
    QRect _anchor;
};

ORVEX_APP_EXPORT PanelCellPopover *showPanelCellDetails(QWidget *context, const QRect &anchor,
    const PanelTableCell *cell, const PanelTableColumn &column, PanelExternalOpener openExternal);

// The data terms under tables that use FINRA short-interest figures; its links open FINRA's
// own pages directly.
class ORVEX_APP_EXPORT PanelFinraNotice : public QWidget {
    Q_OBJECT
public:
    explicit PanelFinraNotice(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex
