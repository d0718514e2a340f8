#pragma once

#include "app/app_export.h"
#include "app/panels/tables/metric_catalog.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;

namespace orvex {

class OrvexApi;
class StyledText;

// The "Add column" card: a query over the catalog, arrows that wrap, Return that picks.
class ORVEX_APP_EXPORT PanelColumnPicker : public QWidget {
    Q_OBJECT
public:
    using IsTaken = std::function<bool(const QString &id)>;

    PanelColumnPicker(OrvexApi &api, IsTaken isTaken, QWidget *parent = nullptr);

    const QList<PanelMetricEntry> &options() const { return _options; }
    int highlight() const { return _highlight; }
    const std::optional<PanelMetricEntry> &picked() const { return _picked; }
    QLineEdit *query() const { return _query; }

Q_SIGNALS:
    void finished(bool picked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> loadCatalog();
    void refresh();
    void pick(int index);

    OrvexApi &_api;
    IsTaken _isTaken;
    std::optional<QList<PanelMetricEntry>> _catalog;
    bool _failed = false;
    QList<PanelMetricEntry> _options;
    int _highlight = 0;
    std::optional<PanelMetricEntry> _picked;
    QLineEdit *_query;
    QWidget *_list;
};

// Opens the card over `context`'s window; the picked metric, or none when closed.
ORVEX_APP_EXPORT QCoro::Task<std::optional<PanelMetricEntry>> showPanelColumnPicker(
    QWidget *context, OrvexApi &api, PanelColumnPicker::IsTaken isTaken);

} // namespace orvex
