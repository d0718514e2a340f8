#pragma once

#include "app/admin/kit/admin_table_layout.h"
#include "app/app_export.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace orvex {

class AdminTableRow;

// One column: its header, its sizing and how a row's cell is made (by row number).
struct AdminColumn {
    QString label;
    AdminColumnSize size;
    std::function<QWidget *(int row)> cell;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// What stays the same for a table's life.
struct AdminTableLook {
    int rowHeight = 44;
    char32_t emptyIcon = 0;
    QString emptyTitle;
    QString emptyMessage;
    bool rowsClickable = false;
    bool pageable = false;
    bool sizeChoosable = false;
};

// What the page's last load left: the rows of the current page, whether a load runs, its
// failure, and where the page sits among all rows.
struct AdminTableState {
    int rowCount = 0;
    bool loading = false;
    std::optional<QString> error;
    std::optional<AdminPagination> pagination;
    // Replaces the look's empty message when not empty.
    QString emptyMessage;
};

// The admin pages' table: fixed columns that share the width by flex and scroll sideways when
// they do not fit, its own loading, empty and failure states, lazily built rows and an optional
// paging footer. It never loads anything: the page answers its signals and sets a new state.
class ORVEX_APP_EXPORT AdminDataTable : public QWidget {
    Q_OBJECT
public:
    AdminDataTable(QList<AdminColumn> columns, AdminTableLook look, QWidget *parent = nullptr);

    void setState(const AdminTableState &state);
    const AdminTableState &state() const { return _state; }
    // The widths in use now.
    const QList<qreal> &columnWidths() const { return _widths; }
    // Rows built so far (those that have come into view).
    int builtRows() const { return int(_rows.size()); }

Q_SIGNALS:
    void retryRequested();
    void rowClicked(int row);
    void pageRequested(qint64 page);
    void pageSizeChosen(qint64 size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void rebuildBody();
    void rebuildFooter();
    void placeContent();
    void buildVisibleRows();

    QList<AdminColumn> _columns;
    AdminTableLook _look;
    AdminTableState _state;
    QList<qreal> _widths;
    QScrollArea *_hscroll;
    QWidget *_content;
    QWidget *_header;
    QWidget *_strip;
    QVBoxLayout *_bodySlot;
    QPointer<QWidget> _body;
    QScrollArea *_rowScroll = nullptr;
    QWidget *_rowsHost = nullptr;
    QHash<int, AdminTableRow *> _rows;
    QWidget *_footer = nullptr;
};

} // namespace orvex
