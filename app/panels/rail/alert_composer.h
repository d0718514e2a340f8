#pragma once

#include "app/app_export.h"
#include "app/panels/panel_alerts.h"
#include "app/ui/palette.h"

#include <QList>
#include <QWidget>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace orvex {

class KitButton;

// One node of an alert evaluation: a group of conditions, or one comparison with its readings.
class ORVEX_APP_EXPORT AlertEvidenceView : public QWidget {
    Q_OBJECT
public:
    explicit AlertEvidenceView(const boost::json::object &node, QWidget *parent = nullptr);
};

// A wrapping line of plain text in one style, as the Monitor and the composer show them.
ORVEX_APP_EXPORT QLabel *alertTextLine(
    const QString &text, qreal size, int weight, ColorGetter color);

// The lines a comparison node shows, top to bottom (title first); a group shows its header.
ORVEX_APP_EXPORT QStringList alertEvidenceLines(const boost::json::object &node);

struct AlertComposerServices {
    std::function<QCoro::Task<QList<AlertMetric>>()> metrics;
    std::function<QCoro::Task<boost::json::object>(boost::json::object rule)> preview;
    // True when the operation was applied.
    std::function<QCoro::Task<bool>(boost::json::object operation)> create;
    std::function<void()> close;
};

// The form of one data alert: symbol, metric, comparison, value and window. A rule is previewed
// against current data before it can be created, and only the previewed rule is created.
class ORVEX_APP_EXPORT AlertComposer : public QWidget {
    Q_OBJECT
public:
    AlertComposer(AlertComposerServices services, const QString &initialSymbol = {},
        QWidget *parent = nullptr);

    const std::optional<boost::json::object> &previewedRule() const { return _previewedRule; }
    const std::optional<QString> &errorText() const { return _error; }
    void selectMetric(int index);
    void setOperator(const QString &op);
    void setBooleanValue(const QString &value);
    void preview();
    void create();
    void loadCatalog();

private:
    QCoro::Task<> loadCatalogTask();
    QCoro::Task<> previewTask();
    QCoro::Task<> createTask();
    void edited();
    void refresh();
    void rebuildCatalogArea();
    const AlertMetric *selectedMetric() const;

    AlertComposerServices _services;
    QLineEdit *_symbol;
    QLineEdit *_value;
    QLineEdit *_window;
    QWidget *_catalogArea;
    QVBoxLayout *_catalogColumn;
    QLabel *_errorLabel;
    QWidget *_previewBox = nullptr;
    QVBoxLayout *_previewColumn;
    KitButton *_previewButton;
    KitButton *_createButton;
    QWidget *_closeButton;
    std::optional<QList<AlertMetric>> _catalog;
    int _metricIndex = -1;
    QString _operator = QStringLiteral("lt");
    QString _boolean = QStringLiteral("false");
    std::optional<QString> _error;
    std::optional<boost::json::object> _previewAnswer;
    std::optional<boost::json::object> _previewedRule;
    bool _working = false;
    quint64 _edits = 0;
};

} // namespace orvex
