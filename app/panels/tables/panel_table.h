#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/tables/screen_funnel.h"
#include "app/panels/tables/table_config.h"
#include "app/panels/widgets/panels_scope.h"

#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class PanelTableFeed;
class PanelTableGrid;

// Saves `text` under a name the user picks (suggesting `fileName`); the chosen path, or none
// when the user cancels. Fails when the file cannot be written.
using PanelTableCsvSaver
    = std::function<QCoro::Task<std::optional<QString>>(QString fileName, QString text)>;
ORVEX_APP_EXPORT QCoro::Task<std::optional<QString>> savePanelTableCsv(
    QWidget *parent, QString fileName, QString text);

// A live table of companies by metrics. Column and sort edits show at once and go to the
// server as "update_table"; rows can be compared, added to Favorites and exported.
class ORVEX_APP_EXPORT PanelTable : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kFullInterval {300 * 1000};

    PanelTable(const PanelsScope &scope, PanelTabRef tab, PanelWidget widget,
        PanelTableCsvSaver saveCsv, QWidget *parent = nullptr);
    ~PanelTable() override;

    void setTab(PanelTabRef tab);
    void setCsvSaver(PanelTableCsvSaver saveCsv) { _saveCsv = std::move(saveCsv); }
    void setWidget(PanelWidget widget);

    PanelTableConfig effectiveConfig() const;
    // The rows in table order: the order of the screen, the selection and the export.
    QList<PanelTableRow> orderedRows() const;
    const QSet<QString> &selected() const { return _selected; }
    PanelTableFeed &feed() const { return *_feed; }
    PanelTableGrid *grid() const { return _grid; }
    const std::optional<ScreenFunnel> &funnel() const { return _funnel; }

    // What the header menu of a column offers, as (action name, label, enabled).
    struct MenuItem {
        QString action;
        QString label;
        bool enabled = true;
    };
    QList<MenuItem> columnMenu(const QString &columnId) const;
    void runColumnAction(const QString &columnId, const QString &action);
    void sortBy(const QString &columnId, bool shift);
    void commit(const PanelTableConfig &next);
    void exportCsv();
    void addToFavorites();
    void addColumn();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> sendCommit(PanelTableConfig next);
    QCoro::Task<> runExport();
    QCoro::Task<> runFavorites();
    QCoro::Task<> runAddColumn();
    QCoro::Task<> loadFunnel();
    void feedChanged();
    void rebuild();
    void snack(const QString &text);
    QList<PanelTableColumn> resolvedColumns() const;

    const PanelsScope &_scope;
    PanelTabRef _tab;
    PanelWidget _widget;
    PanelTableCsvSaver _saveCsv;
    PanelTableFeed *_feed;
    QSet<QString> _selected;
    std::optional<PanelTableConfig> _pending;
    std::optional<panel_json::Object> _pendingRaw;
    std::optional<ScreenFunnel> _funnel;
    std::optional<QString> _funnelWidgetId;
    bool _funnelLoading = false;
    bool _addingFavorites = false;
    bool _exporting = false;
    bool _initialising = true;
    QWidget *_body = nullptr;
    PanelTableGrid *_grid = nullptr;
};

} // namespace orvex
