#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// The search behind the compare dialog: debounced by 250 ms, numbered so that only the newest
// request's answer lands, and a failure shown instead of a spinner that never stops.
class ORVEX_APP_EXPORT CompareSearch : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kDebounce {250};

    CompareSearch(
        OrvexApi &api, QString currentSymbol, QStringList existing, QObject *parent = nullptr);
    ~CompareSearch() override;

    void setText(const QString &text);
    const QString &text() const { return _text; }
    const QList<Stock> &results() const { return _results; }
    bool searching() const { return _searching; }
    const std::optional<QString> &failure() const { return _failure; }
    // What the result area says when there is no list.
    QString emptyText() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run(QString text, int request);

    QPointer<OrvexApi> _api;
    QString _currentSymbol;
    QStringList _existing;
    QString _text;
    QList<Stock> _results;
    bool _searching = false;
    std::optional<QString> _failure;
    int _request = 0;
    std::unique_ptr<ClockTimer> _debounce;
};

} // namespace orvex
