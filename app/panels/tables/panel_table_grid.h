#pragma once

#include "app/app_export.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/tables/panel_cell_view.h"
#include "app/panels/tables/table_config.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollBar;

namespace orvex {

// What the grid draws: rows in table order under the fixed column and the value columns.
struct PanelTableGridModel {
    QList<PanelTableRow> rows;
    PanelTableColumn fixed;
    QList<PanelTableColumn> columns;
    QList<TableSort> sorts;
    QHash<QString, TableColumnRecipe> recipes;
    TableSignColors signColors = TableSignColors::changes;
    bool showsNames = true;
    QSet<QString> selected;
};

// The table's grid, painted: a fixed left part (checkbox, position, company) beside value
// columns that scroll sideways. Rows are 40 px and the header 42 px, so nothing is measured
// and only the rows in view are drawn.
class ORVEX_APP_EXPORT PanelTableGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 42;
    static constexpr int kRowHeight = 40;
    static constexpr int kLeftWidth = 248;

    explicit PanelTableGrid(QWidget *parent = nullptr);

    void setModel(PanelTableGridModel model);
    const PanelTableGridModel &model() const { return _model; }
    QScrollBar *scrollBar() const { return _scroll; }
    const QList<int> &widths() const { return _widths; }

    // Where things are, in the grid's coordinates (for clicks and tests).
    QRect checkboxRect(int row) const;
    QRect selectAllRect() const;
    QRect companyRect(int row) const;
    QRect headerRect(int column) const;
    QRect menuRect(int column) const;
    QRect cellRect(int row, int column) const;
    const PanelCellLook &look(int row, int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void rowToggled(const QString &rowId);
    void allToggled();
    void companyOpened(int row);
    void sortClicked(const QString &columnId, bool shift);
    void menuRequested(const QString &columnId, const QPoint &globalPosition);
    void cellOpened(int row, int column, const QRect &globalRect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void layOut();
    int rightWidth() const;
    int contentWidth() const;
    int gridHeight() const;
    // Column index and row (-1 for the header) under a point of the right part.
    std::optional<std::pair<int, int>> valueAt(const QPoint &point) const;
    void paintLeft(QPainter &painter, int firstRow, int lastRow);
    void paintRight(QPainter &painter, int firstRow, int lastRow);
    void paintCheckbox(QPainter &painter, const QRect &box, Qt::CheckState state) const;

    PanelTableGridModel _model;
    QList<int> _widths;
    QList<int> _offsets;
    mutable std::vector<std::optional<PanelCellLook>> _looks;
    QScrollBar *_scroll;
};

} // namespace orvex
